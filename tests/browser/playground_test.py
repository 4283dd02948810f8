#!/usr/bin/env python3
"""The playground page in a real browser.

usage: playground_test.py SOURCE_DIR BUILD_DIR ZARVEX [--measure]

Builds the playground (make playground, into BUILD_DIR/playground),
serves the folder from a static file server on 127.0.0.1 (one that sends
no special headers, as most do), starts Chromium headless on it and
drives the page through the DevTools protocol over a pipe. It checks the
output of a run, a failure's report and its diagnostics line, keyboard
input and its end, Stop on an endless loop, a share link, the checker's
marks, and that a table of programs prints byte for byte what the native
interpreter ZARVEX prints. A screenshot is kept as
BUILD_DIR/playground-screenshot.png.

With --measure it prints the time from a cold start to the end of the
first run, and the time of two benchmarks in the page against the native
interpreter.

Skips (status 77) when emcc, node or Chromium is missing.
"""
import base64
import functools
import http.server
import json
import os
import pty
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import tty

SKIP = 77
failures = []


def check(ok, what, detail=""):
    if not ok:
        failures.append(what)
        print("FAIL " + what + (("\n    " + detail) if detail else ""))


def find_chromium():
    for name in (os.environ.get("CHROMIUM"), "chromium", "chromium-browser", "google-chrome"):
        if name and shutil.which(name):
            return shutil.which(name)
    return None


class Browser:
    """Chromium with the DevTools protocol on a pipe (descriptors 3 and 4)."""

    def __init__(self, chromium, profile):
        to_child_r, self.to_child = os.pipe()
        self.from_child, from_child_w = os.pipe()

        def wire():
            os.dup2(to_child_r, 3)
            os.dup2(from_child_w, 4)

        flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--remote-debugging-pipe", "--user-data-dir=" + profile, "--window-size=1280,800"]
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            flags.append("--no-sandbox")  # Chromium refuses to start as root without it
        self.log = open(os.path.join(profile, "chromium.log"), "wb")
        # Its crash database and temporary files go into the profile too, which
        # is removed afterwards.
        env = dict(os.environ, HOME=profile, XDG_CONFIG_HOME=profile, XDG_CACHE_HOME=profile, TMPDIR=profile)
        self.process = subprocess.Popen([chromium] + flags + ["about:blank"], stdin=subprocess.DEVNULL,
                                        stdout=self.log, stderr=self.log, preexec_fn=wire, pass_fds=(3, 4),
                                        env=env)
        os.close(to_child_r)
        os.close(from_child_w)
        self.next_id = 0
        self.replies = {}
        self.lock = threading.Condition()
        threading.Thread(target=self.read_replies, daemon=True).start()
        target = self.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        self.session = self.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        self.call("Page.enable", session=True)

    def read_replies(self):
        pending = b""
        while True:
            chunk = os.read(self.from_child, 1 << 16)
            if not chunk:
                break
            pending += chunk
            while b"\0" in pending:
                message, pending = pending.split(b"\0", 1)
                reply = json.loads(message)
                if "id" in reply:
                    with self.lock:
                        self.replies[reply["id"]] = reply
                        self.lock.notify_all()

    def call(self, method, params=None, session=False, timeout=30):
        with self.lock:
            self.next_id += 1
            ident = self.next_id
        message = {"id": ident, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = self.session
        os.write(self.to_child, json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + timeout
        with self.lock:
            while ident not in self.replies:
                left = deadline - time.monotonic()
                if left <= 0:
                    raise TimeoutError(method)
                self.lock.wait(left)
            reply = self.replies.pop(ident)
        if "error" in reply:
            raise RuntimeError(f"{method}: {reply['error']}")
        return reply.get("result", {})

    def js(self, expression):
        result = self.call("Runtime.evaluate", {"expression": expression, "awaitPromise": True,
                                                "returnByValue": True}, session=True)
        if "exceptionDetails" in result:
            raise RuntimeError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def wait(self, expression, timeout=20):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                value = self.js(expression)
            except RuntimeError:
                value = None  # the page is loading again
            if value:
                return value
            time.sleep(0.02)
        return None

    def navigate(self, url):
        self.call("Page.navigate", {"url": url}, session=True)

    def key(self, key, text=None, code=None, modifiers=0):
        params = {"type": "keyDown", "key": key, "modifiers": modifiers}
        if text is not None:
            params["text"] = text
        if code is not None:
            params["windowsVirtualKeyCode"] = code
        self.call("Input.dispatchKeyEvent", params, session=True)
        self.call("Input.dispatchKeyEvent", {"type": "keyUp", "key": key, "modifiers": modifiers}, session=True)

    def type(self, text):
        for ch in text:
            if ch == "\n":
                self.key("Enter", "\r", 13)
            else:
                self.key(ch, ch)

    def screenshot(self, path):
        data = self.call("Page.captureScreenshot", {"format": "png"}, session=True)["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def close(self):
        try:
            self.call("Browser.close", timeout=5)
        except (TimeoutError, RuntimeError, OSError):
            pass
        try:
            self.process.wait(5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.log.close()


class Server:
    """A plain static file server on the loopback address."""

    def __init__(self, folder, without=()):
        class Quiet(http.server.SimpleHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                if self.path.lstrip("/") in without:
                    self.send_error(404)
                else:
                    super().do_GET()

        self.folder = folder
        handler = functools.partial(Quiet, directory=folder)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()
        self.url = f"http://127.0.0.1:{self.httpd.server_address[1]}/"

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


# ---- The page ----------------------------------------------------------------

def load(browser, url, isolated=True):
    browser.navigate(url)
    return browser.wait("document.body && document.body.dataset.state === 'ready' && "
                        f"self.playground.isolated === {json.dumps(isolated)}", 60)


def run_program(browser, code, args="", timeout=30):
    """Puts code in the editor, runs it and waits for its end; returns the
    page's record of the run."""
    browser.js(f"document.getElementById('source').value = {json.dumps(code)};"
               f"document.getElementById('args').value = {json.dumps(args)};"
               "document.getElementById('source').dispatchEvent(new Event('input'));"
               "self.runsBefore = self.playground.runs; document.getElementById('run').click(); true")
    browser.wait("self.playground.runs > self.runsBefore || document.body.dataset.state === 'input'", timeout)
    return page_state(browser)


def page_state(browser):
    return browser.js("({state: document.body.dataset.state, status: self.playground.lastStatus, "
                      "ms: self.playground.lastMs, out: term.text(1), err: term.text(2), all: term.text(0)})")


def program_folder(folder, code, files):
    for name, text in files.items():
        with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
            f.write(text)
    with open(os.path.join(folder, "program.zvx"), "w", encoding="utf-8") as f:
        f.write(code)


def console_env():
    env = {k: v for k, v in os.environ.items() if not k.startswith("ZARVEX_")}
    env["TERM"] = "xterm"
    return env


def native_console(zarvex, code, files):
    """What the native interpreter writes to a console (a terminal in raw
    mode, both streams on it), and its status."""
    with tempfile.TemporaryDirectory() as folder:
        program_folder(folder, code, files)
        master, slave = pty.openpty()
        tty.setraw(slave)
        child = subprocess.Popen([zarvex, "--no-wait", "program.zvx"], cwd=folder, stdin=slave, stdout=slave,
                                 stderr=slave, env=console_env())
        os.close(slave)
        written = b""
        while True:
            try:
                chunk = os.read(master, 1 << 16)
            except OSError:  # EIO: the last holder of the terminal is gone
                break
            if not chunk:
                break
            written += chunk
        os.close(master)
        return written, child.wait(60)


def native_seconds(zarvex, code, options=()):
    with tempfile.TemporaryDirectory() as folder:
        program_folder(folder, code, {})
        start = time.monotonic()
        subprocess.run([zarvex, "--no-wait", *options, "program.zvx"], cwd=folder, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
        return time.monotonic() - start


# Programs whose standard output and status must be the native ones.
TABLE = [
    ("hello", '"Hello, world!" print nl'),
    ("numbers", "7 2 / print nl 2 0.5 power print nl -7 3 mod print nl 1e300 1e300 * print nl "
                "0.1 0.2 + print nl 1073741823 1 + print nl {1,2.5,\"x\"} print nl 2 sqrt print nl 1 0 / print nl"),
    ("strings", '"to be or not" split print nl "Zarvex" upper print nl "abc" reverse print nl '
                "'a' print nl \"a,b,,c\" ',' split len print nl"),
    ("words and loops", "def sq dup * enddef 10 for sq print \" \" print endfor nl "
                        "0 var s 1 var k k 100 <= while s k + var s k 1 + var k k 100 <= endwhile s print nl"),
    ("lists", "{5,3,9,1} sort print nl {1,{2,{3}}} flatten print nl 3 7 repeat print nl {} 1 chain 2 chain print nl"),
    ("files", '"out.txt" "w" fopen var f "line one\\n" f fputs "line two\\n" f fputs f fclose '
              '"out.txt" "r" fopen var g g fgets print g fgets print g fgets print nl g fclose '
              '"numbers.txt" "r" fopen var h h fgets print h fclose'),
    ("a failure", '1 2 + print nl "a" 3 +'),
    ("quit", '"bye" print nl 3 quit'),
    ("a pause", "msec 0.05 sleep msec swap - 0.049 > print nl"),
    ("an unknown word", '"before" print nl frobnicate "after" print nl'),
    ("pstack", '1 "two" {3,4} 4.5 pstack'),
]


def check_manual_links(folder):
    """Every link of the manual's pages leads to a file of the folder."""
    manual = os.path.join(folder, "manual")
    for name in sorted(os.listdir(manual)):
        with open(os.path.join(manual, name), encoding="utf-8") as f:
            page = f.read()
        for target in re.findall(r'href="([^"#]+)', page):
            if not target.startswith("http"):
                check(os.path.exists(os.path.join(manual, target)), f"manual: {name} links to {target}, which is missing")


def run_checks(browser, server, zarvex, source):
    check_manual_links(server.folder)
    check(load(browser, server.url), "the page loads, is cross-origin isolated and gets ready",
          browser.js("document.getElementById('status').textContent"))
    files = browser.js("self.ZARVEX_CATALOG.files")

    # The word list of the highlighting is the interpreter's.
    words = subprocess.run([zarvex, "--words"], capture_output=True, text=True).stdout.split()
    check(browser.js("self.ZARVEX_CATALOG.words") == words, "the highlighted words are those of zarvex --words")

    # Output, the exit prompt, the status.
    r = run_program(browser, '"Hello, world!" print nl')
    check(r["state"] == "done" and r["status"] == 0 and r["out"].startswith("Hello, world!\n")
          and "=== Press any key to exit ===" in r["out"], "hello: its output, the exit prompt, status 0", str(r))
    check(browser.js("document.querySelector('#highlight .word') !== null"), "the editor highlights predefined words")

    # A failure: the report (its mark in yellow), the diagnostics line that jumps to the place.
    r = run_program(browser, '1 2 +\n"a" 3 +\n')
    check(r["status"] == 14 and "*** Error detected ***" in r["err"] and "[3, \"a\", 3]" in r["err"],
          "a failure: status 14 and its report", str(r))
    check(browser.js("[...document.querySelectorAll('#output .yellow')].map(e => e.textContent).join('')") == "+",
          "a failure: the failing word in the report's colour")
    place = browser.js("(() => { const l = document.querySelector('#output .place'); return l && l.textContent; })()")
    check(bool(place) and place.startswith("zarvex: program.zvx:2:7: "), "a failure: its diagnostics line", str(place))
    if place:
        browser.js("document.querySelector('#output .place').click()")
        selected = browser.js("(() => { const s = document.getElementById('source'); "
                              "return s.value.slice(0, s.selectionStart); })()")
        check(selected == '1 2 +\n"a" 3 ', "a failure: its diagnostics line jumps to the place", repr(selected))

    # Input from the keyboard, echoed as on a terminal; Ctrl-D ends it.
    run_program(browser, '"First number? " input tonum var a nl "Second number? " input tonum var b nl '
                         "a b + print nl")
    check(browser.wait("document.body.dataset.state === 'input'"), "input: the program waits for the keyboard")
    browser.type("12\n")
    browser.wait("term.text(1).includes('Second number? ')")
    browser.type("30\n")
    check(browser.wait("document.body.dataset.state === 'done'"), "input: the run ends after the second line")
    r = page_state(browser)
    check(r["out"].startswith("First number? 12\nSecond number? 30\n42\n"), "input: the answers and the sum", repr(r["out"]))
    run_program(browser, '0 fgets print nl 0 fgets -1 == if "the end" print nl endif')
    browser.wait("document.body.dataset.state === 'input'")
    browser.type("ab")
    browser.key("Backspace", code=8)
    browser.type("c\n")
    browser.wait("term.text(1).includes('ac')")
    browser.key("d", modifiers=2)  # Ctrl-D
    check(browser.wait("document.body.dataset.state === 'done'"), "input: Ctrl-D ends the input")
    r = page_state(browser)
    check(r["out"].startswith("acac\n\nthe end\n"), "input: backspace erases, Ctrl-D is the end of the input",
          repr(r["out"]))

    # Stop ends an endless loop at once, and the next run goes.
    run_program(browser, "1 while 1 endwhile", timeout=0.3)
    check(browser.js("document.body.dataset.state") == "running", "stop: the endless loop runs")
    # Timed inside the page, so that a slow connection to the browser does
    # not count.
    took = browser.js("""new Promise((done) => {
        const start = performance.now();
        document.getElementById('stop').click();
        const look = () => document.body.dataset.state === 'stopped' ? done(performance.now() - start)
                                                                      : setTimeout(look, 5);
        look();
        setTimeout(() => done(null), 5000);
    })""")
    check(took is not None and took < 1000, f"stop: ends 1 while 1 endwhile within a second (took {took} ms)")
    r = run_program(browser, '"again" print nl')
    check(r["out"].startswith("again\n"), "stop: the next run goes", str(r))

    # A long output: the page keeps up, and keeps its last lines.
    r = run_program(browser, "30000 for print nl endfor", timeout=60)
    check(r["state"] == "done" and r["out"].endswith("29999\n30000\n\n=== Press any key to exit ===\n")
          and "1\n2\n" not in r["out"], "long output: the last lines are kept", r["out"][-60:])
    check(browser.js("document.querySelector('#output .line').dataset.dropped") == "10003 earlier lines are not shown",
          "long output: the page says how many lines it dropped")

    # cmd has no command interpreter here: -1.
    r = run_program(browser, '"echo hi" cmd print nl')
    check(r["out"].startswith("-1\n"), "cmd cannot start a command in the browser: -1", repr(r["out"]))

    # The checker's findings as marks in the margin.
    browser.js("document.getElementById('source').value = '1 2 +\\nfoo dup\\n';"
               "document.getElementById('source').dispatchEvent(new Event('input')); true")
    mark = browser.wait("(() => { const m = document.querySelector('#gutter .mark.error'); "
                        "return m && [m.textContent, m.title]; })()")
    check(bool(mark) and mark[0] == "2" and "unknown word 'foo'" in mark[1], "check: a mark on line 2", str(mark))

    # A share link brings the program back.
    program = '/# shared #/ "ünïcode & more" print nl 2 3 + print nl'
    browser.js(f"document.getElementById('source').value = {json.dumps(program)};"
               "document.getElementById('share').click(); true")
    link = browser.js("location.href")
    browser.navigate("about:blank")
    browser.wait("location.href === 'about:blank'")
    load(browser, link)
    check(browser.js("document.getElementById('source').value") == program, "share: the link restores the program",
          link)

    # The table: byte for byte what the native interpreter writes to a
    # console, and its status.
    for name, code in TABLE:
        want, status = native_console(zarvex, code, files)
        r = run_program(browser, code)
        got = browser.js("self.playground.written()").encode("latin-1")
        check(got == want and r["status"] == status, f"table: {name}",
              f"page {r['status']} {got!r}\n    native {status} {want!r}")

    # An example program and a tutorial program from the pickers.
    for kind, which in (("example", "tour.zvx"), ("tutorial", "Keeping a list 1")):
        key = "examples" if kind == "example" else "tutorial"
        index = browser.js(f"self.ZARVEX_CATALOG.{key}.findIndex(p => p.name === {json.dumps(which)})")
        browser.js(f"(() => {{ const s = document.getElementById('examples'); s.value = '{kind}:{index}';"
                   "s.dispatchEvent(new Event('change')); })()")
        code = browser.js("document.getElementById('source').value")
        want, status = native_console(zarvex, code, files)
        browser.js("self.runsBefore = self.playground.runs; document.getElementById('run').click(); true")
        browser.wait("self.playground.runs > self.runsBefore")
        r = page_state(browser)
        got = browser.js("self.playground.written()").encode("latin-1")
        check(got == want and r["status"] == status, f"picked {kind}: {which}", f"{got!r}\n    {want!r}")

    # Without its service worker (a server that has no sw.js) the page is
    # not isolated: it says so, and a program finds the end of its input.
    bare = Server(server.folder, without=("sw.js",))
    try:
        check(load(browser, bare.url, isolated=False), "not isolated: the page gets ready")
        check("no keyboard" in browser.js("document.getElementById('status').textContent"),
              "not isolated: the page says the keyboard is missing")
        r = run_program(browser, '0 fgets print nl "on" print nl')
        check(r["out"].startswith("-1\non\n"), "not isolated: the input is at its end", repr(r["out"]))
    finally:
        bare.close()

    load(browser, server.url)
    run_program(browser, open(os.path.join(source, "examples", "tour.zvx"), encoding="utf-8").read())
    browser.js("document.getElementById('source').value += '\\nfoo\\n';"
               "document.getElementById('source').dispatchEvent(new Event('input')); true")
    browser.wait("document.querySelector('#gutter .mark.error')")


def measure(chromium, server, zarvex, source, profile_root):
    """Cold start to the end of the first run, and benchmarks in the page."""
    profile = tempfile.mkdtemp(dir=profile_root)
    browser = Browser(chromium, profile)
    try:
        start = time.monotonic()
        load(browser, server.url + "#program=" + base64.urlsafe_b64encode(b'"hi" print nl').decode().rstrip("="))
        ready = time.monotonic() - start
        browser.js("self.runsBefore = self.playground.runs; document.getElementById('run').click(); true")
        browser.wait("self.playground.runs > self.runsBefore")
        first = time.monotonic() - start
        print(f"cold load: ready after {ready * 1000:.0f} ms, first run done after {first * 1000:.0f} ms")
        start = time.monotonic()
        browser.navigate(server.url)
        browser.wait("document.body.dataset.state === 'ready'")
        print(f"warm load (service worker in place): ready after {(time.monotonic() - start) * 1000:.0f} ms")
        rounds = []
        for _ in range(5):
            start = time.monotonic()
            run_program(browser, '"hi" print nl')
            rounds.append(time.monotonic() - start)
        print(f"a short run from the click to its end: {min(rounds) * 1000:.0f} ms (best of 5)")
        for name in ("fib", "whilevars", "forloop", "sieve_var"):
            code = open(os.path.join(source, "bench", name + ".zvx"), encoding="utf-8").read()
            # The native binary as it runs by default, and its interpreter alone
            # (--no-native: no machine code for loops), which is what the page runs.
            page_ms, native_times, interpreter_times = [], [], []
            for _ in range(7):  # in turns, so that a change in the machine's load meets all three
                page_ms.append(run_program(browser, code, timeout=300)["ms"])
                native_times.append(native_seconds(zarvex, code))
                interpreter_times.append(native_seconds(zarvex, code, ["--no-native"]))
            native_s, interpreter_s, page_s = min(native_times), min(interpreter_times), min(page_ms) / 1000
            print(f"{name}: page {page_s * 1000:.0f} ms (first run {page_ms[0]:.0f} ms), native {native_s * 1000:.0f} ms, "
                  f"native interpreter {interpreter_s * 1000:.0f} ms; page/native {page_s / native_s:.2f}, "
                  f"page/native interpreter {page_s / interpreter_s:.2f} (first run {page_ms[0] / 1000 / interpreter_s:.2f})")
    finally:
        browser.close()


def main():
    source, build, zarvex = (os.path.abspath(a) for a in sys.argv[1:4])
    missing = [tool for tool in ("emcc", "node") if not shutil.which(tool)]
    chromium = find_chromium()
    if not chromium:
        missing.append("chromium")
    if missing:
        print(f"SKIPPED: the playground test needs {', '.join(missing)} "
              "(apt-get install emscripten chromium nodejs)")
        return SKIP
    made = subprocess.run(["make", "-C", source, "playground", "BUILD=" + build, "JOBS=2"],
                          capture_output=True, text=True)
    if made.returncode != 0:
        print(made.stdout[-3000:] + made.stderr[-3000:])
        print("FAIL make playground")
        return 1
    server = Server(os.path.join(build, "playground"))
    profiles = tempfile.mkdtemp(prefix="zarvex-chromium-")
    try:
        if "--measure" in sys.argv:
            measure(chromium, server, zarvex, source, profiles)
            return 0
        browser = Browser(chromium, tempfile.mkdtemp(dir=profiles))
        try:
            run_checks(browser, server, zarvex, source)
            browser.screenshot(os.path.join(build, "playground-screenshot.png"))
        finally:
            browser.close()
    finally:
        server.close()
        shutil.rmtree(profiles, ignore_errors=True)
    print(f"playground: {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
