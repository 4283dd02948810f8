#!/usr/bin/env python3
"""The language server (zarvex --lsp) spoken to directly: every request it
answers, on a program with an include; diagnostics as --check gives them,
on open and after full and incremental changes; positions in UTF-16 and
UTF-8; malformed messages, which get JSON-RPC errors while the server goes
on; texts no program should be (binary bytes, half-written programs, ten
megabytes); the answers on a 5,000-line program within 50 ms; the ways the
server ends.

usage: protocol_test.py ZARVEX
"""
import os
import random
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # nothing left beside the tests
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lsp_client import Client, frame, server_built  # noqa: E402

BINARY = os.path.abspath(sys.argv[1])

MAIN = """include lib.zvx
/# squares a number #/
def sq dup * enddef
3 sq print nl
5 var count
count sq cube print
1 2 swp
"""
LIB = """/# n -- n*n*n #/
def cube dup dup * * enddef
"""

failures = []


def check(name, ok, detail=""):
    if not ok:
        failures.append(f"{name}: {detail}")


def pos(text, needle, nth=0, into=0, utf8=False):
    """The position of the nth occurrence of needle in text (plus into characters)."""
    at = -1
    for _ in range(nth + 1):
        at = text.index(needle, at + 1)
    at += into
    line = text.count("\n", 0, at)
    start = text.rfind("\n", 0, at) + 1
    before = text[start:at]
    width = len(before.encode()) if utf8 else len(before.encode("utf-16-le")) // 2
    return {"line": line, "character": width}


class Workspace:
    def __init__(self, files):
        self.dir = tempfile.mkdtemp(prefix="zarvex-lsp-")
        for name, text in files.items():
            with open(os.path.join(self.dir, name), "w", encoding="utf-8") as f:
                f.write(text)

    def uri(self, name):
        return "file://" + os.path.join(self.dir, name)

    def remove(self):
        shutil.rmtree(self.dir, ignore_errors=True)


def text_of(result):
    return (result or {}).get("contents", {}).get("value", "") if isinstance(result, dict) else ""


def labels(result):
    return {i["label"]: i for i in result["items"]}


def line_of(location):
    return location["range"]["start"]["line"]


# Requests on the program above: (name, method, document, params, check of the result).
def request_cases(ws):
    main, lib = ws.uri("main.zvx"), ws.uri("lib.zvx")
    at = lambda needle, nth=0, into=0: {"position": pos(MAIN, needle, nth, into)}
    return [
        ("hover on a predefined word shows its effect and its description", "textDocument/hover", main,
         at("dup"), lambda r: "x -- x x" in text_of(r) and "Pushes a copy of the top value." in text_of(r)),
        ("hover covers the word's range", "textDocument/hover", main, at("dup", 0, 3),
         lambda r: r["range"] == {"start": pos(MAIN, "dup"), "end": pos(MAIN, "dup", 0, 3)}),
        ("hover on a user word shows its inferred effect and the comment above it", "textDocument/hover", main,
         at("sq print"), lambda r: "( 1 -- 1 )" in text_of(r) and "squares a number" in text_of(r)),
        ("hover on a word of the included file", "textDocument/hover", main, at("cube"),
         lambda r: "( 1 -- 1 )" in text_of(r) and "n -- n*n*n" in text_of(r)),
        ("hover on a variable says where it is first stored", "textDocument/hover", main, at("count", 1),
         lambda r: "first stored at line 5" in text_of(r)),
        ("hover gives the stack depth where it is known", "textDocument/hover", main, at("3 sq"),
         lambda r: "stack depth after it: 1" in text_of(r)),
        ("the depth in a body counts from the word's entry", "textDocument/hover", main, at("dup"),
         lambda r: "stack depth after it: entry+1" in text_of(r)),
        ("hover on a comment is empty", "textDocument/hover", main, at("squares"), lambda r: r is None),
        ("hover past the end of the text is empty", "textDocument/hover", main, {"position": {"line": 99, "character": 0}},
         lambda r: r is None),
        ("completion after a prefix offers the words it starts", "textDocument/completion", main, at("swp", 0, 2),
         lambda r: "swap" in labels(r) and "sq" not in labels(r) and labels(r)["swap"]["detail"] == "a b -- b a"),
        ("completion offers user words and variables of the program and its includes", "textDocument/completion",
         main, at("cube", 0, 1),
         lambda r: labels(r)["cube"]["detail"] == "( 1 -- 1 )" and labels(r)["count"]["detail"].startswith("variable")
         and "cos" in labels(r)),
        ("completion offers the blocks as snippets", "textDocument/completion", main, {"position": {"line": 7, "character": 0}},
         lambda r: {"def … enddef", "if … endif", "while … endwhile", "for … endfor"} <= set(labels(r))
         and labels(r)["def … enddef"]["insertTextFormat"] == 2 and "${1:name}" in labels(r)["def … enddef"]["insertText"]),
        ("definition of a user word lands on its def", "textDocument/definition", main, at("sq print"),
         lambda r: r["uri"] == main and r["range"]["start"] == pos(MAIN, "sq dup")),
        ("definition of a word of the included file lands there", "textDocument/definition", main, at("cube"),
         lambda r: r["uri"] == lib and r["range"]["start"] == pos(LIB, "cube")),
        ("definition of a variable lands where it is first stored", "textDocument/definition", main, at("count", 1),
         lambda r: r["uri"] == main and r["range"]["start"] == pos(MAIN, "count")),
        ("definition on an include line opens the file", "textDocument/definition", main, at("lib"),
         lambda r: r["uri"] == lib),
        ("a predefined word has no definition", "textDocument/definition", main, at("print"), lambda r: r is None),
        ("references of a user word, with its def", "textDocument/references", main,
         dict(at("sq dup"), context={"includeDeclaration": True}),
         lambda r: sorted(line_of(x) for x in r) == [2, 3, 5]),
        ("references of a user word, without its def", "textDocument/references", main,
         dict(at("sq dup"), context={"includeDeclaration": False}),
         lambda r: sorted(line_of(x) for x in r) == [3, 5]),
        ("references reach through the include", "textDocument/references", main,
         dict(at("cube"), context={"includeDeclaration": True}),
         lambda r: sorted((x["uri"], line_of(x)) for x in r) == sorted([(lib, 1), (main, 5)])),
        ("references of a variable", "textDocument/references", main,
         dict(at("count"), context={"includeDeclaration": True}),
         lambda r: sorted(line_of(x) for x in r) == [4, 5]),
        ("the document's symbols are its defs and variables", "textDocument/documentSymbol", main, {},
         lambda r: [(s["name"], s["kind"]) for s in r] == [("sq", 12), ("count", 13)]
         and r[0]["range"]["start"] == pos(MAIN, "def") and r[0]["range"]["end"] == pos(MAIN, "enddef", 0, 6)
         and r[0]["selectionRange"]["start"] == pos(MAIN, "sq dup")),
        ("inlay hints give the depth after each line's last word that has one", "textDocument/inlayHint", main,
         {"range": {"start": {"line": 0, "character": 0}, "end": {"line": 6, "character": 0}}},
         lambda r: [(h["position"], h["label"]) for h in r] ==
         [(pos(MAIN, "* enddef", 0, 1), "stack entry"), (pos(MAIN, "nl", 0, 2), "stack 0"),
          (pos(MAIN, "count\n", 0, 5), "stack 0"), (pos(MAIN, "cube print", 0, 10), "stack 0"),
          (pos(MAIN, "1 2", 0, 3), "stack 2")]),
        ("inlay hints only in the range asked", "textDocument/inlayHint", main,
         {"range": {"start": {"line": 3, "character": 0}, "end": {"line": 3, "character": 5}}},
         lambda r: [h["label"] for h in r] == ["stack 0"]),
        ("the symbols of the included file", "textDocument/documentSymbol", lib, {},
         lambda r: [s["name"] for s in r] == ["cube"] and r[0]["detail"] == "( 1 -- 1 )"),
    ]


def check_findings(ws, client):
    """The diagnostics are --check's findings, at the same places, with ranges over the token."""
    checked = subprocess.run([BINARY, "--check", "main.zvx"], cwd=ws.dir, capture_output=True, text=True).stdout
    expected = []
    for line in checked.splitlines():
        m = re.match(r"(\w+\.zvx):(\d+):(\d+): (error|warning): (.*)", line)
        if m:
            expected.append((m[1], int(m[2]) - 1, int(m[3]) - 1, m[4], m[5]))
    got = []
    for name in ("main.zvx", "lib.zvx"):
        for d in client.diagnostics(ws.uri(name)):
            start = d["range"]["start"]
            got.append((name, start["line"], start["character"], {1: "error", 2: "warning"}[d["severity"]], d["message"]))
            if d["message"].startswith("unknown word 'swp'"):
                check("a diagnostic's range covers its token", d["range"]["end"]["character"] - start["character"] == 3,
                      str(d["range"]))
    check("diagnostics are --check's findings", sorted(got) == sorted(expected), f"{got} != {expected}")
    check("there are findings to compare", any("did you mean 'swap'" in e[4] for e in expected), checked)


def check_changes(ws, client):
    main, lib = ws.uri("main.zvx"), ws.uri("lib.zvx")
    # Incremental: "swp" becomes "swap".
    start = pos(MAIN, "swp")
    client.notify("textDocument/didChange", {
        "textDocument": {"uri": main, "version": 2},
        "contentChanges": [{"range": {"start": start, "end": pos(MAIN, "swp", 0, 3)}, "text": "swap"}]})
    found = client.diagnostics(main, version=2)
    check("an incremental change is checked", not any("swp" in d["message"] for d in found), str(found))
    # Two edits in one change, the second placed in the text the first made.
    client.notify("textDocument/didChange", {
        "textDocument": {"uri": main, "version": 3},
        "contentChanges": [{"range": {"start": {"line": 3, "character": 5}, "end": {"line": 3, "character": 10}},
                            "text": "prnt"},
                           {"range": {"start": {"line": 3, "character": 0}, "end": {"line": 3, "character": 0}},
                            "text": "  "}]})
    found = client.diagnostics(main, version=3)
    check("edits apply in order", [(d["message"], d["range"]["start"]) for d in found if "prnt" in d["message"]] ==
          [("unknown word 'prnt'; did you mean 'print'?", {"line": 3, "character": 7})], str(found))
    # A whole new text.
    client.notify("textDocument/didChange", {"textDocument": {"uri": main, "version": 4},
                                             "contentChanges": [{"text": "include lib.zvx\n4 cube print\n"}]})
    check("a full change is checked", client.diagnostics(main, version=4) == [], "")
    # The included file's unsaved text counts, and its findings are published for it.
    client.open(lib, LIB)
    client.notify("textDocument/didChange", {"textDocument": {"uri": lib, "version": 2},
                                             "contentChanges": [{"text": "def cube dup dup enddef\nfrobnicat\n"}]})
    found = client.diagnostics(lib, version=2)
    check("a finding in an included file is published for that file",
          [d["message"] for d in found] == ["unknown word 'frobnicat'"], str(found))
    r = client.request("textDocument/hover", {"textDocument": {"uri": main}, "position": {"line": 1, "character": 3}})
    check("the program sees the included file's unsaved text", "( 1 -- 3 )" in text_of(r.get("result")), str(r))
    client.notify("textDocument/didClose", {"textDocument": {"uri": lib}})


def check_encodings():
    text = '"é€😀" print swp\n'
    for utf8 in (False, True):
        ws = Workspace({"u.zvx": text})
        client = Client(BINARY)
        try:
            caps = {"general": {"positionEncodings": ["utf-8", "utf-16"]}} if utf8 else {}
            r = client.initialize(ws.dir, caps)
            name = "UTF-8" if utf8 else "UTF-16"
            check(f"{name} positions are agreed on", r["result"]["capabilities"]["positionEncoding"] ==
                  ("utf-8" if utf8 else "utf-16"), str(r))
            client.open(ws.uri("u.zvx"), text)
            found = client.diagnostics(ws.uri("u.zvx"))
            want = {"start": pos(text, "swp", utf8=utf8), "end": pos(text, "swp", 0, 3, utf8=utf8)}
            check(f"{name} ranges", [d["range"] for d in found] == [want], f"{found} != {want}")
            r = client.request("textDocument/hover", {"textDocument": {"uri": ws.uri("u.zvx")},
                                                      "position": pos(text, "print", 0, 2, utf8=utf8)})
            check(f"{name} positions of requests", "x --" in text_of(r.get("result")), str(r))
        finally:
            client.close()
            ws.remove()




def malformed_cases(main):
    hover = {"textDocument": {"uri": main}, "position": {"line": 0, "character": 0}}
    body = lambda s: b"Content-Length: %d\r\n\r\n" % len(s) + s
    return [
        ("a body that is no JSON", body(b'{"jsonrpc": "2.0", "id": 1, '), -32700, None),
        ("a message without its header", b'{"jsonrpc":"2.0","id":50,"method":"shutdown"}', -32700, None),
        ("a header without Content-Length", b"Content-Type: text/plain\r\n\r\n{}", -32700, None),
        ("a Content-Length that is no number", b"Content-Length: lots\r\n\r\n{}", -32700, None),
        ("JSON that is no object", body(b"[1, 2]"), -32600, None),
        ("an id that is neither number nor string", frame({"jsonrpc": "2.0", "id": [1], "method": "shutdown"}),
         -32600, None),
        ("a request without a method", frame({"jsonrpc": "2.0", "id": 51}), -32600, 51),
        ("an unknown method", frame({"jsonrpc": "2.0", "id": 52, "method": "textDocument/frobnicate", "params": {}}),
         -32601, 52),
        ("a request for a document that is not open",
         frame({"jsonrpc": "2.0", "id": 53, "method": "textDocument/hover",
                "params": dict(hover, textDocument={"uri": "file:///nowhere/x.zvx"})}), -32602, 53),
        ("parameters without a position",
         frame({"jsonrpc": "2.0", "id": 54, "method": "textDocument/hover", "params": {"textDocument": {"uri": main}}}),
         -32602, 54),
        ("a position that is no number",
         frame({"jsonrpc": "2.0", "id": 55, "method": "textDocument/definition",
                "params": dict(hover, position={"line": "x", "character": 0})}), -32602, 55),
        ("initialize twice", frame({"jsonrpc": "2.0", "id": 56, "method": "initialize", "params": {"capabilities": {}}}),
         -32600, 56),
    ]


def check_malformed(ws, client):
    main = ws.uri("main.zvx")
    for name, data, code, id in malformed_cases(main):
        client.raw(data)
        m = client.take(lambda m: "error" in m, timeout=10)
        check(f"{name}: a JSON-RPC error", m["error"]["code"] == code and m.get("id") == id, str(m))
        r = client.request("textDocument/hover", {"textDocument": {"uri": main}, "position": pos(MAIN, "dup")})
        check(f"{name}: the server goes on", "x -- x x" in text_of(r.get("result")), str(r))
    # A notification nobody knows gets no reply.
    client.notify("workspace/frobnicate", {})
    r = client.request("textDocument/hover", {"textDocument": {"uri": main}, "position": pos(MAIN, "dup")})
    check("an unknown notification is passed over", "result" in r, str(r))


def check_before_initialize():
    client = Client(BINARY)
    try:
        r = client.request("textDocument/hover", {"textDocument": {"uri": "file:///x.zvx"},
                                                  "position": {"line": 0, "character": 0}})
        check("a request before initialize", r.get("error", {}).get("code") == -32002, str(r))
        r = client.request("initialize", {"capabilities": {}})
        check("initialize after that", "capabilities" in r.get("result", {}), str(r))
    finally:
        client.close()


def half_written():
    rng = random.Random(7)
    words = ["def", "enddef", "if", "else", "endif", "while", "endwhile", "for", "endfor", "exitfor", "var", "getid",
             "exec", "/#", "#/", '"', "{1,", "}", "'", "1", "dup", "x", "include", "quit", "clear", "tolist", "stklen"]
    texts = ["def", "def x", '"never closed', "/# open", "if", "1 2 + endif", "include", "include nothing.zvx\n",
             "{1,2", "'", "def a def b enddef", "var", "getid", "1 for exitfor", "\n\n\n", "",
             bytes(range(256)).decode("latin-1"), "include main.zvx\n", "include /dev/zero\n", "include .\n"]
    for _ in range(40):
        texts.append(" ".join(rng.choice(words) for _ in range(rng.randint(1, 30))))
    return texts


def check_any_text(ws):
    """No text stops the server: each is opened, asked about everywhere, changed."""
    client = Client(BINARY)
    try:
        client.initialize(ws.dir)
        uri = ws.uri("scratch.zvx")
        rng = random.Random(3)
        binary = bytes(rng.getrandbits(8) for _ in range(100000)).decode("utf-8", "surrogateescape")
        texts = half_written() + [binary.encode("utf-8", "surrogateescape").decode("latin-1")]
        texts.append("1 " + "1 if " * 200000 + "endif " * 200000)  # deep blocks
        texts.append("{" * 200000 + "}" * 200000 + " print")
        for version, text in enumerate(texts, 1):
            if version == 1:
                client.open(uri, text)
            else:
                client.notify("textDocument/didChange", {"textDocument": {"uri": uri, "version": version},
                                                         "contentChanges": [{"text": text}]})
            lines = text.split("\n")
            for line in sorted({0, len(lines) // 2, len(lines) - 1}):
                for character in sorted({0, len(lines[line]) // 2, len(lines[line]), 10 ** 6}):
                    p = {"line": line, "character": character}
                    for method in ("textDocument/hover", "textDocument/definition", "textDocument/completion"):
                        r = client.request(method, {"textDocument": {"uri": uri}, "position": p}, timeout=30)
                        check(f"{method} on text {version}", "result" in r, f"{r} for {text[:60]!r}")
            r = client.request("textDocument/documentSymbol", {"textDocument": {"uri": uri}}, timeout=30)
            check(f"symbols of text {version}", "result" in r, f"{r} for {text[:60]!r}")
            whole = {"start": {"line": 0, "character": 0}, "end": {"line": len(lines), "character": 0}}
            r = client.request("textDocument/inlayHint", {"textDocument": {"uri": uri}, "range": whole}, timeout=30)
            check(f"inlay hints of text {version}", "result" in r, f"{r} for {text[:60]!r}")
        # Ten megabytes.
        big = ("def w dup * enddef 1 w print nl\n" * 330000)
        client.notify("textDocument/didChange", {"textDocument": {"uri": uri, "version": 1000},
                                                 "contentChanges": [{"text": big}]})
        r = client.request("textDocument/hover", {"textDocument": {"uri": uri}, "position": {"line": 5, "character": 22}},
                           timeout=60)
        check("a ten-megabyte text is answered", "( 1 -- 1 )" in text_of(r.get("result")), str(r)[:200])
        found = client.diagnostics(uri, version=1000, timeout=60)
        check("a file shows a thousand diagnostics at most, and says so",
              len(found) == 1001 and "more findings in this file are not shown" in found[-1]["message"],
              str(len(found)))
        r = client.request("shutdown", None)
        check("the server is alive after every text", "result" in r, str(r))
    finally:
        client.close(timeout=30)


def five_thousand_lines():
    lines = []
    n = 0
    while len(lines) < 5000:
        n += 1
        lines += [f"/# word {n} #/", f"def w{n} dup * {n} + enddef", f"{n} var v{n}", f"v{n} w{n} print nl",
                  f"0 while dup 10 < if 1 + else 2 + endif endwhile drop"]
    return "\n".join(lines) + "\n"


def check_latency(ws):
    """Every request on a 5,000-line program is answered within 50 ms (the median of five)."""
    text = five_thousand_lines()
    client = Client(BINARY)
    try:
        client.initialize(ws.dir, {"textDocument": {"completion": {"completionItem": {"snippetSupport": True}},
                                                    "documentSymbol": {"hierarchicalDocumentSymbolSupport": True}}})
        uri = ws.uri("big.zvx")
        client.open(uri, text)
        client.diagnostics(uri, timeout=30)
        middle = pos(text, "w500 print")
        doc = {"textDocument": {"uri": uri}}
        requests = [
            ("hover", "textDocument/hover", dict(doc, position=middle)),
            ("completion", "textDocument/completion", dict(doc, position=dict(middle, character=middle["character"] + 1))),
            ("definition", "textDocument/definition", dict(doc, position=middle)),
            ("references", "textDocument/references", dict(doc, position=middle, context={"includeDeclaration": True})),
            ("symbols", "textDocument/documentSymbol", doc),
            ("inlay hints", "textDocument/inlayHint", dict(doc, range={"start": {"line": 0, "character": 0},
                                                                       "end": {"line": 5000, "character": 0}})),
        ]
        times = {}
        for name, method, params in requests:
            spent = []
            for _ in range(5):
                t = time.perf_counter()
                r = client.request(method, params)
                spent.append(time.perf_counter() - t)
                check(f"{name} on 5,000 lines", "result" in r and r["result"], str(r)[:200])
            times[name] = statistics.median(spent)
        spent = []
        for version in range(2, 7):
            t = time.perf_counter()
            client.notify("textDocument/didChange", {"textDocument": {"uri": uri, "version": version}, "contentChanges": [
                {"range": {"start": middle, "end": middle}, "text": "x" if version % 2 else ""}]})
            client.diagnostics(uri, version=version)
            spent.append(time.perf_counter() - t)
        times["diagnostics after a change"] = statistics.median(spent)
        # A sanitizer's build runs some ten times slower; it is here for the faults it finds.
        with open(BINARY, "rb") as f:
            limit = 0.5 if b"__asan_init" in f.read() else 0.05
        for name, t in times.items():
            check(f"{name} on 5,000 lines within {limit * 1000:.0f} ms", t < limit, f"{t * 1000:.1f} ms")
        print("5,000 lines: " + ", ".join(f"{n} {t * 1000:.1f} ms" for n, t in times.items()))
    finally:
        client.close()


def check_endings(ws):
    cases = [
        ("exit after shutdown ends with status 0", [("shutdown", True), ("exit", False)], 0),
        ("exit without shutdown ends with status 1", [("exit", False)], 1),
        ("the end of the input ends the server", [], 1),
    ]
    for name, steps, status in cases:
        client = Client(BINARY)
        try:
            client.initialize(ws.dir)
            for method, is_request in steps:
                if is_request:
                    r = client.request(method, None)
                    check(f"{name}: {method} answered", "result" in r, str(r))
                    r = client.request("textDocument/hover", {"textDocument": {"uri": ws.uri("main.zvx")},
                                                              "position": {"line": 0, "character": 0}})
                    check(f"{name}: requests after shutdown are refused", r.get("error", {}).get("code") == -32600,
                          str(r))
                else:
                    client.notify(method, None)
            if steps:
                code = client.proc.wait(10)
            else:
                code = client.close()
            check(name, code == status, f"status {code}")
        finally:
            client.close()


def main():
    if not server_built(BINARY):
        return 0
    ws = Workspace({"main.zvx": MAIN, "lib.zvx": LIB})
    try:
        client = Client(BINARY)
        try:
            client.initialize(ws.dir, {"textDocument": {
                "completion": {"completionItem": {"snippetSupport": True}},
                "documentSymbol": {"hierarchicalDocumentSymbolSupport": True}}})
            client.open(ws.uri("main.zvx"), MAIN)
            check_findings(ws, client)
            client.open(ws.uri("lib.zvx"), LIB)
            for name, method, uri, params, ok in request_cases(ws):
                r = client.request(method, dict(params, textDocument={"uri": uri}))
                try:
                    good = "result" in r and ok(r["result"])
                except (KeyError, TypeError, IndexError) as e:
                    good = False
                    r = f"{r} ({e!r})"
                check(name, good, str(r))
            client.notify("textDocument/didClose", {"textDocument": {"uri": ws.uri("lib.zvx")}})
            check_malformed(ws, client)
            check_changes(ws, client)
            r = client.request("shutdown", None)
            client.notify("exit", None)
            check("the server ends after exit", client.proc.wait(10) == 0, "")
        finally:
            client.close()
        check_before_initialize()
        check_encodings()
        check_endings(ws)
        check_latency(ws)
        check_any_text(ws)
    finally:
        ws.remove()
    for f in failures:
        print("FAIL", f)
    print("language server protocol:", "failed" if failures else "passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
