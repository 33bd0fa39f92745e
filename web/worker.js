// The page's worker. It runs the program, then kavlo-report on the error file the
// program wrote, each as a fresh instance of its WebAssembly module whose main is
// called with the run's arguments, so that no run sees what an earlier one left.
//
// What a run has: a working directory in memory (/run) holding the kit files and a
// link to the data file, which is read in place from the person's File a block at a
// time (never copied whole); the program writes its outputs in /run, and those go
// back to the page as Blobs, with the console text (standard output and standard
// error in the order they were written) and the exit status. The page, not this
// worker, reads the counts out of them.
//
// Where the browser can suspend WebAssembly while it waits for a promise (JSPI), a
// second worker reads the data file's next blocks while the program checks the one
// it has, and the program's read of a block not yet there waits for it; elsewhere
// the program reads each block itself, synchronously, when it gets to it.
//
// The worker source that the page makes starts with the two modules' loaders,
// createValidator and createReporter; this part follows them.
"use strict";

// Chromium reads a File at a few hundred MB a second, the faster the larger the read
// (a 1 MiB read is half as fast as one of 16 MiB): a block read when the program
// reaches it is large. Read ahead, the size matters little, and smaller blocks hold
// less memory.
const BLOCK_SIZE = 16 << 20;
const BLOCK_SIZE_AHEAD = 4 << 20;
// How many blocks the reader keeps in hand past the one the program reads.
const BLOCKS_AHEAD = 3;
// A file the program writes is kept in chunks of this size, so that it grows without
// being copied and goes to the page a chunk at a time.
const CHUNK_SIZE = 1 << 20;
const CHUNKS_A_BLOB = 16;
const FIRST_CHUNK = 4096;  // the smallest room a file is given; a small file's chunk doubles
const PROGRESS_EVERY_MS = 100;
const EIO = 29;  // the errno a failed read gives the program
const ENODEV = 43;
const SMALL_FILE = 1 << 16;  // a file the page reads itself (the information file)

let compiledValidator = null;
let compiledReporter = null;

self.onmessage = (event) => {
  const message = event.data;
  if (message.type === "init") {
    compiledValidator = WebAssembly.compile(message.validator);
    compiledReporter = WebAssembly.compile(message.reporter);
  } else if (message.type === "run") {
    run(message).then(
      (result) => self.postMessage(result),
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
// `mustWait`, when given, lets the program's reads wait (see readsThatWait).
function instantiate(factory, compiled, name, terminal, mustWait) {
  const settings = {
    thisProgram: name,
    instantiateWasm(imports, receive) {
      compiled.then((module) => {
        const wait = mustWait ? readsThatWait(module, imports, settings, mustWait) : null;
        return WebAssembly.instantiate(module, wait ? wait.imports : imports)
          .then((instance) => receive(wait ? wait.instance(instance) : instance));
      }).catch((failure) => console.error(String(failure)));
      return {};
    },
    stdin: () => null,
    stdout: (byte) => terminal.output(byte),
    stderr: (byte) => terminal.store(byte),
    print: (text) => console.warn(text),
    printErr: (text) => console.warn(text),
  };
  return factory(settings);
}

// The program's main as a promise, and its file reads as an import that returns a
// promise where `mustWait(stream)` gives one, for bytes not there yet: WebAssembly is
// suspended until it settles, and this worker meanwhile takes the reader's messages.
// Null where the browser cannot suspend WebAssembly, or the module's main and read
// are not named as this expects (the build keeps their names): the program then runs
// as it is, its reads synchronous. Otherwise `module.readsWait` says so.
function readsThatWait(compiled, imports, module, mustWait) {
  if (typeof WebAssembly.Suspending !== "function" || typeof WebAssembly.promising !== "function") return null;
  const wasi = imports.wasi_snapshot_preview1;
  const read = wasi && wasi.fd_read;
  const named = (list, kind, name) => list.some((entry) => entry.kind === kind && entry.name === name);
  if (typeof read !== "function" || !named(WebAssembly.Module.imports(compiled), "function", "fd_read") ||
      !named(WebAssembly.Module.exports(compiled), "function", "main")) return null;
  module.readsWait = true;
  const waiting = new WebAssembly.Suspending(function (fd, iov, count, done) {
    const stream = module.FS.getStream(fd);
    const until = stream ? mustWait(stream) : null;
    return until ? until.then(() => read(fd, iov, count, done)) : read(fd, iov, count, done);
  });
  return {
    imports: Object.assign({}, imports, {wasi_snapshot_preview1: Object.assign({}, wasi, {fd_read: waiting})}),
    instance: (instance) => ({exports: Object.assign({}, instance.exports, {main: WebAssembly.promising(instance.exports.main)})}),
  };
}

// main's exit status, whether main is a promise (its reads wait) or not.
async function callMain(module, args) {
  try {
    return await module.callMain(args);
  } catch (failure) {
    if (failure && failure.name === "ExitStatus") return failure.status;
    throw failure;
  }
}

// ---- The data file, read in blocks.

// The reader worker: it reads the blocks it is asked for, in order from the first it
// is given, each with one synchronous read, and hands each over without a copy. Its
// source is this function's text.
function readerWorker() {
  const reader = new FileReaderSync();
  let file = null, size = 0, next = 0;
  self.onmessage = (event) => {
    const message = event.data;
    if (message.file) {
      file = message.file;
      size = message.blockSize;
      next = message.from;
    }
    for (; next < message.upTo && next * size < file.size; ++next) {
      let bytes = null;
      try {
        bytes = reader.readAsArrayBuffer(file.slice(next * size, Math.min(file.size, (next + 1) * size)));
      } catch (failure) {
        bytes = null;
      }
      self.postMessage({index: next, bytes: bytes}, bytes ? [bytes] : []);
    }
  };
}

// Reads of the data file, served from one block of `size` bytes at a time; the
// program reads it from start to end, and a block is dropped once it has gone past
// it. The first block is read there and then, while the reader worker, when there is
// one and the file has more, starts; it reads the rest (`pending` then gives the
// promise of a block it is still reading, for which a read must wait). A block the
// reader no longer has, and every block without it, is read there and then too.
// `reached` is told how far the reading has got. A File that can no longer be read
// (changed or removed since it was chosen) fails the read, as a disk would.
class DataBlocks {
  constructor(FS, node, file, reached, withReader) {
    this.FS = FS;
    this.node = node;  // the file's node, whose reads these are
    this.file = file;
    this.reached = reached;
    this.size = BLOCK_SIZE;
    this.count = Math.ceil(file.size / this.size);
    this.index = -1;         // the block being read, in `block`
    this.block = null;
    this.arrived = new Map();  // index -> bytes (null when the reader could not read it)
    this.waiting = new Map();  // index -> the resolve of its arrival
    this.asked = 1;            // the reader has been asked for blocks [1, asked)
    this.reader = null;
    if (withReader && file.size > BLOCK_SIZE_AHEAD) this.startReader();
  }
  startReader() {
    const url = URL.createObjectURL(new Blob(["(" + readerWorker.toString() + ")();"], {type: "text/javascript"}));
    try {
      this.reader = new Worker(url);
    } catch (failure) {
      return;  // no worker in a worker here: each block is read when it is reached
    } finally {
      URL.revokeObjectURL(url);
    }
    this.size = BLOCK_SIZE_AHEAD;
    this.count = Math.ceil(this.file.size / this.size);
    this.reader.onmessage = (event) => this.receive(event.data);
    this.reader.onerror = (event) => {
      event.preventDefault();
      this.stopReader();
    };
    this.reader.postMessage({file: this.file, blockSize: this.size, from: 1, upTo: 0});
    this.askAhead(0);
  }
  // Without the reader, a read that waits for it goes on at once and reads its block.
  stopReader() {
    if (this.reader) this.reader.terminate();
    this.reader = null;
    for (const resolve of this.waiting.values()) resolve();
    this.waiting.clear();
  }
  close() {
    this.stopReader();
    for (const block of this.arrived.values()) release(block);
    this.arrived.clear();
    release(this.block);
    this.block = null;
  }
  receive(message) {
    this.arrived.set(message.index, message.bytes ? new Uint8Array(message.bytes) : null);
    const resolve = this.waiting.get(message.index);
    this.waiting.delete(message.index);
    if (resolve) resolve();
  }
  askAhead(index) {
    const upTo = Math.min(this.count, index + 1 + BLOCKS_AHEAD);
    if (this.reader && upTo > this.asked) {
      this.asked = upTo;
      this.reader.postMessage({upTo: upTo});
    }
  }
  // The promise of the block that holds `position`, when the reader is reading it.
  pending(position) {
    const index = Math.floor(position / this.size);
    if (!this.reader || index === 0 || index <= this.index || index >= this.count || this.arrived.has(index)) return null;
    if (index >= this.asked) this.askAhead(index - 1);
    return new Promise((resolve) => this.waiting.set(index, resolve));
  }
  // The stream operation: at most the rest of the block that holds `position`.
  read(buffer, offset, length, position) {
    if (position >= this.file.size || length === 0) return 0;
    const index = Math.floor(position / this.size);
    if (index !== this.index) this.enter(index);
    const from = position - index * this.size;
    const count = Math.min(length, this.block.length - from);
    new Uint8Array(buffer.buffer, buffer.byteOffset + offset, count).set(this.block.subarray(from, from + count));
    this.reached(position + count);
    return count;
  }
  enter(index) {
    const block = this.arrived.get(index) || null;
    for (const [old, bytes] of this.arrived) {
      if (old > index) continue;
      this.arrived.delete(old);
      if (old < index) release(bytes);
    }
    release(this.block);
    this.block = null;
    this.index = -1;
    this.block = block || this.readNow(index);
    this.index = index;
    this.askAhead(index);
  }
  readNow(index) {
    const start = index * this.size;
    try {
      return new Uint8Array(new FileReaderSync().readAsArrayBuffer(this.file.slice(start, Math.min(this.file.size, start + this.size))));
    } catch (failure) {
      throw new this.FS.ErrnoError(EIO);
    }
  }
}

// ---- The files the program writes, kept in chunks.

// Every file in the module's memory is kept as a list of chunks of CHUNK_SIZE bytes,
// the last of which may be smaller (it doubles until it is a whole chunk): a file
// that grows gains chunks and is never copied whole, and the page gets it a chunk at
// a time. The stream and node operations are those every file in memory shares.
function keepFilesInChunks(FS) {
  FS.writeFile("/tmp/.chunks", "");
  const node = FS.lookupPath("/tmp/.chunks").node;
  const streamOps = node.stream_ops;
  const nodeOps = node.node_ops;
  FS.unlink("/tmp/.chunks");
  const setattr = nodeOps.setattr;
  nodeOps.setattr = (file, attr) => {
    if (attr.size !== undefined) {
      resize(file, attr.size);
      attr = Object.assign({}, attr);
      delete attr.size;
    }
    setattr(file, attr);
  };
  streamOps.read = (stream, buffer, offset, length, position) =>
    copyOut(stream.node, new Uint8Array(buffer.buffer, buffer.byteOffset + offset, length), position);
  streamOps.write = (stream, buffer, offset, length, position) => {
    if (length === 0) return 0;
    stream.node.timestamp = Date.now();
    copyIn(stream.node, new Uint8Array(buffer.buffer, buffer.byteOffset + offset, length), position);
    return length;
  };
  streamOps.allocate = (stream, offset, length) => {
    reserve(stream.node, offset + length);
    stream.node.usedBytes = Math.max(stream.node.usedBytes, offset + length);
  };
  streamOps.mmap = () => {
    throw new FS.ErrnoError(ENODEV);
  };
}

function chunksOf(file) {
  if (!file.chunks) {
    file.chunks = file.usedBytes > 0 ? [file.contents.slice(0, file.usedBytes)] : [];
    file.contents = null;
  }
  return file.chunks;
}

// Room in `file` for its first `end` bytes; new room holds zeros.
function reserve(file, end) {
  const chunks = chunksOf(file);
  for (;;) {
    const n = chunks.length;
    const last = chunks[n - 1];
    if (n > 0 && (n - 1) * CHUNK_SIZE + last.length >= end) return;
    if (n > 0 && last.length < CHUNK_SIZE) {
      const grown = new Uint8Array(Math.min(CHUNK_SIZE, Math.max(2 * last.length, end - (n - 1) * CHUNK_SIZE)));
      grown.set(last);
      chunks[n - 1] = grown;
    } else {
      chunks.push(new Uint8Array(Math.min(CHUNK_SIZE, Math.max(FIRST_CHUNK, end - n * CHUNK_SIZE))));
    }
  }
}

function resize(file, size) {
  const chunks = chunksOf(file);
  if (size < file.usedBytes) {
    chunks.length = Math.ceil(size / CHUNK_SIZE);
    if (chunks.length > 0) chunks[chunks.length - 1].fill(0, size - (chunks.length - 1) * CHUNK_SIZE);
  } else {
    reserve(file, size);
  }
  file.usedBytes = size;
}

function copyIn(file, bytes, position) {
  reserve(file, position + bytes.length);
  const chunks = file.chunks;
  for (let done = 0; done < bytes.length;) {
    const at = position + done;
    const chunk = chunks[Math.floor(at / CHUNK_SIZE)];
    const within = at % CHUNK_SIZE;
    const count = Math.min(bytes.length - done, chunk.length - within);
    chunk.set(bytes.subarray(done, done + count), within);
    done += count;
  }
  file.usedBytes = Math.max(file.usedBytes, position + bytes.length);
}

function copyOut(file, into, position) {
  const chunks = chunksOf(file);
  const length = Math.max(0, Math.min(into.length, file.usedBytes - position));
  for (let done = 0; done < length;) {
    const at = position + done;
    const chunk = chunks[Math.floor(at / CHUNK_SIZE)];
    const within = at % CHUNK_SIZE;
    const count = Math.min(length - done, chunk.length - within);
    into.set(chunk.subarray(within, within + count), done);
    done += count;
  }
  return length;
}

// A file's bytes as its chunks, the last cut to the file's end.
function bytesOf(file) {
  const chunks = chunksOf(file).slice(0, Math.ceil(file.usedBytes / CHUNK_SIZE));
  if (chunks.length > 0) {
    const last = chunks.length - 1;
    chunks[last] = chunks[last].subarray(0, file.usedBytes - last * CHUNK_SIZE);
  }
  return chunks;
}

// A file in memory whose bytes are `chunks` (shared, not copied).
function placeFile(FS, path, chunks, size) {
  FS.writeFile(path, new Uint8Array(0));
  const file = FS.lookupPath(path).node;
  file.chunks = chunks.slice();
  file.usedBytes = size;
}

// The files of `dir` that are not among `inputs`, as name, size and chunks.
function outputsOf(FS, dir, inputs) {
  const files = [];
  for (const name of FS.readdir(dir)) {
    if (name === "." || name === ".." || inputs.has(name)) continue;
    const node = FS.lookupPath(dir + "/" + name).node;
    if (!FS.isFile(node.mode)) continue;
    files.push({name: name, size: node.usedBytes, chunks: bytesOf(node)});
  }
  return files;
}

// The file as a Blob, for the page, made a few chunks at a time: their memory is
// given back as soon as the Blob holds their copy, so that the run's outputs are never
// held twice. (Each Blob made costs a few ms whatever its size: hence not one a chunk.)
// A small file's bytes come too, for the page to read.
function handOver(file) {
  const handed = {name: file.name, size: file.size, blob: null};
  if (file.size <= SMALL_FILE) {
    handed.bytes = new Uint8Array(file.size);
    let at = 0;
    for (const chunk of file.chunks) {
      handed.bytes.set(chunk, at);
      at += chunk.length;
    }
  }
  const parts = [];
  for (let first = 0; first < file.chunks.length; first += CHUNKS_A_BLOB) {
    const chunks = file.chunks.slice(first, first + CHUNKS_A_BLOB);
    parts.push(new Blob(chunks));
    for (const chunk of chunks) release(chunk);
  }
  handed.blob = new Blob(parts);
  return handed;
}

// Gives back the memory of bytes that are done with now, rather than at the next
// garbage collection, which may be a few hundred MB later: a buffer handed to a
// message port whose other end is closed is dropped, and its memory with it, at once
// (the browser's own buffers, such as a read's, cannot be freed any other way).
const sink = new MessageChannel();
sink.port2.close();
function release(bytes) {
  if (bytes && bytes.buffer.byteLength > 0) sink.port1.postMessage(null, [bytes.buffer]);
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

async function validate(message) {
  const terminal = new Terminal();
  const data = message.data;
  let blocks = null;
  const mustWait = (stream) => blocks && stream.node === blocks.node ? blocks.pending(stream.position) : null;
  const module = await instantiate(createValidator, compiledValidator, "kavlo-validate", terminal, mustWait);
  const FS = module.FS;
  keepFilesInChunks(FS);
  FS.mkdir("/data");
  FS.mount(FS.filesystems.WORKERFS, {files: [data]}, "/data");
  const dataNode = FS.lookupPath("/data/" + data.name).node;
  blocks = new DataBlocks(FS, dataNode, data, progressPoster(terminal, data.size), module.readsWait === true);
  dataNode.stream_ops = Object.assign({}, dataNode.stream_ops, {
    read: (stream, buffer, offset, length, position) => blocks.read(buffer, offset, length, position),
  });
  FS.mkdir("/run");
  const inputs = new Set([data.name]);
  for (const [name, bytes] of Object.entries(message.kit)) {
    FS.writeFile("/run/" + name, bytes);
    inputs.add(name);
  }
  FS.symlink("/data/" + data.name, "/run/" + data.name);
  FS.chdir("/run");
  const readAhead = blocks.reader !== null;
  const started = performance.now();
  let status;
  try {
    status = await callMain(module, [data.name].concat(message.args));
  } finally {
    blocks.close();
  }
  const seconds = (performance.now() - started) / 1000;
  return {status: status, seconds: seconds, readAhead: readAhead, console: terminal.text(),
          lines: terminal.linesDone, files: outputsOf(FS, "/run", inputs)};
}

// kavlo-report over the run's error file, as `kavlo-report 05046.err --csv rules.csv`
// would be run in the program's directory: beside it the kit's rule texts and valid
// codes, the run's information file (written after the error file, as the run wrote
// them) and the data file, read in place as the program read it, so that the report
// can say what probably went wrong with it.
async function report(errorFile, info, data, kit) {
  const terminal = new Terminal();
  const module = await instantiate(createReporter, compiledReporter, "kavlo-report", terminal, null);
  const FS = module.FS;
  keepFilesInChunks(FS);
  FS.mkdir("/run");
  const inputs = new Set([errorFile.name]);
  for (const name of ["05046.bin", "05046rl.csv", "05046va.csv"]) {
    if (!kit[name]) continue;
    FS.writeFile("/run/" + name, kit[name]);
    inputs.add(name);
  }
  placeFile(FS, "/run/" + errorFile.name, errorFile.chunks, errorFile.size);
  if (info) {
    placeFile(FS, "/run/" + info.name, info.chunks, info.size);
    inputs.add(info.name);
  }
  // The data file read in place again, a block at a time, with no reader ahead: the
  // report reads it once, to the end.
  FS.mkdir("/data");
  FS.mount(FS.filesystems.WORKERFS, {files: [data]}, "/data");
  const dataNode = FS.lookupPath("/data/" + data.name).node;
  const blocks = new DataBlocks(FS, dataNode, data, () => {}, false);
  dataNode.stream_ops = Object.assign({}, dataNode.stream_ops, {
    read: (stream, buffer, offset, length, position) => blocks.read(buffer, offset, length, position),
  });
  FS.symlink("/data/" + data.name, "/run/" + data.name);
  inputs.add(data.name);
  FS.chdir("/run");
  const status = await callMain(module, [errorFile.name, "--csv", "rules.csv"]);
  return {status: status, console: terminal.text(), files: outputsOf(FS, "/run", inputs)};
}

async function run(message) {
  const validation = await validate(message);
  const errorFile = validation.files.find((file) => /\.err$/i.test(file.name) && file.size > 0);
  const info = validation.files.find((file) => /\.INF$/i.test(file.name));
  const made = errorFile ? await report(errorFile, info, message.data, message.kit) : null;
  validation.files = validation.files.map(handOver);
  if (made) made.files = made.files.map(handOver);
  return {type: "done", validation: validation, report: made};
}
