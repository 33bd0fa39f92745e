// Times the page on a data file in headless Chromium: the file chosen, -e0 ticked, Run
// pressed, until the verdict shows. Prints one line per run:
//   validate <s> total <s> peak <MiB> pss <MiB> ahead <true|false> verdict <text>
// where validate is the program's own run inside the worker (its main, as the page
// measures it), total is from the press of Run to the verdict (the report included),
// peak is the largest growth of the resident memory of all of Chromium's processes
// over what they held before the run, sampled every 50 ms, and pss, with "pss", the
// same of the memory they allocated (anonymous and shared memory, as proportional set
// sizes: a page shared by n processes counts 1/n in each, so that it is counted once;
// the pages of files, the browser's code, are left out, since other programs that map
// the same files change their share; "-" without it: reading them stalls the
// processes, so it is for runs that measure memory, not time);
// ahead says whether the page read the data file ahead of the program. The first run
// is a fresh page's (its worker and the modules' code are made then), which costs most.
//
//   node web_bench.js <page> <data file> <runs> [limit] [pss]
// With "limit", the run keeps the program's error limit (no -e0).
// puppeteer-core is taken from tests/web/node_modules (npm ci there).
"use strict";
const fs = require("fs");
const path = require("path");
const childProcess = require("child_process");
const puppeteer = require(path.join(__dirname, "..", "tests", "web", "node_modules", "puppeteer-core"));

const [page, data, runs] = [path.resolve(process.argv[2]), path.resolve(process.argv[3]), Number(process.argv[4] || 3)];
const keepLimit = process.argv.slice(5).includes("limit");
const withPss = process.argv.slice(5).includes("pss");

function chromium() {
  if (process.env.KAVLO_CHROMIUM) return process.env.KAVLO_CHROMIUM;
  const found = childProcess.spawnSync("sh", ["-c", "command -v chromium || command -v chromium-browser"], {encoding: "utf8"});
  if (found.status !== 0) throw new Error("no chromium on PATH (or KAVLO_CHROMIUM)");
  return found.stdout.trim();
}

// The resident memory and the proportional set size, in KiB, of the process `root` and
// all its descendants.
function memoryKiB(root) {
  const children = new Map();
  for (const name of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = fs.readFileSync("/proc/" + name + "/stat", "utf8");
      const parent = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(name));
    } catch (gone) { /* a process that ended meanwhile */ }
  }
  const total = {rss: 0, pss: 0};
  const todo = [root];
  while (todo.length) {
    const pid = todo.pop();
    try {
      if (withPss) {
        const rollup = fs.readFileSync("/proc/" + pid + "/smaps_rollup", "utf8");
        total.rss += Number(/^Rss:\s+(\d+)/m.exec(rollup)[1]);
        total.pss += Number(/^Pss_Anon:\s+(\d+)/m.exec(rollup)[1]) + Number(/^Pss_Shmem:\s+(\d+)/m.exec(rollup)[1]);
      } else {
        total.rss += Number(/VmRSS:\s+(\d+)/.exec(fs.readFileSync("/proc/" + pid + "/status", "utf8"))[1]);
      }
    } catch (gone) { /* ended */ }
    for (const child of children.get(pid) || []) todo.push(child);
  }
  return total;
}

async function main() {
  const args = ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync"];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const profile = fs.mkdtempSync(path.join(require("os").tmpdir(), "kavlo-web-bench-"));
  const browser = await puppeteer.launch({executablePath: chromium(), headless: true, args: args, userDataDir: profile});
  try {
    const tab = await browser.newPage();
    await tab.goto("file://" + page, {waitUntil: "load"});
    await (await tab.$("#data-file")).uploadFile(data);
    await tab.waitForFunction(() => /lines\.$/.test(document.getElementById("data-summary").textContent),
                              {timeout: 600000});
    if (!keepLimit) await tab.click("#opt-e0");
    const root = browser.process().pid;
    const cdp = await tab.createCDPSession();
    for (let i = 0; i < runs; ++i) {
      // What the page has let go of (the line count's reads, say) is not counted before the run.
      await cdp.send("HeapProfiler.collectGarbage");
      await new Promise((resolve) => setTimeout(resolve, 500));
      const before = memoryKiB(root);
      const peak = Object.assign({}, before);
      const sampler = setInterval(() => {
        const now = memoryKiB(root);
        peak.rss = Math.max(peak.rss, now.rss);
        peak.pss = Math.max(peak.pss, now.pss);
      }, 50);
      const started = Date.now();
      await tab.click("#run");
      await tab.waitForFunction(() => !document.getElementById("result").hidden &&
                                      !document.getElementById("run").disabled, {timeout: 600000, polling: 20});
      const total = (Date.now() - started) / 1000;
      clearInterval(sampler);
      const detail = await tab.$eval("#verdict-detail", (p) => [p.dataset.validateSeconds, p.dataset.readAhead]);
      const verdict = await tab.$eval("#verdict", (p) => p.textContent);
      console.log("validate " + detail[0] + " total " + total.toFixed(3) + " peak " +
                  ((peak.rss - before.rss) / 1024).toFixed(0) + " pss " + (withPss ? ((peak.pss - before.pss) / 1024).toFixed(0) : "-") +
                  " ahead " + detail[1] + " verdict " + verdict);
    }
  } finally {
    await browser.close();
    fs.rmSync(profile, {recursive: true, force: true});
  }
}

main().catch((failure) => {
  console.error(failure && failure.stack || failure);
  process.exit(1);
});
