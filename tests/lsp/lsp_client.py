"""A small client of the language server for the tests: starts
`zarvex --lsp`, frames messages, and collects what the server sends on a
thread, so that every wait has a time limit."""
import json
import queue
import subprocess
import threading
import time


def server_built(binary):
    """Whether the binary has the language server; when it has none, says so and what to install."""
    r = subprocess.run([binary, "--lsp"], stdin=subprocess.DEVNULL, capture_output=True, text=True)
    if "no language server" in r.stderr:
        print("skipped: this build has no language server (install nlohmann-json3-dev and build again)")
        return False
    return True


def frame(obj):
    body = json.dumps(obj).encode()
    return b"Content-Length: %d\r\n\r\n" % len(body) + body


class Client:
    def __init__(self, binary, cwd=None):
        self.proc = subprocess.Popen([binary, "--lsp"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, cwd=cwd)
        self.inbox = queue.Queue()
        self.notes = []  # notifications seen while waiting for replies
        self.next_id = 0
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        out = self.proc.stdout
        while True:
            header = b""
            while not header.endswith(b"\r\n\r\n"):
                c = out.read(1)
                if not c:
                    self.inbox.put(None)
                    return
                header += c
            length = None
            for line in header.decode().split("\r\n"):
                if line.lower().startswith("content-length:"):
                    length = int(line.split(":", 1)[1])
            self.inbox.put(json.loads(out.read(length)))

    def raw(self, data):
        self.proc.stdin.write(data)
        self.proc.stdin.flush()

    def notify(self, method, params):
        self.raw(frame({"jsonrpc": "2.0", "method": method, "params": params}))

    def send_request(self, method, params):
        self.next_id += 1
        self.raw(frame({"jsonrpc": "2.0", "id": self.next_id, "method": method, "params": params}))
        return self.next_id

    def take(self, want, timeout=10):
        """The first message (notes seen first) for which want(message) holds."""
        for k, m in enumerate(self.notes):
            if want(m):
                return self.notes.pop(k)
        end = time.monotonic() + timeout
        while True:
            left = end - time.monotonic()
            if left <= 0:
                raise TimeoutError("no such message from the server")
            m = self.inbox.get(timeout=left)
            if m is None:
                raise EOFError("the server closed its output")
            if want(m):
                return m
            self.notes.append(m)

    def reply(self, id, timeout=10):
        return self.take(lambda m: m.get("id") == id and "method" not in m, timeout)

    def request(self, method, params, timeout=10):
        return self.reply(self.send_request(method, params), timeout)

    def diagnostics(self, uri, version=None, timeout=10):
        """The next diagnostics published for uri (for that version of the document, when given)."""
        m = self.take(lambda m: m.get("method") == "textDocument/publishDiagnostics" and m["params"]["uri"] == uri
                      and (version is None or m["params"].get("version") == version), timeout)
        return m["params"]["diagnostics"]

    def initialize(self, root, capabilities=None):
        r = self.request("initialize", {"processId": None, "rootUri": "file://" + root,
                                        "capabilities": capabilities or {}})
        self.notify("initialized", {})
        return r

    def open(self, uri, text, version=1):
        self.notify("textDocument/didOpen",
                    {"textDocument": {"uri": uri, "languageId": "zarvex", "version": version, "text": text}})

    def close(self, timeout=10):
        try:
            self.proc.stdin.close()
        except BrokenPipeError:
            pass
        try:
            return self.proc.wait(timeout)
        finally:
            if self.proc.poll() is None:
                self.proc.kill()
                self.proc.wait()
            self.proc.stdout.close()
            self.proc.stderr.close()
