#!/usr/bin/env python3
"""The language server on a program written on one long line (as a
generator may write one): the places it gives far along the line are
right, in UTF-16 and in UTF-8, with characters of two and four bytes
before them; and its processor time grows linearly with the line, for
opening it and for symbols, completion, references, hover, definition
and inlay hints, where a walk from the line's start for every place
would make it quadratic.

usage: long_line_test.py ZARVEX
"""
import os
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing left beside the tests
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lsp_client import Client, server_built  # noqa: E402

BINARY = os.path.abspath(sys.argv[1])
failures = []


def check(name, ok, detail=""):
    if not ok:
        failures.append(f"{name}: {detail}")


def one_line(n):
    """The line, and the place of each word's name, use and variable: (UTF-16, UTF-8) characters."""
    pieces, places = [], {}
    at16 = at8 = 0

    def put(text, key=None):
        nonlocal at16, at8
        if key:
            places[key] = (at16, at8)
        pieces.append(text)
        at16 += len(text.encode("utf-16-le")) // 2
        at8 += len(text.encode())

    for k in range(n):
        put(f"/# w{k} é😀 #/ def ")
        put(f"w{k}", ("def", k))
        put(f" {k} + enddef {k} var ")
        put(f"v{k}", ("var", k))
        put(" ")
        put(f"v{k}", ("use", k))
        put(" ")
        put(f"w{k}", ("call", k))
        put(" print ")
    put("frobnicat", ("unknown", 0))
    return "".join(pieces) + "\n", places


def server_time(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def session(folder, n, utf8=False):
    """Opens the line of n words, asks everything once; gives the server's processor time."""
    text, places = one_line(n)
    column = 1 if utf8 else 0
    client = Client(BINARY)
    try:
        caps = {"textDocument": {"documentSymbol": {"hierarchicalDocumentSymbolSupport": True}}}
        if utf8:
            caps["general"] = {"positionEncodings": ["utf-8"]}
        client.initialize(folder, caps)
        uri = "file://" + os.path.join(folder, f"line{n}.zvx")
        doc = {"textDocument": {"uri": uri}}
        start = server_time(client.proc.pid)
        client.open(uri, text)
        found = client.diagnostics(uri, timeout=120)

        def at(key, k):
            return {"line": 0, "character": places[(key, k)][column]}

        last = n - 1
        unknown = [d for d in found if "frobnicat" in d["message"]]
        check(f"{n}: the unknown word at the end", unknown and unknown[0]["range"]["start"] == at("unknown", 0),
              str(unknown)[:300])
        r = client.request("textDocument/documentSymbol", doc, timeout=120)["result"]
        symbols = {s["name"]: s for s in r}
        for k in (0, n // 2, last):
            s = symbols.get(f"w{k}", {})
            check(f"{n}: the symbol w{k}", s.get("selectionRange", {}).get("start") == at("def", k), str(s)[:300])
            v = symbols.get(f"v{k}", {})
            check(f"{n}: the symbol v{k}", v.get("range", {}).get("start") == at("var", k), str(v)[:300])
        r = client.request("textDocument/references", dict(doc, position=at("call", last),
                                                           context={"includeDeclaration": True}), timeout=120)
        check(f"{n}: references of the last word", sorted(x["range"]["start"]["character"] for x in r["result"]) ==
              [at("def", last)["character"], at("call", last)["character"]], str(r)[:300])
        r = client.request("textDocument/definition", dict(doc, position=at("use", last)), timeout=120)
        check(f"{n}: definition of the last variable", r["result"]["range"]["start"] == at("var", last), str(r)[:300])
        r = client.request("textDocument/hover", dict(doc, position=at("call", last)), timeout=120)
        value = (r.get("result") or {}).get("contents", {}).get("value", "")
        check(f"{n}: hover on the last word shows its comment", f"w{last} é😀" in value, value[:300])
        r = client.request("textDocument/completion", dict(doc, position=at("unknown", 0)), timeout=120)
        docs = {i["label"]: i.get("documentation", {}).get("value") for i in r["result"]["items"]}
        check(f"{n}: completion shows the comments", docs.get(f"w{last}") == f"w{last} é😀", str(docs.get(f"w{last}")))
        r = client.request("textDocument/inlayHint", dict(doc, range={"start": {"line": 0, "character": 0},
                                                                      "end": {"line": 1, "character": 0}}), timeout=120)
        check(f"{n}: inlay hints", "result" in r, str(r)[:300])
        spent = server_time(client.proc.pid) - start
        client.request("shutdown", None)
        return spent
    finally:
        client.close(timeout=30)


def main():
    if not server_built(BINARY):
        return 0
    n = 4000
    with tempfile.TemporaryDirectory(prefix="zarvex-lsp-") as folder:
        session(folder, 50, utf8=True)
        small = min(session(folder, n) for _ in range(2))
        large = min(session(folder, 4 * n) for _ in range(2))
    growth = large / max(small, 0.02)
    print(f"one line: {small:.2f} s of the server at {n} words, {large:.2f} s at {4 * n} ({growth:.1f}x)")
    check("the server's time grows linearly with the line", growth <= 8, f"{growth:.1f}x")
    for f in failures:
        print("FAIL", f)
    print("long line:", "failed" if failures else "passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
