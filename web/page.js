// The page: it carries the person's choices to the program and shows what the program
// wrote. The program itself (the same sources as the command-line one) runs in a Web
// Worker made from this page's own inline source; nothing here decides what the
// program decides: the verdict is read from the counts of the information file the
// run wrote, the console and kavlo-report's summary of the error file.
(function () {
  "use strict";

  const $ = (id) => document.getElementById(id);

  // The kit's files, in the order the kit lists them, and what a run needs of each.
  const KIT_FILES = [
    {name: "05046va.csv", holds: "the permitted codes of each field", needed: "always"},
    {name: "postcode.csv", holds: "the outward postcodes", needed: "always"},
    {name: "subjcode.csv", holds: "the subject codes", needed: "always"},
    {name: "05046rl.csv", holds: "the rules' full messages (for the report)", needed: "report"},
    {name: "05046.bin", holds: "the rules' short texts (for -x and the report)", needed: "x"},
  ];
  const ERROR_LIMIT = 1000;  // the program's default, which -e0 lifts
  const LAYOUTS = {
    csv: {switch: "", words: "comma-separated"},
    fixed: {switch: "-tf", words: "fixed-length"},
    tab: {switch: "-tt", words: "tab-separated"},
  };

  const state = {
    data: null,           // the chosen File
    dataLines: null,      // its line count, once counted
    dataToken: 0,         // which choice the counting belongs to
    ownKit: null,         // {files: {name: Uint8Array}, saved: Date}
    worker: null,
    running: false,
    urls: [],             // blob: URLs of the last result
  };

  function decodeBase64(text) {
    const binary = atob(text.trim());
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  const inlined = JSON.parse($("sample-files").textContent);
  const sampleKit = {};
  for (const [name, text] of Object.entries(inlined.kit)) sampleKit[name] = decodeBase64(text);
  let modules = null;  // the two .wasm modules' bytes, decoded on the first run

  function formatNumber(n) { return Number(n).toLocaleString("en-GB"); }
  function formatSize(bytes) {
    if (bytes < 1024) return bytes + " bytes";
    if (bytes < 1024 * 1024) return (bytes / 1024).toFixed(1) + " KB";
    if (bytes < 1024 * 1024 * 1024) return (bytes / 1024 / 1024).toFixed(1) + " MB";
    return (bytes / 1024 / 1024 / 1024).toFixed(2) + " GB";
  }
  function plural(n, one, many) { return formatNumber(n) + " " + (n === 1 ? one : many); }
  function show(element, text) {
    element.textContent = text || "";
    element.hidden = !text;
  }

  // ---- The kit kept in the browser (IndexedDB), for the next visit.

  const store = {
    open() {
      return new Promise((resolve, reject) => {
        if (!window.indexedDB) return reject(new Error("no IndexedDB"));
        const request = indexedDB.open("kavlo-validate", 1);
        request.onupgradeneeded = () => request.result.createObjectStore("kit");
        request.onsuccess = () => resolve(request.result);
        request.onerror = () => reject(request.error);
      });
    },
    async act(mode, work) {
      const db = await this.open();
      try {
        return await new Promise((resolve, reject) => {
          const transaction = db.transaction("kit", mode);
          const request = work(transaction.objectStore("kit"));
          transaction.oncomplete = () => resolve(request.result);
          transaction.onerror = () => reject(transaction.error);
          transaction.onabort = () => reject(transaction.error);
        });
      } finally {
        db.close();
      }
    },
    load() { return this.act("readonly", (kit) => kit.get("own")); },
    save(kit) { return this.act("readwrite", (objects) => objects.put(kit, "own")); },
    forget() { return this.act("readwrite", (kit) => kit.delete("own")); },
  };

  // ---- The data file.

  // What the first block of the file says: its layout, and whether it is a data file
  // at all. The program checks every byte; this only chooses the switch and warns.
  function examine(head, size, name) {
    if (size === 0) return {problem: name + " is empty: there is no record to check."};
    const starts = (bytes) => bytes.every((b, i) => head[i] === b);
    if (starts([0x50, 0x4b, 0x03, 0x04]) || starts([0xd0, 0xcf, 0x11, 0xe0])) {
      return {problem: name + " is a spreadsheet workbook, not a data file. Save the sheet as CSV " +
                       "(comma-separated) in the spreadsheet program and choose that file."};
    }
    let odd = 0;
    for (const b of head) if (b === 0 || (b < 32 && b !== 9 && b !== 10 && b !== 13)) ++odd;
    if (odd > 0) {
      return {problem: name + " holds bytes that are not text (" + plural(odd, "control byte", "control bytes") +
                       " in its first " + formatSize(head.length) + "): it does not look like a data file. " +
                       "The program will stop at the first of them as a data structure error."};
    }
    let end = head.indexOf(10);
    if (end < 0) end = head.length;
    if (end > 0 && head[end - 1] === 13) --end;
    let commas = 0, tabs = 0;
    for (let i = 0; i < end; ++i) {
      if (head[i] === 44) ++commas;
      else if (head[i] === 9) ++tabs;
    }
    if (tabs >= 32 && tabs > commas) {
      return {layout: "tab", note: "Guessed from the first line, which has " + plural(tabs, "tab", "tabs") +
              ". The collection's files are comma-separated or fixed-length, and a tab counts as an illegal " +
              "character: every record will be a data structure error. Save the file comma-separated."};
    }
    if (commas >= 16) {
      return {layout: "csv", note: "Guessed from the first line, which has " + plural(commas, "comma", "commas") + "."};
    }
    if (end >= 200) {
      return {layout: "fixed", note: "Guessed from the first line: " + plural(end, "character", "characters") +
              " and no commas."};
    }
    return {layout: "csv", note: "The first line has few commas; the program will say what it finds."};
  }

  // A block read handed to a message port whose other end is closed is dropped at
  // once, its memory with it, rather than at the next garbage collection, which may
  // come only after the whole file has been read.
  const sink = new MessageChannel();
  sink.port2.close();

  // Counts the file's lines for the progress bar, in blocks, while the person goes on.
  async function countLines(file, token) {
    const block = 8 << 20;
    let lines = 0, last = 10;
    for (let at = 0; at < file.size; at += block) {
      const bytes = new Uint8Array(await file.slice(at, at + block).arrayBuffer());
      if (token !== state.dataToken) return;
      for (let i = bytes.indexOf(10); i >= 0; i = bytes.indexOf(10, i + 1)) ++lines;
      if (bytes.length) last = bytes[bytes.length - 1];
      sink.port1.postMessage(null, [bytes.buffer]);
    }
    state.dataLines = lines + (last !== 10 ? 1 : 0);
    describeData();
  }

  function describeData() {
    const file = state.data;
    if (!file) return;
    let text = file.name + ", " + formatSize(file.size);
    if (state.dataLines !== null) text += ", " + plural(state.dataLines, "line", "lines");
    $("data-summary").textContent = text + ".";
  }

  async function chooseData(file) {
    state.data = file;
    state.dataLines = null;
    const token = ++state.dataToken;
    describeData();
    show($("data-problem"), "");
    $("layout-note").textContent = "";
    let head;
    try {
      head = new Uint8Array(await file.slice(0, 65536).arrayBuffer());
    } catch (failure) {
      show($("data-problem"), file.name + " cannot be read (" + failure.message + "). Choose it again.");
      return;
    }
    if (token !== state.dataToken) return;
    const look = examine(head, file.size, file.name);
    if (look.layout) $("layout").value = look.layout;
    $("layout-note").textContent = look.note || "";
    show($("data-problem"), look.problem);
    if (KIT_FILES.some((kit) => kit.name.toLowerCase() === file.name.toLowerCase())) {
      show($("data-problem"), file.name + " has the name of a kit file: give the data file another name.");
    }
    updateCommand();
    countLines(file, token).catch(() => {});
  }

  function useSample() {
    const bytes = decodeBase64(inlined.examples["sample.csv"]);
    chooseData(new File([bytes], "sample.csv", {type: "text/csv"}));
  }

  // ---- The options, as switches.

  function numbers(text, what) {
    const tokens = text.split(/[\s,;]+/).filter((token) => token !== "");
    const bad = tokens.filter((token) => !/^\d+$/.test(token));
    if (bad.length) throw new Error("“" + bad[0] + "” is not a " + what + " number.");
    return tokens;
  }

  // The switches in the order a person would type them; throws with a message when a
  // number list is not one.
  function switches() {
    const args = [];
    const layout = LAYOUTS[$("layout").value];
    if (layout.switch) args.push(layout.switch);
    if ($("opt-format").value) args.push($("opt-format").value);
    if ($("opt-x").checked) args.push("-x");
    if ($("opt-w0").checked) args.push("-w0");
    if ($("opt-e0").checked) args.push("-e0");
    if ($("opt-y").checked) args.push("-y");
    const mode = $("opt-fields-mode").value;
    if (mode !== "all") {
      const fields = numbers($("opt-fields").value, "field");
      if (fields.length === 0) throw new Error("Give the numbers of the fields to " + (mode === "only" ? "check." : "leave out."));
      if (mode === "only") args.push("-n");
      for (const field of fields) args.push("-i" + field);
    }
    for (const rule of numbers($("opt-rules").value, "rule")) args.push("-j" + rule);
    return args;
  }

  function quoted(arg) {
    return /^[A-Za-z0-9._\-\/:=+@%]+$/.test(arg) ? arg : "\"" + arg.replace(/(["\\$`])/g, "\\$1") + "\"";
  }

  function updateCommand() {
    $("opt-fields").disabled = $("opt-fields-mode").value === "all";
    let args;
    try {
      args = switches();
      show($("options-problem"), "");
    } catch (failure) {
      show($("options-problem"), failure.message);
      args = [];
    }
    const name = state.data ? state.data.name : "<data file>";
    $("command-line").textContent = ["kavlo-validate", name].concat(args).map(quoted).join(" ");
  }

  // ---- The kit.

  function kitChoice() { return $("kit-own").checked ? "own" : "sample"; }

  function describeKit() {
    const own = state.ownKit;
    $("own-kit").setAttribute("aria-disabled", kitChoice() === "own" ? "false" : "true");
    $("forget-kit").disabled = !own;
    const body = $("kit-table").tBodies[0];
    body.textContent = "";
    for (const kit of KIT_FILES) {
      const row = body.insertRow();
      row.insertCell().textContent = kit.name;
      row.insertCell().textContent = kit.holds;
      const cell = row.insertCell();
      const bytes = own && own.files[kit.name];
      cell.className = bytes ? "have" : own ? "lack" : "";
      cell.textContent = bytes ? "chosen, " + formatSize(bytes.length) : own ? "missing" : "—";
    }
    if (!own) {
      $("kit-summary").textContent = "No kit of your own is kept in this browser.";
    } else {
      $("kit-summary").textContent = "Your kit, chosen on " + own.saved.toLocaleString("en-GB") +
        (own.kept ? ", is kept in this browser for your next visit." :
                    ". This browser cannot keep it: choose it again next time.");
    }
  }

  async function chooseKit(fileList) {
    const files = {};
    const problems = [];
    for (const file of fileList) {
      const kit = KIT_FILES.find((k) => k.name.toLowerCase() === file.name.toLowerCase());
      if (!kit) {
        problems.push(file.name + " is not one of the kit's files and was left out.");
        continue;
      }
      try {
        files[kit.name] = new Uint8Array(await file.arrayBuffer());
      } catch (failure) {
        problems.push(file.name + " cannot be read (" + failure.message + ").");
      }
    }
    const own = {files: files, saved: new Date(), kept: false};
    try {
      await store.save({files: files, saved: own.saved});
      own.kept = true;
    } catch (failure) {
      own.kept = false;
    }
    state.ownKit = own;
    $("kit-own").checked = true;
    describeKit();
    const missing = KIT_FILES.filter((kit) => !files[kit.name]).map((kit) => kit.name);
    if (missing.length) problems.push("Missing: " + missing.join(", ") + ".");
    if (problems.length) $("kit-summary").textContent += " " + problems.join(" ");
  }

  async function forgetKit() {
    try { await store.forget(); } catch (failure) { /* nothing was kept */ }
    state.ownKit = null;
    $("kit-sample").checked = true;
    $("kit-files").value = "";
    describeKit();
    $("kit-summary").textContent = "Your kit is forgotten: the sample kit is used.";
  }

  // The kit files of the run, or a message naming what is missing.
  function runKit(args) {
    if (kitChoice() === "sample") return {files: sampleKit};
    const own = state.ownKit;
    if (!own) return {problem: "Choose your kit files (or the sample kit) first."};
    const missing = KIT_FILES.filter((kit) => !own.files[kit.name] &&
      (kit.needed === "always" || (kit.needed === "x" && args.includes("-x"))));
    if (missing.length) {
      return {problem: "Your kit lacks " + missing.map((kit) => kit.name).join(", ") +
                       ": choose it with the other kit files, or use the sample kit."};
    }
    return {files: own.files};
  }

  // ---- The run.

  function startWorker() {
    if (!modules) {
      modules = {validator: decodeBase64($("validator-wasm").textContent),
                 reporter: decodeBase64($("report-wasm").textContent)};
    }
    const source = new Blob([$("worker-source").textContent], {type: "text/javascript"});
    const url = URL.createObjectURL(source);
    const worker = new Worker(url);
    worker.onmessage = (event) => {
      URL.revokeObjectURL(url);
      received(event.data);
    };
    worker.onerror = (event) => {
      event.preventDefault();
      URL.revokeObjectURL(url);
      failed("The page's worker stopped: " + (event.message || "an unknown failure") + ".");
    };
    worker.postMessage({type: "init", validator: modules.validator, reporter: modules.reporter});
    return worker;
  }

  function setRunning(running) {
    state.running = running;
    $("run").disabled = running;
    $("cancel").disabled = !running;
    $("progress-area").hidden = !running;
  }

  function run() {
    show($("run-problem"), "");
    if (state.running) return;
    if (!state.data) return show($("run-problem"), "Choose the data file first.");
    let args;
    try {
      args = switches();
    } catch (failure) {
      return show($("run-problem"), failure.message);
    }
    const kit = runKit(args);
    if (kit.problem) return show($("run-problem"), kit.problem);
    clearResult();
    state.runArgs = args;
    state.runFile = state.data;
    state.lastLines = 0;
    state.started = performance.now();
    setRunning(true);
    $("progress").value = 0;
    $("progress").removeAttribute("value");
    $("progress-text").textContent = "Starting…";
    if (!state.worker) state.worker = startWorker();
    state.worker.postMessage({type: "run", data: state.data, kit: kit.files, args: args});
  }

  function cancel() {
    if (!state.running) return;
    state.worker.terminate();
    state.worker = null;
    setRunning(false);
    const lines = state.lastLines || 0;
    showResult("stop", "Cancelled: nothing was kept",
               "The run was stopped" + (lines ? " after " + plural(lines, "line", "lines") : "") +
               ". Press Run to check the file again.");
  }

  function progress(message) {
    const total = state.dataLines;
    state.lastLines = message.lines;
    if (total) {
      $("progress").value = Math.min(1, message.lines / total);
      $("progress-text").textContent = "Checked " + formatNumber(message.lines) + " of " +
                                       plural(total, "line", "lines") + ".";
    } else {
      $("progress").value = message.size ? message.bytes / message.size : 0;
      $("progress-text").textContent = "Checked " + plural(message.lines, "line", "lines") + " (" +
                                       Math.floor(100 * message.bytes / (message.size || 1)) + "% of the file).";
    }
  }

  function received(message) {
    if (message.type === "progress") return progress(message);
    if (message.type === "failed") return failed("The run failed in the page: " + message.message + ".");
    if (message.type === "done") return finished(message);
  }

  function failed(text) {
    if (state.worker) state.worker.terminate();
    state.worker = null;
    setRunning(false);
    showResult("stop", "The run could not be finished in this page", text +
               " A very large error file can exhaust the browser's memory: an error limit (leave " +
               "“No error limit” unticked) or the command-line program helps.");
  }

  // ---- The result.

  function clearResult() {
    for (const url of state.urls) URL.revokeObjectURL(url);
    state.urls = [];
    $("result").hidden = true;
    $("downloads").textContent = "";
    $("console").textContent = "";
    $("report").removeAttribute("src");
    $("report").hidden = true;
    $("report-note").textContent = "";
  }

  function showResult(kind, title, detail) {
    $("result").hidden = false;
    const verdict = $("verdict");
    verdict.className = kind;
    verdict.textContent = title;
    $("verdict-detail").textContent = detail || "";
    verdict.focus();
  }

  // The information file as "Section.Key" -> value.
  function readInfo(bytes) {
    const info = {};
    let section = "";
    for (const line of new TextDecoder("latin1").decode(bytes).split(/\r?\n/)) {
      const head = /^\[(.*)\]$/.exec(line);
      if (head) section = head[1];
      else if (line.includes("=")) info[section + "." + line.slice(0, line.indexOf("="))] = line.slice(line.indexOf("=") + 1);
    }
    return info;
  }

  // kavlo-report's summary line: what the error file holds.
  function readReportSummary(text) {
    const m = /: (\d+) errors, (\d+) warnings, (\d+) records reported, (\d+) data structure errors/.exec(text || "");
    return m ? {errors: +m[1], warnings: +m[2], records: +m[3], structure: +m[4]} : null;
  }

  // Plain words for an internal error, from what the program said before it.
  function internalErrorHint(number, said, kit) {
    const opened = /^Can't open: ?(.*)$/.exec(said);
    if (opened) {
      const name = opened[1];
      if (name === state.runFile.name) {
        return "The data file could not be read: if it was changed after it was chosen, choose it again.";
      }
      if (kit.includes(name)) return "The kit lacks " + name + ", which this run needs.";
      return "The file " + name + " could not be opened.";
    }
    if (/^Can't write/.test(said)) {
      return "An output could not be written" + (said.includes("same file") ? ": " + said :
             ". In this page that means the outputs grew beyond what the browser could hold.");
    }
    if (number === 3) return "One of the options is not valid (field numbers go from 1 to 65; at most 64 rules can be ignored).";
    if (number === 2) return "A value was taken for a second file name.";
    if (number === 6) return "The program ran out of memory.";
    return "";
  }

  function verdictOf(result) {
    const validation = result.validation;
    const file = (pattern) => validation.files.find((f) => pattern.test(f.name));
    const infoFile = file(/\.INF$/);
    const info = infoFile && infoFile.bytes ? readInfo(infoFile.bytes) : {};
    const consoleLines = validation.console.split("\n").map((line) => line.trim()).filter((line) => line);
    const summary = result.report ? readReportSummary(result.report.console) : null;
    const status = validation.status;
    const stopped = consoleLines.findIndex((line) => /Internal Error: #\d+/.test(line));
    if (status === -1 || status === 255 || stopped >= 0) {
      const number = stopped >= 0 ? Number(/#(\d+)/.exec(consoleLines[stopped])[1]) : 0;
      let said = stopped > 0 ? consoleLines[stopped - 1] : "";
      const inline = stopped >= 0 ? consoleLines[stopped].replace(/\s*\S*- Internal Error: #\d+.*$/, "") : "";
      if (inline) said = inline;
      if (number === 1 || said === "") said = consoleLines[0] || "";
      return {kind: "stop", title: "The run stopped before the file was checked",
              detail: "The program said “" + said + "” (internal error " + number + "). " +
                      internalErrorHint(number, said, Object.keys(runKitNames()))};
    }
    const structure = info["Flags.DataStructureError"];
    const errors = Number(info["Main.NumberOfErrors"]);
    const warnings = Number(info["Main.NumberOfWarnings"]);
    const records = Number(info["Main.NumberOfRecords"]);
    if (structure && !("Main.NumberOfErrors" in info)) {
      const line = /Line (\d+)/.exec(structure);
      return {kind: "bad", title: "Not ready to submit: " + (line ? "line " + formatNumber(+line[1]) : "a line") +
                                  " is not a well-formed record",
              detail: "The program says: “" + structure + "”. It stopped there: the records before that line " +
                      "were checked, the ones after it were not. The error file shows the line; mend it and " +
                      "validate again. (“Go on after a line that is not a well-formed record” checks the rest too.)"};
    }
    if (!("Main.NumberOfErrors" in info)) {
      return {kind: "stop", title: "The run ended without its counts",
              detail: "The information file holds no counts; see what the program said below."};
    }
    const structureNote = summary && summary.structure ?
      " The error file also names " + plural(summary.structure, "line that is not a well-formed record",
                                             "lines that are not well-formed records") + "." : "";
    const warningNote = warnings ? " " + plural(warnings, "warning was", "warnings were") + " found too." : "";
    if (records === 0) {
      return {kind: "stop", title: "Nothing was checked: the file holds no records", detail: ""};
    }
    if (errors === 0) {
      return {kind: summary && summary.structure ? "bad" : "good",
              title: "No errors found in " + plural(records, "record", "records"),
              detail: (warningNote + structureNote).trim()};
    }
    // "in 17 of 45 records" when the error file lists every error and only errors,
    // so that kavlo-report's records reported are the records with an error.
    let where = " in " + plural(records, "record", "records");
    if (summary && summary.errors === errors && summary.warnings === 0) {
      where = " in " + formatNumber(summary.records) + " of " + plural(records, "record", "records");
    } else if (summary && summary.errors === errors && summary.warnings === warnings) {
      where = " and " + plural(warnings, "warning", "warnings") + " in " + formatNumber(summary.records) +
              " of " + plural(records, "record", "records");
    }
    let detail = "The error file lists each one by line, field and rule; the report below groups them." +
                 (where.includes(" warning") ? "" : warningNote) + structureNote;
    const limited = !state.runArgs.some((arg) => /^-e/.test(arg));
    if (limited && errors >= ERROR_LIMIT) {
      detail = "The run stopped at the error limit of " + formatNumber(ERROR_LIMIT) + " errors, after line " +
               formatNumber(records) + ": the rest of the file was not checked (tick “No error limit” to " +
               "check it all). " + detail;
    }
    return {kind: "bad", title: "Not ready to submit: " + plural(errors, "error", "errors") + where, detail: detail};
  }

  function runKitNames() {
    return kitChoice() === "sample" ? sampleKit : (state.ownKit ? state.ownKit.files : {});
  }

  // A download link for an output the worker handed over as a Blob (not copied here).
  function addDownload(file, type) {
    const url = URL.createObjectURL(new Blob([file.blob], {type: type}));
    state.urls.push(url);
    const link = document.createElement("a");
    link.href = url;
    link.download = file.name;
    link.id = "download-" + file.name.replace(/[^A-Za-z0-9]+/g, "-");
    link.append("Download " + file.name + " ");
    const size = document.createElement("span");
    size.textContent = "(" + formatSize(file.size) + ")";
    link.append(size);
    $("downloads").append(link);
    return url;
  }

  function finished(message) {
    setRunning(false);
    const seconds = (performance.now() - state.started) / 1000;
    const outcome = verdictOf(message);
    const validation = message.validation;
    const order = (name) => /\.err$/i.test(name) ? 0 : /\.INF$/.test(name) ? 1 : 2;
    const files = validation.files.slice().sort((a, b) => order(a.name) - order(b.name) || (a.name < b.name ? -1 : 1));
    for (const file of files) addDownload(file, "text/plain");
    const report = message.report;
    const page = report && report.files.find((file) => file.name === "report.html");
    if (page) {
      const url = addDownload(page, "text/html");
      const csv = report.files.find((file) => file.name === "rules.csv");
      if (csv) addDownload(csv, "text/csv");
      $("report").src = url;
      $("report").hidden = false;
    } else {
      $("report-note").textContent = report ? "kavlo-report made no report: " + report.console.trim() :
                                              "The run wrote no error file, so there is no report.";
    }
    $("console").textContent = validation.console;
    $("console").scrollTop = $("console").scrollHeight;  // the summary is at the end
    showResult(outcome.kind, outcome.title, outcome.detail);
    $("verdict-detail").textContent += " Checked in " + seconds.toFixed(1) + " s.";
    $("verdict-detail").dataset.validateSeconds = validation.seconds.toFixed(3);
    $("verdict-detail").dataset.status = String(validation.status);
    $("verdict-detail").dataset.readAhead = String(validation.readAhead);
  }

  // ---- Wiring.

  $("data-file").addEventListener("change", () => {
    if ($("data-file").files.length) chooseData($("data-file").files[0]);
  });
  $("use-sample").addEventListener("click", useSample);
  const zone = $("drop-zone");
  zone.addEventListener("dragover", (event) => {
    event.preventDefault();
    zone.classList.add("over");
  });
  zone.addEventListener("dragleave", () => zone.classList.remove("over"));
  zone.addEventListener("drop", (event) => {
    event.preventDefault();
    zone.classList.remove("over");
    if (event.dataTransfer.files.length) chooseData(event.dataTransfer.files[0]);
  });
  // A file dropped beside the zone must not make the browser leave the page for it.
  window.addEventListener("dragover", (event) => event.preventDefault());
  window.addEventListener("drop", (event) => event.preventDefault());
  for (const id of ["layout", "opt-x", "opt-w0", "opt-e0", "opt-y", "opt-format", "opt-fields-mode", "opt-fields", "opt-rules"]) {
    $(id).addEventListener("input", updateCommand);
    $(id).addEventListener("change", updateCommand);
  }
  $("kit-files").addEventListener("change", () => {
    if ($("kit-files").files.length) chooseKit($("kit-files").files);
  });
  $("kit-sample").addEventListener("change", describeKit);
  $("kit-own").addEventListener("change", describeKit);
  $("forget-kit").addEventListener("click", forgetKit);
  $("run").addEventListener("click", run);
  $("cancel").addEventListener("click", cancel);
  $("validate-again").addEventListener("click", () => {
    $("data-file").value = "";
    $("data-file").focus();
    $("data-file").click();
  });

  describeKit();
  updateCommand();
  store.load().then((kept) => {
    if (!kept || state.ownKit) return;
    state.ownKit = {files: kept.files, saved: kept.saved, kept: true};
    $("kit-own").checked = true;
    describeKit();
  }, () => {});
})();
