#!/usr/bin/env python3
"""Runs the Zarvex program cases of one .cases file.

usage: run_cases.py ZARVEX FILE.cases [NAME-SUBSTRING]

A .cases file is a table of programs with what they must do. Each case
starts with a line "%% case NAME" followed by the program text; then come
directive lines, each followed by its content lines (up to the next "%%"
line). Content is taken byte for byte, the line feed before the next "%%"
line excluded, so a block that must end in a line feed ends with an empty
line. Blank lines right before a "%% case" line only separate cases.

  %% stdout            expected standard output (default: empty)
  %% stderr            expected standard error (default: empty)
  %% report            shorthand for the failure report on standard error:
                       its first line is the stack line, the second the
                       location line without "*** Location: "
  %% status N          expected exit status (default 0)
  %% stdin             bytes fed to standard input
  %% args A B ...      arguments after the program path
  %% env NAME=VALUE    an environment variable for the run (one directive
                       per variable)
  %% argv A B ...      the whole command line after the interpreter (the
                       program text is still written to prog.zvx)
  %% file NAME         a file created before the run
  %% expect-file NAME  a file the run must leave with exactly this content
  %% log TEXT          ex.err must exist and contain TEXT
  %% no-log            ex.err must not exist after the run
  %% stdout-contains   standard output must contain these bytes (instead of
                       matching %% stdout exactly)
  %% diagnostics       the case runs a second time with --diagnostics before
                       its command line; that run must write exactly the same
                       standard output and status, and its standard error
                       must hold these lines, and apart from them (and one
                       line feed next to them) the first run's standard error
                       without its summary lines ("zarvex: FILE:LINE:COL:
                       ...", which the diagnostics hold) (a case may have
                       several such blocks, in the order they appear)
  %% escaped           interpret \\n \\t \\r \\e \\0 \\xHH \\\\ in the blocks
                       of this case
  %% escaped-expectations  the same in every block but the program

The program runs as `zarvex prog.zvx ARGS` in a fresh temporary folder,
with the runner's environment minus COMSPEC (which would change what "cmd"
runs) and the interpreter's own ZARVEX_ variables, plus
ZARVEX_DIAGNOSTICS=0 (the language's own output only: no summary line of
a failure on standard error, the language's statuses), plus the variables
of the %% env directives (`%% env ZARVEX_DIAGNOSTICS=` runs a case with
the default output for people).
"""
import os
import re
import shlex
import subprocess
import sys
import tempfile

PROMPT = "\n=== Press any key to exit ==="
# The one line a failure or a cut writes for people, away from a terminal.
SUMMARY_LINE = re.compile(rb"^zarvex: \S+:\d+:\d+: .*\n?", re.M)


def unescape(s):
    def rep(m):
        t = m.group(1)
        table = {"n": "\n", "t": "\t", "r": "\r", "e": "\x1b", "0": "\0", "\\": "\\"}
        if t in table:
            return table[t]
        return chr(int(t[1:], 16))
    return re.sub(r"\\(x[0-9a-fA-F]{2}|[ntre0\\])", rep, s)


def parse(path):
    cases = []
    cur = None
    block = None
    with open(path, "rb") as f:
        lines = f.read().decode("latin-1").split("\n")
    if lines and lines[-1] == "":
        lines.pop()

    def close_block():
        nonlocal block
        if block is not None:
            key, arg, body = block
            cur["blocks"].append((key, arg, "\n".join(body)))
            block = None

    for line in lines:
        if line.startswith("%% "):
            close_block()
            words = line[3:].split(" ", 1)
            key, arg = words[0], (words[1] if len(words) > 1 else "")
            if key == "case":
                if cur is not None and cur["blocks"]:
                    # blank lines before "%% case" only separate cases
                    k, a, body = cur["blocks"][-1]
                    cur["blocks"][-1] = (k, a, body.rstrip("\n"))
                cur = {"name": arg, "blocks": []}
                cases.append(cur)
                block = ("prog", "", [])
            elif cur is None:
                raise SystemExit(f"{path}: directive before the first case: {line}")
            else:
                block = (key, arg, [])
        elif block is not None:
            block[2].append(line)
    close_block()
    return cases


def expectations(case):
    e = {"prog": "", "stdout": "", "stderr": "", "status": 0, "stdin": "", "args": [],
         "files": {}, "expect_files": {}, "log": None, "no_log": False, "argv": None, "env": {},
         "stdout_contains": None, "diagnostics": None}
    escaped = any(k == "escaped" for k, _, _ in case["blocks"])
    escaped_rest = any(k == "escaped-expectations" for k, _, _ in case["blocks"])
    for key, arg, body in case["blocks"]:
        if escaped or (escaped_rest and key != "prog"):
            body = unescape(body)
        if key in ("prog", "stdout", "stderr", "stdin"):
            e[key] = body
        elif key == "stdout-contains":
            e["stdout_contains"] = body
        elif key == "diagnostics":
            e["diagnostics"] = (e["diagnostics"] or []) + [body]
        elif key == "report":
            stack_line, location = (body.split("\n") + ["", ""])[:2]
            e["stderr"] = ("\n \n\nGlobal & Local Variables\n\n*** Error detected ***\n"
                           "*** Stack content:\n" + stack_line + "\n*** Location: " + location + PROMPT)
        elif key == "status":
            e["status"] = int(arg)
        elif key == "args":
            e["args"] = shlex.split(arg)
        elif key == "env":
            name, _, value = arg.partition("=")
            e["env"][name] = value
        elif key == "argv":
            e["argv"] = shlex.split(arg)
        elif key == "file":
            e["files"][arg] = body
        elif key == "expect-file":
            e["expect_files"][arg] = body
        elif key == "log":
            e["log"] = arg
        elif key == "no-log":
            e["no_log"] = True
        elif key in ("escaped", "escaped-expectations"):
            pass
        else:
            raise SystemExit(f"unknown directive %% {key} in case {case['name']}")
    return e


def run_once(binary, e, d, argv):
    enc = lambda s: s.encode("latin-1")
    with open(os.path.join(d, "prog.zvx"), "wb") as f:
        f.write(enc(e["prog"]))
    for name, content in e["files"].items():
        p = os.path.join(d, name)
        os.makedirs(os.path.dirname(p), exist_ok=True)
        with open(p, "wb") as f:
            f.write(enc(content))
    env = {k: v for k, v in os.environ.items() if k not in ("COMSPEC", "ZARVEX_DIAGNOSTICS", "ZARVEX_NO_WAIT")}
    env["ZARVEX_DIAGNOSTICS"] = "0"
    env.update(e["env"])
    return subprocess.run([binary] + argv, cwd=d, env=env, input=enc(e["stdin"]),
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)


def without_lines(stderr, lines):
    """stderr with the diagnostic lines and one line feed next to them
    taken out, or None when they are not in it."""
    for cut in ("\n" + lines, lines + "\n", lines):
        k = stderr.find(cut.encode("latin-1"))
        if k >= 0:
            return stderr[:k] + stderr[k + len(cut):]
    return None


def check_diagnostics(binary, e, argv, first, problems):
    with tempfile.TemporaryDirectory() as d:
        r = run_once(binary, e, d, ["--diagnostics"] + argv)
    if r.stdout != first.stdout:
        problems.append(f"with --diagnostics stdout {r.stdout!r}\n      without {first.stdout!r}")
    if r.returncode != first.returncode:
        problems.append(f"with --diagnostics status {r.returncode}, without {first.returncode}")
    rest = r.stderr
    for lines in e["diagnostics"]:
        rest = without_lines(rest, lines)
        if rest is None:
            problems.append(f"with --diagnostics stderr {r.stderr!r}\n      lacks {lines!r}")
            return
    if rest != SUMMARY_LINE.sub(b"", first.stderr):
        problems.append(f"with --diagnostics stderr {r.stderr!r}\n      has more than {e['diagnostics']!r}")


def run(binary, case):
    e = expectations(case)
    enc = lambda s: s.encode("latin-1")
    with tempfile.TemporaryDirectory() as d:
        argv = e["argv"] if e["argv"] is not None else ["prog.zvx"] + e["args"]
        try:
            r = run_once(binary, e, d, argv)
        except subprocess.TimeoutExpired:
            return ["timed out"]
        problems = []
        if e["stdout_contains"] is not None:
            if enc(e["stdout_contains"]) not in r.stdout:
                problems.append(f"stdout {r.stdout!r}\n      lacks {enc(e['stdout_contains'])!r}")
        elif r.stdout != enc(e["stdout"]):
            problems.append(f"stdout {r.stdout!r}\n      want {enc(e['stdout'])!r}")
        if r.stderr != enc(e["stderr"]):
            problems.append(f"stderr {r.stderr!r}\n      want {enc(e['stderr'])!r}")
        if r.returncode != e["status"]:
            problems.append(f"status {r.returncode}, want {e['status']}")
        log = os.path.join(d, "ex.err")
        if e["log"] is not None:
            if not os.path.exists(log):
                problems.append("no ex.err")
            elif enc(e["log"]) not in open(log, "rb").read():
                problems.append(f"ex.err lacks {e['log']!r}: {open(log, 'rb').read()[:300]!r}")
        if e["no_log"] and os.path.exists(log):
            problems.append("ex.err written by a run that did not fail")
        for name, content in e["expect_files"].items():
            p = os.path.join(d, name)
            if not os.path.exists(p):
                problems.append(f"file {name} missing")
            elif open(p, "rb").read() != enc(content):
                problems.append(f"file {name} holds {open(p, 'rb').read()!r}, want {enc(content)!r}")
    if e["diagnostics"] is not None:
        try:
            check_diagnostics(binary, e, argv, r, problems)
        except subprocess.TimeoutExpired:
            problems.append("timed out with --diagnostics")
    return problems


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    binary, path = os.path.abspath(sys.argv[1]), sys.argv[2]
    only = sys.argv[3] if len(sys.argv) > 3 else None
    failed = 0
    cases = [c for c in parse(path) if not only or only in c["name"]]
    for case in cases:
        problems = run(binary, case)
        if problems:
            failed += 1
            print(f"FAIL {case['name']}")
            for p in problems:
                print("    " + p)
    print(f"{os.path.basename(path)}: {len(cases) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
