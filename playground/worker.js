// Runs one program: the page makes a worker for every run (and for every
// check), so that Stop can end a run at once by ending its worker.
//
// Messages from the page:
//   {type: "run", module, args, files, input, noWait}
//     module  the compiled WebAssembly.Module of zarvex.wasm
//     args    the command line after "zarvex"
//     files   {name: text} put in the working folder first
//     input   a SharedArrayBuffer for the keyboard, or null (no keyboard:
//             the input is at its end at once)
// Messages to the page:
//   {type: "out", stream, bytes}   output of standard output (1) or error (2)
//   {type: "wantInput"}            the program waits for a key
//   {type: "exit", status, ms, files}  the end: its status, the milliseconds
//                                  main ran, and the files left in the folder
//
// The keyboard buffer: an Int32Array of two cells, then bytes. Cell 0 is
// the number of bytes the page put there (0: empty); the worker takes
// them all, sets it back to 0 and tells the page by Atomics.notify.
importScripts("zarvex.js");

const WORK = "/work";
let control = null, keys = null;
let typed = [];  // taken from the buffer, not yet read by the program

function readKeys(max) {
  if (!control) return null;
  if (typed.length === 0) {
    self.postMessage({type: "wantInput"});
    Atomics.wait(control, 0, 0);
    const n = Atomics.load(control, 0);
    typed = Array.from(keys.subarray(0, n));
    Atomics.store(control, 0, 0);
    Atomics.notify(control, 0);
  }
  return Uint8Array.from(typed.splice(0, Math.min(max, typed.length)));
}

function filesLeft(fs) {
  const files = {};
  for (const name of fs.readdir(WORK)) {
    const path = WORK + "/" + name;
    if (name !== "." && name !== ".." && fs.isFile(fs.stat(path).mode)) {
      files[name] = fs.readFile(path, {encoding: "binary"});
    }
  }
  return files;
}

self.onmessage = async (event) => {
  const job = event.data;
  if (job.type !== "run") return;
  if (job.input) {
    control = new Int32Array(job.input, 0, 2);
    keys = new Uint8Array(job.input, 8);
  }
  let started = 0, fs = null, ended = false;
  const finish = (status) => {
    if (ended) return;
    ended = true;
    const ms = performance.now() - started;
    let files = {};
    try { files = filesLeft(fs); } catch (e) { /* the folder went with a crash */ }
    self.postMessage({type: "exit", status, ms, files});
  };
  const text = (stream) => (line) =>
    self.postMessage({type: "out", stream, bytes: new TextEncoder().encode(line + "\n")});
  const zarvex = await createZarvex({
    instantiateWasm(imports, done) {
      WebAssembly.instantiate(job.module, imports).then((instance) => done(instance, job.module));
      return {};
    },
    zarvexOutput(stream, bytes) { self.postMessage({type: "out", stream, bytes}, [bytes.buffer]); },
    zarvexInput: readKeys,
    print: text(1),
    printErr: text(2),
    onExit: finish,
    onAbort: () => finish("crashed"),
  });
  fs = zarvex.FS;
  fs.mkdir(WORK);
  fs.chdir(WORK);
  for (const [name, content] of Object.entries(job.files || {})) fs.writeFile(name, content);
  started = performance.now();
  try {
    const status = zarvex.callMain(job.args);
    finish(status);
  } catch (e) {
    if (!ended) finish(typeof e === "number" ? e : "crashed");
  }
};
