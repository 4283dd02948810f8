// The playground page: an editor, the runs in workers, the console.
"use strict";

const catalog = self.ZARVEX_CATALOG;
const PROGRAM = "program.zvx";
const $ = (id) => document.getElementById(id);
const source = $("source"), highlight = $("highlight"), gutter = $("gutter");
const output = $("output"), statusText = $("status");
const runButton = $("run"), stopButton = $("stop");

// ---- Highlighting ----------------------------------------------------------
// The language's tokens are separated by white space; the classes follow
// the editor files of editors/ (the same word list).
const WORDS = new Set(catalog.words.map((w) => w.toLowerCase()));
const NUMBER = /^[-+]?(?:#[0-9A-F]+|(?:\d+(?:\.\d*)?|\.\d+)(?:[eE][-+]?\d+|(?![eE])))/;
const CHARACTER = /^'(?:[^'\\]|\\[ntr\\"'])'/;

function escapeHtml(text) {
  return text.replace(/[&<>]/g, (c) => ({"&": "&amp;", "<": "&lt;", ">": "&gt;"})[c]);
}

// Splits the program into [class, text] pieces ("" for plain text).
function tokenize(text) {
  const pieces = [];
  let k = 0, depth = 0, after = "";  // after: "def" or "var" just seen
  const push = (cls, end) => { pieces.push([cls, text.slice(k, end)]); k = end; };
  const tokenEnd = (from) => { const m = /\s/.exec(text.slice(from)); return m ? from + m.index : text.length; };
  while (k < text.length) {
    if (/\s/.test(text[k])) {
      const m = /^\s+/.exec(text.slice(k));
      push("", k + m[0].length);
      continue;
    }
    const end = tokenEnd(k), token = text.slice(k, end), lower = token.toLowerCase();
    const lineStart = k === 0 || text[k - 1] === "\n";
    if (depth > 0 || token === "/#") {
      if (token === "/#") depth++;
      else if (token === "#/") depth--;
      push("comment", end);
    } else if (lineStart && lower === "include") {
      push("keyword", end);
      const lineEnd = text.indexOf("\n", k);
      push("path", lineEnd < 0 ? text.length : lineEnd);
    } else if (token[0] === '"') {
      let j = k + 1;
      while (j < text.length && !(text[j] === '"' && (j + 1 === text.length || /\s/.test(text[j + 1])))) {
        j += text[j] === "\\" ? 2 : 1;
      }
      push("string", Math.min(j + 1, text.length));
    } else if (CHARACTER.test(token)) {
      push("string", end);
    } else if (token[0] === "{") {
      push("list", end);
    } else if (after) {
      push(after === "def" ? "defined" : "variable", end);
    } else if (NUMBER.test(token)) {
      push("number", end);
    } else if (lower === "def" || lower === "var") {
      push("keyword", end);
    } else if (WORDS.has(lower)) {
      push("word", end);
    } else {
      push("", end);
    }
    after = depth === 0 && (lower === "def" || lower === "var") && !after ? lower : "";
  }
  return pieces;
}

let marks = new Map();  // line number -> {kind, text}

function renderEditor() {
  const text = source.value;
  highlight.innerHTML = tokenize(text + "\n")
    .map(([cls, t]) => (cls ? `<span class="${cls}">${escapeHtml(t)}</span>` : escapeHtml(t)))
    .join("");
  const lines = text.split("\n").length;
  let rows = "";
  for (let n = 1; n <= lines; n++) {
    const mark = marks.get(n);
    rows += mark ? `<div class="mark ${mark.kind}" title="${escapeHtml(mark.text)}">${n}</div>` : `<div>${n}</div>`;
  }
  gutter.innerHTML = rows;
  syncScroll();
}

function syncScroll() {
  highlight.scrollTop = source.scrollTop;
  highlight.scrollLeft = source.scrollLeft;
  gutter.scrollTop = source.scrollTop;
}

function goToLine(line, column) {
  const lines = source.value.split("\n");
  let offset = 0;
  for (let n = 1; n < line && n <= lines.length; n++) offset += lines[n - 1].length + 1;
  const lineText = lines[line - 1] || "";
  const start = offset + Math.min(Math.max((column || 1) - 1, 0), lineText.length);
  source.focus();
  source.setSelectionRange(start, offset + lineText.length);
  const lineHeight = parseFloat(getComputedStyle(source).lineHeight) || 18;
  source.scrollTop = Math.max(0, (line - 3) * lineHeight);
  syncScroll();
}

// ---- Files -----------------------------------------------------------------
// The files a program finds in its folder: catalog's, the tutorial's, and
// whatever the last run left there.
let files = Object.assign({}, catalog.files);
let currentFile = Object.keys(files)[0];

function renderFiles() {
  const tabs = $("file-tabs");
  tabs.innerHTML = "";
  const label = document.createElement("span");
  label.textContent = "Files: ";
  tabs.appendChild(label);
  for (const name of Object.keys(files).sort()) {
    const tab = document.createElement("button");
    tab.textContent = name;
    tab.className = name === currentFile ? "tab current" : "tab";
    tab.onclick = () => { currentFile = name; renderFiles(); };
    tabs.appendChild(tab);
  }
  const add = document.createElement("button");
  add.textContent = "+";
  add.title = "A new file";
  add.onclick = () => {
    const name = prompt("File name");
    if (name && !name.includes("/")) { files[name] = files[name] || ""; currentFile = name; renderFiles(); }
  };
  tabs.appendChild(add);
  $("file-text").value = currentFile in files ? files[currentFile] : "";
}

$("file-text").addEventListener("input", () => { if (currentFile) files[currentFile] = $("file-text").value; });

// ---- The console -----------------------------------------------------------
// A small terminal: line feed, carriage return and backspace move the
// cursor, the colour codes of the failure report (ESC[93m, ESC[39m) and
// the clearing of the screen are understood. Every character remembers
// its stream, so the page can tell standard output from standard error.
// The line being written is a row of cells; a finished line keeps runs of
// text of one class. The oldest lines go beyond KEEP_LINES.
const KEEP_LINES = 20000;

function runsOf(cells) {
  const runs = [];
  for (const cell of cells) {
    const c = cell || {ch: " ", cls: "s1"};
    const last = runs[runs.length - 1];
    if (last && last.cls === c.cls) last.text += c.ch;
    else runs.push({cls: c.cls, text: c.ch});
  }
  return runs;
}

function runsHtml(runs) {
  return runs.map((r) => `<span class="${r.cls}">${escapeHtml(r.text)}</span>`).join("");
}

const term = {
  lines: [], cells: [], col: 0, colour: "", escape: null, lineEl: null, waiting: false, dropped: 0,
  decoders: {1: new TextDecoder(), 2: new TextDecoder()},
  pending: null,  // finished lines not in the page yet
  clear() {
    output.innerHTML = "";
    this.lines = [];
    this.dropped = 0;
    this.colour = "";
    this.escape = null;
    this.decoders = {1: new TextDecoder(), 2: new TextDecoder()};
    this.newLine();
  },
  newLine() {
    this.cells = [];
    this.col = 0;
    this.lineEl = document.createElement("div");
    this.lineEl.className = "line";
    this.lines.push({el: this.lineEl, runs: null, end: 0});
  },
  write(stream, bytes) {
    const text = this.decoders[stream].decode(bytes, {stream: true});
    this.pending = document.createDocumentFragment();
    for (const ch of text) this.put(stream, ch);
    output.appendChild(this.pending);
    this.pending = null;
    this.trim();
    this.render();
  },
  put(stream, ch) {
    if (this.escape !== null) {
      this.escape += ch;
      if (/[A-Za-z]/.test(ch)) { this.control(this.escape); this.escape = null; }
      return;
    }
    if (ch === "\x1b") { this.escape = ""; return; }
    if (ch === "\n") {
      const line = this.lines[this.lines.length - 1];
      line.end = stream;
      line.runs = runsOf(this.cells);
      line.el.innerHTML = runsHtml(line.runs);
      this.finishLine(line);
      if (!line.el.parentNode) (this.pending || output).appendChild(line.el);
      this.newLine();
    } else if (ch === "\r") {
      this.col = 0;
    } else if (ch === "\b") {
      this.col = Math.max(0, this.col - 1);
    } else {
      this.cells[this.col++] = {ch, cls: "s" + stream + this.colour};
    }
  },
  control(sequence) {
    if (sequence === "[93m") this.colour = " yellow";
    else if (sequence === "[39m" || sequence === "[0m") this.colour = "";
    else if (sequence === "[2J") {
      output.innerHTML = "";
      this.pending = this.pending && document.createDocumentFragment();
      this.lines = [];
      this.newLine();
    }
  },
  trim() {
    const extra = this.lines.length - KEEP_LINES;
    if (extra <= 0) return;
    for (const line of this.lines.splice(0, extra)) line.el.remove();
    this.dropped += extra;
    output.firstChild.dataset.dropped = `${this.dropped} earlier lines are not shown`;
  },
  // The line being written, and the cursor while the program waits for keys.
  render() {
    if (!this.lineEl.parentNode) output.appendChild(this.lineEl);
    this.lineEl.innerHTML = runsHtml(runsOf(this.cells)) + (this.waiting ? '<span class="cursor"> </span>' : "");
    output.scrollTop = output.scrollHeight;
  },
  // A diagnostics line that names a place in the program jumps there.
  finishLine(line) {
    const m = /^(?:zarvex: )?(\S+?):(\d+)(?::(\d+))?: /.exec(line.runs.map((r) => r.text).join(""));
    if (m && m[1] === PROGRAM) {
      line.el.classList.add("place");
      line.el.title = "Show line " + m[2];
      line.el.onclick = () => goToLine(Number(m[2]), Number(m[3] || 1));
    }
  },
  // What one stream wrote (both: 0), as the console would have it.
  text(stream) {
    const pick = (runs) => runs.filter((r) => !stream || r.cls.startsWith("s" + stream)).map((r) => r.text).join("");
    return this.lines.map((line) => pick(line.runs || runsOf(this.cells)) +
      (line.end && (!stream || line.end === stream) ? "\n" : "")).join("");
  },
};

// ---- Runs ------------------------------------------------------------------
const KEY_ROOM = 1 << 16;
let wasmModule = null;
let running = null;       // the worker of the run, while it runs
let keyBuffer = null;     // SharedArrayBuffer: [count, unused, bytes...]
let pendingKeys = [];
// What the page knows of its runs, for a look from outside (the tests):
// bytes holds everything the last run wrote, both streams, in the pieces
// that came.
const page = {runs: 0, lastStatus: null, lastMs: null, firstRunAt: null, readyAt: null, isolated: false, bytes: [],
  written() {
    let text = "";
    for (const chunk of this.bytes) {
      for (let k = 0; k < chunk.length; k += 8192) text += String.fromCharCode(...chunk.subarray(k, k + 8192));
    }
    return text;
  }};
self.playground = page;

function setState(state, text) {
  document.body.dataset.state = state;
  statusText.textContent = text;
  runButton.disabled = !wasmModule;
  stopButton.disabled = state !== "running" && state !== "input";
}

function sendKeys() {
  if (!keyBuffer || pendingKeys.length === 0) return;
  const control = new Int32Array(keyBuffer, 0, 2);
  if (Atomics.load(control, 0) !== 0) return;
  const bytes = pendingKeys.splice(0, KEY_ROOM);
  new Uint8Array(keyBuffer, 8).set(bytes);
  Atomics.store(control, 0, bytes.length);
  Atomics.notify(control, 0);
}

function startWorker(args, handlers) {
  const worker = new Worker("worker.js");
  const runFiles = Object.assign({}, files, {[PROGRAM]: source.value});
  worker.onmessage = (event) => handlers[event.data.type] && handlers[event.data.type](event.data);
  worker.onerror = (event) => handlers.exit({status: "crashed", ms: 0, files: null, error: event.message});
  worker.postMessage({type: "run", module: wasmModule, args, files: runFiles, input: handlers.input || null});
  return worker;
}

function stop(note) {
  if (!running) return;
  running.terminate();
  running = null;
  term.waiting = false;
  term.render();
  setState("stopped", note || "stopped");
}

function run() {
  if (!wasmModule) return;
  stop();
  term.clear();
  page.bytes = [];
  pendingKeys = [];
  keyBuffer = page.isolated ? new SharedArrayBuffer(8 + KEY_ROOM) : null;
  const args = ["--no-wait", PROGRAM, ...$("args").value.split(/\s+/).filter(Boolean)];
  const started = performance.now();
  const worker = startWorker(args, {
    input: keyBuffer,
    out: (m) => {
      page.bytes.push(m.bytes);
      term.write(m.stream, m.bytes);
    },
    wantInput: () => {
      term.waiting = true;
      term.render();
      setState("input", "waiting for input (Ctrl-D ends it)");
      output.focus();
      sendKeys();
    },
    exit: (m) => {
      if (running !== worker) return;
      running = null;
      worker.terminate();
      term.waiting = false;
      term.render();
      page.runs++;
      page.lastStatus = m.status;
      page.lastMs = m.ms;
      if (page.firstRunAt === null) page.firstRunAt = performance.now();
      if (m.files) {
        for (const [name, bytes] of Object.entries(m.files)) {
          if (name !== PROGRAM) files[name] = new TextDecoder().decode(bytes);
        }
        renderFiles();
      }
      const took = Math.round(performance.now() - started);
      setState("done", `finished, status ${m.status} (${took} ms)`);
    },
  });
  running = worker;
  setState("running", "running…");
}

// The keyboard of the console: keys go to the program as a terminal
// sends them (Enter a carriage return, Backspace 127, Ctrl-D 4).
const KEYS = {Enter: [13], Backspace: [127], Tab: [9], Escape: [27],
  ArrowUp: [27, 91, 65], ArrowDown: [27, 91, 66], ArrowRight: [27, 91, 67], ArrowLeft: [27, 91, 68]};

function typeKeys(bytes) {
  if (!running) return;
  pendingKeys.push(...bytes);
  sendKeys();
}

output.addEventListener("keydown", (event) => {
  if (!running) return;
  let bytes = null;
  if (event.ctrlKey && !event.altKey && event.key.length === 1) {
    const key = event.key.toLowerCase();
    if (key === "c") { stop("stopped (Ctrl-C)"); event.preventDefault(); return; }
    if (key === "v") return;  // the paste that follows sends the text
    if (key >= "a" && key <= "z") bytes = [key.charCodeAt(0) - 96];
  } else if (KEYS[event.key]) {
    bytes = KEYS[event.key];
  } else if (event.key.length >= 1 && [...event.key].length === 1 && !event.metaKey && !event.ctrlKey) {
    bytes = Array.from(new TextEncoder().encode(event.key));
  }
  if (bytes) {
    event.preventDefault();
    typeKeys(bytes);
  }
});
output.addEventListener("paste", (event) => {
  const text = event.clipboardData.getData("text").replace(/\r?\n/g, "\r");
  typeKeys(Array.from(new TextEncoder().encode(text)));
  event.preventDefault();
});

// ---- Checks ----------------------------------------------------------------
// The checker runs over the program after every pause in typing; its
// findings become marks in the editor's margin and a list below it.
let checker = null, checkTimer = null;

function check() {
  if (!wasmModule) return;
  if (checker) checker.terminate();
  const lines = [];
  let text = "";
  const decoder = new TextDecoder();
  const worker = startWorker(["--check", PROGRAM], {
    out: (m) => { text += decoder.decode(m.bytes, {stream: true}); },
    exit: () => {
      worker.terminate();
      if (checker !== worker) return;
      checker = null;
      marks = new Map();
      for (const line of text.split("\n")) {
        const m = /^(\S+?):(\d+):(\d+): (error|warning): (.*)$/.exec(line);
        if (!m || m[1] !== PROGRAM) continue;
        lines.push({line: Number(m[2]), column: Number(m[3]), kind: m[4], text: m[5]});
        const old = marks.get(Number(m[2]));
        if (!old || (old.kind === "warning" && m[4] === "error")) marks.set(Number(m[2]), {kind: m[4], text: m[5]});
      }
      const list = $("checks");
      list.innerHTML = "";
      for (const f of lines) {
        const item = document.createElement("li");
        item.className = f.kind;
        item.textContent = `${f.line}:${f.column}: ${f.kind}: ${f.text}`;
        item.onclick = () => goToLine(f.line, f.column);
        list.appendChild(item);
      }
      renderEditor();
    },
  });
  checker = worker;
}

// The browser compiles the interpreter's hot code well only once it has
// run for a while; a short program in a worker of its own at start-up
// does that, so that the first run of a program is as fast as the next.
const WARM_UP = "def f dup 1 > if dup 1 - f swap 2 - f + endif enddef 20 f drop " +
  "0 var s 30000 for s + var s endfor {} 200 for chain endfor sort drop";

function warmUp() {
  const worker = startWorker(["-e", WARM_UP], {exit: () => worker.terminate()});
}

function scheduleCheck() {
  clearTimeout(checkTimer);
  checkTimer = setTimeout(check, 400);
}

// ---- Programs to pick, share links -------------------------------------------
function encodeProgram(text) {
  const bytes = new TextEncoder().encode(text);
  let binary = "";
  for (const b of bytes) binary += String.fromCharCode(b);
  return btoa(binary).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}

function decodeProgram(code) {
  const binary = atob(code.replace(/-/g, "+").replace(/_/g, "/"));
  return new TextDecoder().decode(Uint8Array.from(binary, (c) => c.charCodeAt(0)));
}

function setProgram(text, args) {
  source.value = text;
  $("args").value = args || "";
  marks = new Map();
  $("checks").innerHTML = "";
  renderEditor();
  scheduleCheck();
}

function fromLink() {
  const fields = new URLSearchParams(location.hash.slice(1));
  if (!fields.has("program")) return false;
  try {
    setProgram(decodeProgram(fields.get("program")), fields.get("args") || "");
  } catch (e) {
    return false;
  }
  return true;
}

$("share").onclick = () => {
  const fields = new URLSearchParams({program: encodeProgram(source.value)});
  if ($("args").value.trim()) fields.set("args", $("args").value.trim());
  history.replaceState(null, "", "#" + fields.toString());
  const link = $("share-link");
  link.hidden = false;
  link.value = location.href;
  link.select();
  if (navigator.clipboard) navigator.clipboard.writeText(location.href).catch(() => {});
};
addEventListener("hashchange", fromLink);

function fillExamples() {
  const select = $("examples");
  const group = (label, programs, make) => {
    const g = document.createElement("optgroup");
    g.label = label;
    programs.forEach((p, k) => {
      const option = document.createElement("option");
      option.value = make(k);
      option.textContent = p.name;
      g.appendChild(option);
    });
    select.appendChild(g);
  };
  group("examples/", catalog.examples, (k) => "example:" + k);
  group("Tutorial", catalog.tutorial, (k) => "tutorial:" + k);
  select.onchange = () => {
    const [kind, k] = select.value.split(":");
    if (kind === "example") {
      const p = catalog.examples[Number(k)];
      setProgram(p.code, "");
    } else if (kind === "tutorial") {
      const p = catalog.tutorial[Number(k)];
      Object.assign(files, p.files);
      renderFiles();
      setProgram(p.code, p.args);
    }
    select.value = "";
  };
}

// ---- Start -----------------------------------------------------------------
// The keyboard needs cross-origin isolation. A server that does not send
// its headers gets them from the page's service worker: it is put in
// place once and the page loads again under it.
async function isolate() {
  if (self.crossOriginIsolated) {
    sessionStorage.removeItem("zarvex-isolating");
    return true;
  }
  if (!("serviceWorker" in navigator) || !self.isSecureContext || sessionStorage.getItem("zarvex-isolating")) {
    return false;
  }
  try {
    await navigator.serviceWorker.register("sw.js");
    await navigator.serviceWorker.ready;
  } catch (e) {
    return false;
  }
  sessionStorage.setItem("zarvex-isolating", "1");
  location.reload();
  return new Promise(() => {});  // the page goes away
}

async function start() {
  source.addEventListener("input", () => { renderEditor(); scheduleCheck(); });
  source.addEventListener("scroll", syncScroll);
  source.addEventListener("keydown", (event) => {
    if (event.key === "Enter" && (event.ctrlKey || event.metaKey)) { event.preventDefault(); run(); }
    if (event.key === "Tab" && !event.ctrlKey) {
      event.preventDefault();
      source.setRangeText("  ", source.selectionStart, source.selectionEnd, "end");
      renderEditor();
    }
  });
  runButton.onclick = run;
  stopButton.onclick = () => stop();
  fillExamples();
  renderFiles();
  if (!fromLink()) setProgram(catalog.examples.find((p) => p.name === "tour.zvx").code, "");
  term.clear();
  page.isolated = await isolate();
  try {
    const response = fetch("zarvex.wasm");
    wasmModule = WebAssembly.compileStreaming
      ? await WebAssembly.compileStreaming(response).catch(async () => WebAssembly.compile(await (await fetch("zarvex.wasm")).arrayBuffer()))
      : await WebAssembly.compile(await (await response).arrayBuffer());
  } catch (e) {
    setState("broken", "cannot load zarvex.wasm: " + e);
    return;
  }
  page.readyAt = performance.now();
  warmUp();
  setState("ready", page.isolated ? "ready (Ctrl-Enter runs)"
    : "ready; no keyboard here (the page is not cross-origin isolated): programs see the end of input");
  scheduleCheck();
}

start();
