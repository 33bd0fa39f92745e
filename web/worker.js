// The page's worker. It runs the program, then kavlo-report on the error file the
// program wrote, each as a fresh instance of its WebAssembly module whose main is
// called with the run's arguments, so that no run sees what an earlier one left.
//
// What a run has: a working directory in memory (/run) holding the kit files and a
// link to the data file, which is read in place from the person's File in blocks of
// a few MiB (never copied whole); the program writes its outputs in /run, and those
// go back to the page as they are, with the console text (standard output and
// standard error in the order they were written) and the exit status. The page, not
// this worker, reads the counts out of them.
//
// The worker source that the page makes starts with the two modules' loaders,
// createValidator and createReporter; this part follows them.
"use strict";

// Chromium reads a File at a few hundred MB a second, the faster the larger the read.
const BLOCK_SIZE = 16 << 20;
// An output file of the run grows by half its size at a time once it is large (the
// file system's own rule grows it by an eighth, which copies a large error file over
// and over).
const GROWTH = 1.5;
const PROGRESS_EVERY_MS = 100;
const EIO = 29;  // the errno a failed read gives the program

let compiledValidator = null;
let compiledReporter = null;

self.onmessage = (event) => {
  const message = event.data;
  if (message.type === "init") {
    compiledValidator = WebAssembly.compile(message.validator);
    compiledReporter = WebAssembly.compile(message.reporter);
  } else if (message.type === "run") {
    run(message).then(
      (result) => self.postMessage(result, result.transfer),
      (failure) => self.postMessage({type: "failed", message: String(failure && failure.message || failure)}));
  }
};

// The console as a terminal would show it: the bytes of both streams in the order
// they were written. Standard output also tells how far the run has got, from the
// program's own progress lines ("00000050: ....X...", a mark a line).
class Terminal {
  constructor() {
    this.chunks = [];
    this.chunk = new Uint8Array(1 << 16);
    this.used = 0;
    this.head = "";
    this.base = -1;
    this.marks = 0;
    this.linesDone = 0;
  }
  store(byte) {
    if (this.used === this.chunk.length) {
      this.chunks.push(this.chunk);
      this.chunk = new Uint8Array(this.chunk.length);
      this.used = 0;
    }
    this.chunk[this.used++] = byte;
  }
  output(byte) {
    this.store(byte);
    if (byte === 10) {
      this.head = "";
      this.base = -1;
    } else if (this.base >= 0) {
      if (byte === 46 || byte === 88) this.linesDone = this.base + ++this.marks;
    } else if (this.head.length < 10) {
      this.head += String.fromCharCode(byte);
      if (this.head.length === 10 && /^\d{8}: $/.test(this.head)) {
        this.base = Number(this.head.slice(0, 8));
        this.marks = 0;
      }
    }
  }
  text() {
    const all = new Uint8Array(this.chunks.length * this.chunk.length + this.used);
    let at = 0;
    for (const chunk of this.chunks) {
      all.set(chunk, at);
      at += chunk.length;
    }
    all.set(this.chunk.subarray(0, this.used), at);
    return new TextDecoder("utf-8").decode(all);
  }
}

// A fresh instance of a module, its standard streams on `terminal`. The glue's own
// messages (there should be none) go to the browser's console, where a test sees them.
function instantiate(factory, compiled, name, terminal) {
  return factory({
    thisProgram: name,
    instantiateWasm(imports, receive) {
      compiled.then((module) => WebAssembly.instantiate(module, imports))
        .then((instance) => receive(instance), (failure) => console.error(String(failure)));
      return {};
    },
    stdin: () => null,
    stdout: (byte) => terminal.output(byte),
    stderr: (byte) => terminal.store(byte),
    print: (text) => console.warn(text),
    printErr: (text) => console.warn(text),
  });
}

// Reads of the data file, served from one block of BLOCK_SIZE bytes read from the File
// at a time; `reached` is told how far the reading has got. A File that can no longer
// be read (changed or removed since it was chosen) fails the read, as a disk would.
function blockReader(FS, file, reached) {
  const reader = new FileReaderSync();
  let start = 0;
  let block = null;
  return function read(stream, buffer, offset, length, position) {
    let done = 0;
    while (done < length && position + done < file.size) {
      const at = position + done;
      if (block === null || at < start || at >= start + block.length) {
        start = at;
        try {
          block = new Uint8Array(reader.readAsArrayBuffer(file.slice(start, Math.min(file.size, start + BLOCK_SIZE))));
        } catch (failure) {
          block = null;
          throw new FS.ErrnoError(EIO);
        }
        if (block.length === 0) break;
      }
      const from = at - start;
      const count = Math.min(length - done, block.length - from);
      buffer.set(block.subarray(from, from + count), offset + done);
      done += count;
    }
    reached(position + done);
    return done;
  };
}

// The in-memory file system's writes, with the growth above.
function growFilesFaster(FS) {
  FS.writeFile("/tmp/.grow", "");
  const ops = FS.lookupPath("/tmp/.grow").node.stream_ops;  // shared by every file in memory
  FS.unlink("/tmp/.grow");
  const write = ops.write;
  ops.write = function (stream, buffer, offset, length, position, canOwn) {
    const node = stream.node;
    const needed = position + length;
    if (node.contents && node.contents.length >= 1 << 20 && needed > node.contents.length) {
      const grown = new Uint8Array(Math.max(needed, Math.floor(node.contents.length * GROWTH)));
      grown.set(node.contents.subarray(0, node.usedBytes));
      node.contents = grown;
    }
    return write.call(this, stream, buffer, offset, length, position, canOwn);
  };
}

function progressPoster(terminal, size) {
  let last = -Infinity;
  return (bytes) => {
    const now = performance.now();
    if (now - last < PROGRESS_EVERY_MS) return;
    last = now;
    self.postMessage({type: "progress", lines: terminal.linesDone, bytes: bytes, size: size});
  };
}

// The files of `dir` that are not among `inputs`, as name and bytes. The bytes are the
// file's own, not a copy: an error file can be as large as the data file.
function outputsOf(FS, dir, inputs) {
  const files = [];
  for (const name of FS.readdir(dir)) {
    if (name === "." || name === ".." || inputs.has(name)) continue;
    const node = FS.lookupPath(dir + "/" + name).node;
    if (!FS.isFile(node.mode)) continue;
    const bytes = node.contents ? node.contents.subarray(0, node.usedBytes) : new Uint8Array(0);
    files.push({name: name, bytes: bytes});
  }
  return files;
}

async function validate(message) {
  const terminal = new Terminal();
  const module = await instantiate(createValidator, compiledValidator, "kavlo-validate", terminal);
  const FS = module.FS;
  growFilesFaster(FS);
  const data = message.data;
  FS.mkdir("/data");
  FS.mount(FS.filesystems.WORKERFS, {files: [data]}, "/data");
  const dataNode = FS.lookupPath("/data/" + data.name).node;
  dataNode.stream_ops = Object.assign({}, dataNode.stream_ops,
                                      {read: blockReader(FS, data, progressPoster(terminal, data.size))});
  FS.mkdir("/run");
  const inputs = new Set([data.name]);
  for (const [name, bytes] of Object.entries(message.kit)) {
    FS.writeFile("/run/" + name, bytes);
    inputs.add(name);
  }
  FS.symlink("/data/" + data.name, "/run/" + data.name);
  FS.chdir("/run");
  const started = performance.now();
  const status = module.callMain([data.name].concat(message.args));
  const seconds = (performance.now() - started) / 1000;
  return {status: status, seconds: seconds, console: terminal.text(), lines: terminal.linesDone,
          files: outputsOf(FS, "/run", inputs)};
}

// kavlo-report over the run's error file, as `kavlo-report 05046.err --csv rules.csv`
// would be run in the program's directory: beside it the kit's rule texts and valid
// codes, the run's information file (written after the error file, as the run wrote
// them) and the data file, read in place as the program read it, so that the report
// can say what probably went wrong with it.
async function report(errorFile, info, data, kit) {
  const terminal = new Terminal();
  const module = await instantiate(createReporter, compiledReporter, "kavlo-report", terminal);
  const FS = module.FS;
  FS.mkdir("/run");
  const inputs = new Set([errorFile.name]);
  for (const name of ["05046.bin", "05046rl.csv", "05046va.csv"]) {
    if (!kit[name]) continue;
    FS.writeFile("/run/" + name, kit[name]);
    inputs.add(name);
  }
  FS.writeFile("/run/" + errorFile.name, errorFile.bytes, {canOwn: true});
  if (info) {
    FS.writeFile("/run/" + info.name, info.bytes);
    inputs.add(info.name);
  }
  FS.mkdir("/data");
  FS.mount(FS.filesystems.WORKERFS, {files: [data]}, "/data");
  const dataNode = FS.lookupPath("/data/" + data.name).node;
  dataNode.stream_ops = Object.assign({}, dataNode.stream_ops, {read: blockReader(FS, data, () => {})});
  FS.symlink("/data/" + data.name, "/run/" + data.name);
  inputs.add(data.name);
  FS.chdir("/run");
  const status = module.callMain([errorFile.name, "--csv", "rules.csv"]);
  return {status: status, console: terminal.text(), files: outputsOf(FS, "/run", inputs)};
}

async function run(message) {
  const validation = await validate(message);
  const errorFile = validation.files.find((file) => /\.err$/i.test(file.name) && file.bytes.length > 0);
  const info = validation.files.find((file) => /\.INF$/i.test(file.name));
  const made = errorFile ? await report(errorFile, info, message.data, message.kit) : null;
  const transfer = validation.files.concat(made ? made.files : []).map((file) => file.bytes.buffer);
  return {type: "done", validation: validation, report: made, transfer: transfer};
}
