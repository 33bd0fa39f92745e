// The page as a person uses it, in headless Chromium driven by puppeteer-core: opened
// from file://, the sample data file chosen, run with the default switches and with
// -x -w0, the fixed-length and the structure-error samples, a kit of one's own kept
// across a reload and forgotten, bad input, a bad option, a cancelled run. Every
// downloaded error file must be the native build's expected file byte for byte (the
// information file too, its times masked), the verdict and the report's totals must be
// right, nothing may be logged on the console, and no request may be made but for
// data: and blob: URLs. Screenshots are left in the output directory.
//
// Files of 50,000 and 80,000 records, larger than the blocks the page reads and with
// error files of several of the chunks it writes, are checked against the command-line
// web build's runs of them, the first as the page runs it and the second as a browser
// that cannot suspend WebAssembly would (no reading ahead, larger blocks).
//
//   node browser_test.js <page> <cases dir> <examples dir> <sample kit dir> <output dir> <kavlo-validate.js>
//
// Exits 77 (skipped) when no Chromium is found (chromium or chromium-browser on PATH,
// or KAVLO_CHROMIUM) or puppeteer-core is not installed (npm ci in tests/web), unless
// KAVLO_BROWSER_TEST_REQUIRED=1.
"use strict";
const fs = require("fs");
const path = require("path");
const childProcess = require("child_process");

const [pagePath, casesDir, examplesDir, kitDir, outDir, validatorCli] = process.argv.slice(2).map((p) => path.resolve(p));
// CI says KAVLO_BROWSER_TEST_REQUIRED=1: there a missing browser or package fails.
const SKIP = process.env.KAVLO_BROWSER_TEST_REQUIRED === "1" ? 1 : 77;

function findChromium() {
  if (process.env.KAVLO_CHROMIUM) return process.env.KAVLO_CHROMIUM;
  for (const name of ["chromium", "chromium-browser"]) {
    const found = childProcess.spawnSync("sh", ["-c", "command -v " + name], {encoding: "utf8"});
    if (found.status === 0 && found.stdout.trim()) return found.stdout.trim();
  }
  return null;
}

let puppeteer;
try {
  puppeteer = require("puppeteer-core");
} catch (failure) {
  console.log("puppeteer-core is not installed (npm ci in tests/web): the browser test is skipped.");
  process.exit(SKIP);
}
const chromium = findChromium();
if (!chromium) {
  console.log("No Chromium found (chromium on PATH, or KAVLO_CHROMIUM): the browser test is skipped.");
  process.exit(SKIP);
}

const problems = [];
function check(condition, message) {
  if (!condition) problems.push(message);
  return condition;
}
const expected = (kase, name) => fs.readFileSync(path.join(casesDir, "examples", kase, "expected", name));
const maskTimes = (bytes) => bytes.toString("latin1").replace(/(SecondsElapsed|SecondsPerRecord)=\d+/g, "$1=#");
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function waitFor(what, test, timeout = 60000) {
  const until = Date.now() + timeout;
  for (;;) {
    const value = await test();
    if (value) return value;
    if (Date.now() > until) throw new Error("timed out waiting for " + what);
    await sleep(50);
  }
}

class PageCheck {
  constructor(browser, page, downloads) {
    this.browser = browser;
    this.page = page;
    this.downloads = downloads;
  }

  async choose(selector, file) {
    const input = await this.page.$(selector);
    await input.uploadFile(...[].concat(file));
  }

  text(id) { return this.page.$eval("#" + id, (element) => element.textContent); }

  async setChecked(id, on) {
    const now = await this.page.$eval("#" + id, (element) => element.checked);
    if (now !== on) await this.page.click("#" + id);
  }

  // Presses Run and waits until the verdict of this run is shown.
  async run() {
    await this.page.click("#run");
    await waitFor("the run to end", async () =>
      this.page.evaluate(() => !document.getElementById("result").hidden && !document.getElementById("run").disabled));
    return this.text("verdict");
  }

  // Clicks the download link of `name` and gives the downloaded file's bytes.
  async download(name) {
    const target = path.join(this.downloads, name);
    fs.rmSync(target, {force: true});
    const link = await this.page.$("#downloads a[download=\"" + name + "\"]");
    if (!check(link, "no download link for " + name)) return Buffer.alloc(0);
    await link.click();
    await waitFor("the download of " + name, async () => fs.existsSync(target));
    let size = -1;
    await waitFor("the download of " + name + " to settle", async () => {
      const now = fs.statSync(target).size;
      const settled = now === size;
      size = now;
      return settled;
    });
    return fs.readFileSync(target);
  }

  async reportTotals() {
    const frame = await waitFor("the report's frame", async () =>
      this.page.frames().find((f) => f.url().startsWith("blob:") && f !== this.page.mainFrame()));
    await waitFor("the report to load", async () => frame.$("#totals").catch(() => null));
    // Its script and its style ran under the page's policy too, by their hashes.
    check(await frame.$("#rule-filter"), "the report's script did not run in the page's frame");
    check(await frame.$eval("header", (h) => getComputedStyle(h).backgroundColor) !== "rgba(0, 0, 0, 0)",
          "the report's style was not applied in the page's frame");
    return frame.$eval("#totals", (totals) => {
      const facts = {};
      const terms = totals.querySelectorAll("dt");
      for (const term of terms) facts[term.textContent] = term.nextElementSibling.textContent;
      return facts;
    });
  }
}

async function sampleRuns(p) {
  await p.choose("#data-file", path.join(examplesDir, "sample.csv"));
  await waitFor("the layout guess", async () => (await p.text("layout-note")) !== "");
  check(await p.page.$eval("#layout", (s) => s.value) === "csv", "sample.csv is not guessed comma-separated");
  check(await p.text("command-line") === "kavlo-validate sample.csv", "command line: " + await p.text("command-line"));
  let verdict = await p.run();
  check(verdict === "Not ready to submit: 25 errors in 17 of 45 records", "default verdict: " + verdict);
  check((await p.download("05046.err")).equals(expected("csv_default", "05046.err")),
        "the default run's 05046.err differs from the native one");
  check(maskTimes(await p.download("05046.INF")) === maskTimes(expected("csv_default", "05046.INF")),
        "the default run's 05046.INF differs from the native one");
  const totals = await p.reportTotals();
  check(totals["Errors"] === "25" && totals["Warnings"] === "0" && totals["Data structure errors"] === "0",
        "the report's totals: " + JSON.stringify(totals));
  check((await p.text("console")).includes("25 Errors in 05046.err"), "the console lacks the program's summary");
  const csv = (await p.download("rules.csv")).toString("latin1");
  check(csv.startsWith("Rule,Field,Abbrev,Severity,Count,Short text\r\n"), "rules.csv does not start with its header");
  check((await p.download("report.html")).toString("utf8").includes("<h1>Validation report</h1>"),
        "report.html is not the report");
  for (const width of [1280, 800]) {
    await p.page.setViewport({width: width, height: 900});
    await p.page.screenshot({path: path.join(outDir, "page-" + width + ".png"), fullPage: true});
  }
  await p.page.setViewport({width: 1280, height: 900});

  await p.setChecked("opt-x", true);
  await p.setChecked("opt-w0", true);
  check(await p.text("command-line") === "kavlo-validate sample.csv -x -w0", "command line: " + await p.text("command-line"));
  verdict = await p.run();
  check(verdict === "Not ready to submit: 25 errors and 3 warnings in 20 of 45 records", "-x -w0 verdict: " + verdict);
  check((await p.download("05046.err")).equals(expected("csv_x_w0", "05046.err")),
        "the -x -w0 run's 05046.err differs from the native one");
  const totalsX = await p.reportTotals();
  check(totalsX["Errors"] === "25" && totalsX["Warnings"] === "3", "the -x -w0 report's totals: " + JSON.stringify(totalsX));

  // A new file keeps every choice; the fixed-length one is known by its lines.
  await p.choose("#data-file", path.join(examplesDir, "sample_fixed.txt"));
  await waitFor("the layout guess", async () => (await p.page.$eval("#layout", (s) => s.value)) === "fixed");
  check(await p.text("command-line") === "kavlo-validate sample_fixed.txt -tf -x -w0", "command line: " + await p.text("command-line"));
  verdict = await p.run();
  check(/^Not ready to submit: 26 errors/.test(verdict), "fixed-length verdict: " + verdict);
  check((await p.download("05046.err")).equals(expected("fixed_x_w0", "05046.err")),
        "the fixed-length run's 05046.err differs from the native one");

  await p.setChecked("opt-x", false);
  await p.setChecked("opt-w0", false);
  await p.choose("#data-file", path.join(examplesDir, "sample_structure_error.csv"));
  await waitFor("the layout guess", async () => (await p.page.$eval("#layout", (s) => s.value)) === "csv");
  verdict = await p.run();
  check(verdict === "Not ready to submit: line 4 is not a well-formed record", "structure error verdict: " + verdict);
  check((await p.text("verdict-detail")).includes("Only 64 fields in Line 00000004"), "the structure error is not named");
  check((await p.download("05046.err")).equals(expected("structure_error", "05046.err")),
        "the structure error run's 05046.err differs from the native one");
}

async function ownKit(p) {
  const kitFiles = ["05046va.csv", "postcode.csv", "subjcode.csv", "05046rl.csv"].map((name) => path.join(kitDir, name));
  await p.choose("#kit-files", kitFiles.concat([path.join(examplesDir, "sample.csv")]));
  await waitFor("the kit to be read", async () => (await p.text("kit-summary")).includes("Missing"));
  const summary = await p.text("kit-summary");
  check(summary.includes("Missing: 05046.bin"), "the missing kit file is not named: " + summary);
  check(summary.includes("sample.csv is not one of the kit's files"), "a file that is no kit file is not named: " + summary);
  check(await p.page.$eval("#kit-own", (r) => r.checked), "choosing kit files does not choose the own kit");
  await p.choose("#data-file", path.join(examplesDir, "sample.csv"));
  await waitFor("the layout guess", async () => (await p.text("layout-note")) !== "");
  await p.setChecked("opt-x", true);
  await p.page.click("#run");
  const refused = await waitFor("the refusal", async () => p.text("run-problem"));
  check(refused.includes("05046.bin"), "a run with -x and no 05046.bin is not refused by name: " + refused);
  await p.setChecked("opt-x", false);
  check(await p.run() === "Not ready to submit: 25 errors in 17 of 45 records", "the own kit's run differs");

  await p.page.reload({waitUntil: "load"});
  await waitFor("the kept kit", async () => p.page.$eval("#kit-own", (r) => r.checked));
  check((await p.text("kit-table")).includes("chosen"), "the kept kit is not listed");
  await p.page.click("#forget-kit");
  await waitFor("the kit to be forgotten", async () => p.page.$eval("#kit-sample", (r) => r.checked));
  await p.page.reload({waitUntil: "load"});
  await sleep(300);
  check(await p.page.$eval("#kit-sample", (r) => r.checked), "a forgotten kit comes back after a reload");
}

async function badInput(p) {
  const empty = path.join(outDir, "empty.csv");
  fs.writeFileSync(empty, "");
  await p.choose("#data-file", empty);
  await waitFor("the empty file's message", async () => p.text("data-problem"));
  check((await p.text("data-problem")).includes("is empty"), "an empty file is not named so");
  check(await p.run() === "Nothing was checked: the file holds no records", "empty file verdict");

  const workbook = path.join(outDir, "leavers.xlsx");
  fs.writeFileSync(workbook, Buffer.from("PK\x03\x04\x14\x00\x06\x00binary", "latin1"));
  await p.choose("#data-file", workbook);
  await waitFor("the workbook's message", async () => p.text("data-problem"));
  check((await p.text("data-problem")).includes("spreadsheet workbook"), "a workbook is not named so");

  await p.choose("#data-file", path.join(examplesDir, "sample.csv"));
  await p.page.select("#opt-fields-mode", "only");
  await p.page.type("#opt-fields", "66");
  const verdict = await p.run();
  check(verdict === "The run stopped before the file was checked", "bad field number verdict: " + verdict);
  check((await p.text("verdict-detail")).includes("Field number out of range 66"), "the program's message is not shown");
  await p.page.select("#opt-fields-mode", "all");

  // A larger file: the progress is shown, and a run can be cancelled and another run.
  const big = bigFile(50000);
  await p.choose("#data-file", big);
  await waitFor("the line count", async () => (await p.text("data-summary")).includes("50,000 lines"));
  await p.page.evaluate(() => {
    window.progressSeen = [];
    new MutationObserver(() => window.progressSeen.push(document.getElementById("progress-text").textContent))
      .observe(document.getElementById("progress-text"), {childList: true, characterData: true, subtree: true});
  });
  await p.page.evaluate(() => {
    document.getElementById("run").click();
    document.getElementById("cancel").click();
  });
  check(await p.text("verdict") === "Cancelled: nothing was kept", "cancel verdict: " + await p.text("verdict"));
  check(await p.page.$eval("#downloads", (d) => d.children.length) === 0, "a cancelled run left downloads");
  await p.setChecked("opt-e0", true);
  const after = await p.run();
  check(/^(No errors found|Not ready to submit).* 50,000 records$/.test(after), "the run after a cancel: " + after);
  const seen = await p.page.evaluate(() => window.progressSeen);
  check(seen.some((text) => /^Checked [\d,]+ of 50,000 lines\.$/.test(text)), "no progress was shown: " + JSON.stringify(seen));
  await checkBigRun(p, big, "true");
}

// The sample's records over and over: 50,000 make about 11 MB and an error file of
// 2.5 MB.
function bigFile(count) {
  const big = path.join(outDir, "big-" + count + ".csv");
  const records = fs.readFileSync(path.join(examplesDir, "sample.csv"), "latin1").split("\n").filter((line) => line);
  fs.writeFileSync(big, Array.from({length: count}, (_, i) => records[i % records.length] + "\n").join(""), "latin1");
  return big;
}

// The command-line web build's error file of `data`, run with -e0 in a copy of the kit.
function commandLineErrors(data) {
  const dir = path.join(outDir, "command-line");
  fs.rmSync(dir, {recursive: true, force: true});
  fs.mkdirSync(dir);
  for (const name of fs.readdirSync(kitDir)) fs.copyFileSync(path.join(kitDir, name), path.join(dir, name));
  fs.copyFileSync(data, path.join(dir, path.basename(data)));
  const ran = childProcess.spawnSync(process.execPath, [validatorCli, path.basename(data), "-e0"], {cwd: dir, encoding: "latin1"});
  check(ran.status === 0 || ran.status === 1, "the command-line build's run of " + path.basename(data) + " ended with " + ran.status);
  return fs.readFileSync(path.join(dir, "05046.err"));
}

// The last run was of `data` with -e0: its error file must be the command-line
// build's, and it must have been read ahead or not, as `readAhead` says.
async function checkBigRun(p, data, readAhead) {
  check(await p.page.$eval("#verdict-detail", (e) => e.dataset.readAhead) === readAhead,
        "the run of " + path.basename(data) + " was not read " + (readAhead === "true" ? "ahead" : "block by block"));
  const errors = await p.download("05046.err");
  check(errors.length > 2 << 20, "the error file of " + path.basename(data) + " holds only " + errors.length + " bytes");
  check(errors.equals(commandLineErrors(data)), "the error file of " + path.basename(data) + " differs from the command line's");
}

// The same run where WebAssembly cannot be suspended: the worker reads each block
// when the program reaches it.
async function withoutSuspending(browser) {
  const page = await browser.newPage();
  watch(page);
  await page.goto(pageUrl(), {waitUntil: "load"});
  await page.evaluate(() => {
    const source = document.getElementById("worker-source");
    source.textContent = "delete WebAssembly.Suspending;\n" + source.textContent;
  });
  const p = new PageCheck(browser, page, path.join(outDir, "downloads"));
  const big = bigFile(80000);
  await p.choose("#data-file", big);
  await waitFor("the line count", async () => (await p.text("data-summary")).includes("80,000 lines"));
  await p.setChecked("opt-e0", true);
  check(/^Not ready to submit: [\d,]+ errors in [\d,]+ of 80,000 records$/.test(await p.run()), "the run without suspending");
  await checkBigRun(p, big, "false");
  await page.close();
}

const pageUrl = () => "file://" + pagePath.split(path.sep).map(encodeURIComponent).join("/");

// Anything the page logs, any failure and any request but for data: and blob: URLs
// is a problem, the worker's too (a refused connection is reported in its log; the
// log's entries so far come with its enabling).
function watch(page) {
  page.on("console", (message) => {
    problems.push("console " + message.type() + ": " + message.text());
  });
  page.on("pageerror", (error) => problems.push("page error: " + error.message));
  const allowed = (url) => url.startsWith("data:") || url.startsWith("blob:") || url === pageUrl();
  page.on("request", (request) => {
    if (!allowed(request.url())) problems.push("request: " + request.url());
  });
  page.on("workercreated", (worker) => {
    const session = worker.client;
    session.on("Log.entryAdded", ({entry}) => problems.push("worker log " + entry.level + ": " + entry.text));
    session.on("Network.requestWillBeSent", ({request}) => {
      if (!allowed(request.url)) problems.push("worker request: " + request.url);
    });
    session.send("Log.enable").catch(() => {});
    session.send("Network.enable").catch(() => {});
  });
}

async function main() {
  fs.rmSync(outDir, {recursive: true, force: true});
  const downloads = path.join(outDir, "downloads");
  fs.mkdirSync(downloads, {recursive: true});
  const args = ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync"];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({executablePath: chromium, headless: true, args: args,
                                          userDataDir: path.join(outDir, "profile")});
  try {
    const page = await browser.newPage();
    watch(page);
    // The report's frame may be a process of its own: its log too.
    browser.on("targetcreated", async (target) => {
      if (target.type() !== "other" && target.type() !== "iframe") return;
      try {
        const session = await target.createCDPSession();
        session.on("Log.entryAdded", ({entry}) => problems.push("frame log " + entry.level + ": " + entry.text));
        session.on("Runtime.consoleAPICalled", (call) => problems.push("frame console " + call.type));
        await session.send("Log.enable");
        await session.send("Runtime.enable");
      } catch (failure) {
        // a target that closed before it could be watched
      }
    });
    const cdp = await browser.target().createCDPSession();
    await cdp.send("Browser.setDownloadBehavior", {behavior: "allow", downloadPath: downloads});
    await page.goto(pageUrl(), {waitUntil: "load"});
    const p = new PageCheck(browser, page, downloads);
    await sampleRuns(p);
    await ownKit(p);
    await badInput(p);
    await withoutSuspending(browser);
  } finally {
    await browser.close();
  }
  if (problems.length) {
    for (const problem of problems) console.error("FAIL: " + problem);
    process.exit(1);
  }
  console.log("The page validates the samples from file:// as the native build does; screenshots in " + outDir);
}

main().catch((failure) => {
  for (const problem of problems) console.error("FAIL: " + problem);
  console.error("FAIL: " + (failure && failure.stack || failure));
  process.exit(1);
});
