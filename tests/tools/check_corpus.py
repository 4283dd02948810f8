#!/usr/bin/env python3
"""--check reports no error on the programs that run cleanly.

usage: check_corpus.py ZARVEX ROOT [-v]

The programs are the examples, the benchmarks, the program cases of
tests/programs that end with status 0, and the manual's and the README's
examples that end with status 0 (leaving out those the front end cuts
short at a token it does not know). Each is checked in a temporary folder
holding the files it includes. Every error the checker reports must be
certain, so a program that ran to its end must get none. With -v, the
warnings are shown too.
"""
import os
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else None
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "programs"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "docs"))
import check_examples  # noqa: E402
import run_cases  # noqa: E402


def programs(root):
    """(name, main file, {file: text}) of every program that runs cleanly."""
    for folder in ("examples", "bench"):
        for n in sorted(os.listdir(os.path.join(root, folder))):
            if n.endswith(".zvx"):
                with open(os.path.join(root, folder, n), "rb") as f:
                    yield f"{folder}/{n}", n, {n: f.read().decode("latin-1")}
    cases_dir = os.path.join(root, "tests", "programs")
    for n in sorted(os.listdir(cases_dir)):
        if not n.endswith(".cases"):
            continue
        for case in run_cases.parse(os.path.join(cases_dir, n)):
            e = run_cases.expectations(case)
            # A program cut short at a token the front end does not know
            # runs, but not cleanly.
            if e["status"] != 0 or e["argv"] is not None or "is not recognized" in e["stdout"]:
                continue
            yield f"{n}: {case['name']}", "prog.zvx", dict(e["files"], **{"prog.zvx": e["prog"]})
    docs = [os.path.join(root, "README.md")]
    docs += sorted(os.path.join(root, "docs", n) for n in os.listdir(os.path.join(root, "docs")) if n.endswith(".md"))
    for path in docs:
        for ex in check_examples.examples(path):
            if ex.get("session") or "fails" in ex or ex.get("status", 0) != 0 or "is not recognized" in ex["stdout"]:
                continue
            yield ex["where"], ex["name"], dict(ex["files"], **{ex["name"]: ex["prog"]})


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    binary = os.path.abspath(sys.argv[1])
    verbose = "-v" in sys.argv
    failed = passed = 0
    for name, main_file, files in programs(ROOT):
        with tempfile.TemporaryDirectory() as d:
            for fname, text in files.items():
                p = os.path.join(d, fname)
                os.makedirs(os.path.dirname(p), exist_ok=True)
                with open(p, "wb") as f:
                    f.write(text.encode("latin-1"))
            r = subprocess.run([binary, "--check", main_file], cwd=d, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, timeout=60)
        out = r.stdout.decode("latin-1")
        errors = [l for l in out.split("\n") if ": error: " in l]
        if errors or r.returncode != 0:
            failed += 1
            print(f"FAIL {name} (status {r.returncode})")
            for l in errors:
                print("    " + l)
        else:
            passed += 1
            if verbose:
                for l in out.split("\n"):
                    if ": warning: " in l:
                        print(f"{name}: {l}")
    print(f"check corpus: {passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
