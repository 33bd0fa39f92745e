// Makes kavlo-validate.html, one self-contained file: the page's HTML, CSS and script,
// the worker's source (the two modules' loaders and web/worker.js), the two modules'
// .wasm in base64, and the sample kit and sample data.
//
//   node build_page.js --out FILE --version V --web DIR --validator MODULE.js --reporter MODULE.js
//                      --kit DIR --examples DIR --validate-cli JS --report-cli JS --scratch DIR
//
// Its Content-Security-Policy allows no connection and nothing from elsewhere: inline
// code and styles by their hashes only (the page's own, and those of the report that
// kavlo-report makes, which is shown in a frame of the page and so falls under the
// page's policy too), WebAssembly, the worker from a blob: URL and the report's frame
// from one. The report's hashes are taken from a report of the sample that the
// command-line builds of the two programs make here.
"use strict";
const fs = require("fs");
const path = require("path");
const crypto = require("crypto");
const childProcess = require("child_process");

function options(argv) {
  const named = {};
  for (let i = 0; i < argv.length; i += 2) {
    if (!argv[i].startsWith("--") || i + 1 >= argv.length) throw new Error("bad argument " + argv[i]);
    named[argv[i].slice(2)] = argv[i + 1];
  }
  for (const name of ["out", "version", "web", "validator", "reporter", "kit", "examples", "validate-cli",
                      "report-cli", "scratch"]) {
    if (!named[name]) throw new Error("--" + name + " is missing");
  }
  return named;
}

// The hash a browser computes of an inline element's text: of what its parser sees,
// where every CR LF has become LF.
function hash(text) {
  return "'sha256-" + crypto.createHash("sha256").update(text.replace(/\r\n/g, "\n"), "utf8").digest("base64") + "'";
}

// The text of every <tag> element of a page.
function inlineTexts(html, tag) {
  const texts = [];
  const pattern = new RegExp("<" + tag + "(?:\\s[^>]*)?>([\\s\\S]*?)</" + tag + ">", "g");
  for (let m = pattern.exec(html); m; m = pattern.exec(html)) texts.push(m[1]);
  return texts;
}

// Text put inside a <script> element must not end it early nor change how the parser
// reads it.
function checkScriptText(name, text) {
  if (/<\/script|<!--/i.test(text)) throw new Error(name + " holds </script or <!--, which cannot be inlined");
  return text;
}

function run(command, args, cwd) {
  const result = childProcess.spawnSync(process.execPath, [command].concat(args), {cwd: cwd, encoding: "utf8"});
  if (result.status !== 0 && result.status !== 1) {
    throw new Error(path.basename(command) + " " + args.join(" ") + " ended with " + result.status + ":\n" +
                    result.stdout + result.stderr);
  }
}

// The report of the sample, as the page will show it.
function sampleReportHashes(o) {
  const dir = path.join(o.scratch, "sample-report");
  fs.rmSync(dir, {recursive: true, force: true});
  fs.mkdirSync(dir, {recursive: true});
  for (const name of fs.readdirSync(o.kit)) fs.copyFileSync(path.join(o.kit, name), path.join(dir, name));
  fs.copyFileSync(path.join(o.examples, "sample.csv"), path.join(dir, "sample.csv"));
  run(o["validate-cli"], ["sample.csv", "-x", "-w0"], dir);
  run(o["report-cli"], ["05046.err", "--csv", "rules.csv"], dir);
  const report = fs.readFileSync(path.join(dir, "report.html"), "utf8");
  return {scripts: inlineTexts(report, "script").map(hash), styles: inlineTexts(report, "style").map(hash)};
}

function base64Files(dir, names) {
  const files = {};
  for (const name of names) files[name] = fs.readFileSync(path.join(dir, name)).toString("base64");
  return files;
}

function main() {
  const o = options(process.argv.slice(2));
  const read = (name) => fs.readFileSync(path.join(o.web, name), "utf8");
  const wasmOf = (module) => fs.readFileSync(module.replace(/\.js$/, ".wasm")).toString("base64");
  const worker = [fs.readFileSync(o.validator, "utf8"), fs.readFileSync(o.reporter, "utf8"), read("worker.js")]
    .map((text, i) => checkScriptText(["the validator's loader", "the reporter's loader", "worker.js"][i], text))
    .join("\n");
  const script = checkScriptText("page.js", read("page.js"));
  const style = read("page.css");
  if (/<\/style/i.test(style)) throw new Error("page.css holds </style");
  const samples = {
    kit: base64Files(o.kit, ["05046va.csv", "postcode.csv", "subjcode.csv", "05046rl.csv", "05046.bin"]),
    examples: base64Files(o.examples, ["sample.csv"]),
  };
  const report = sampleReportHashes(o);
  const csp = [
    "default-src 'none'",
    "script-src " + [hash(script)].concat(report.scripts, ["'wasm-unsafe-eval'"]).join(" "),
    "style-src " + [hash(style)].concat(report.styles).join(" "),
    "img-src data:",
    "worker-src blob:",
    "frame-src blob:",
    "connect-src 'none'",
    "form-action 'none'",
    "base-uri 'none'",
  ].join("; ");
  const parts = {
    "@CSP@": csp,
    "@VERSION@": o.version,
    "@STYLE@": style,
    "@WORKER@": worker,
    "@VALIDATOR_WASM@": wasmOf(o.validator),
    "@REPORT_WASM@": wasmOf(o.reporter),
    "@SAMPLE_FILES@": checkScriptText("the sample files", JSON.stringify(samples)),
    "@SCRIPT@": script,
  };
  // Each placeholder is replaced once, in one pass, so that nothing inlined is read
  // for placeholders of its own.
  const page = read("page.html").replace(/@[A-Z_]+@/g, (name) => {
    if (!(name in parts)) throw new Error("unknown placeholder " + name);
    return parts[name];
  });
  // The page's own inline script and style must be those hashed.
  const inlineScripts = inlineTexts(page, "script").filter((text, i, all) => i === all.length - 1);
  if (inlineScripts[0] !== script) throw new Error("the page's last script is not page.js");
  fs.writeFileSync(o.out, page);
}

try {
  main();
} catch (failure) {
  console.error("build_page.js: " + failure.message);
  process.exit(1);
}
