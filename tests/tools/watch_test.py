#!/usr/bin/env python3
"""Tests of --trace and --profile that an exact expected output cannot
express: the order of the trace among the program's own output, the
depth marks of deep calls, the structure of the profile (its timings vary
from run to run, its counts of calls do not), the folded samples, and that
a watched run does what a plain run does on every program case.

usage: watch_test.py ZARVEX ROOT
"""
import concurrent.futures
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "programs"))
import run_cases  # noqa: E402

BINARY = None
failures = []
passed = 0


def run(prog, options, files=None, stdin=b"", merge=False):
    """Runs prog.zvx in a fresh folder; returns (status, stdout, stderr, files left)."""
    with tempfile.TemporaryDirectory() as d:
        with open(os.path.join(d, "prog.zvx"), "w") as f:
            f.write(prog)
        for name, text in (files or {}).items():
            with open(os.path.join(d, name), "w") as f:
                f.write(text)
        r = subprocess.run([BINARY] + options + ["prog.zvx"], cwd=d, input=stdin, stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT if merge else subprocess.PIPE, timeout=120)
        left = {}
        for name in os.listdir(d):
            if name != "prog.zvx":
                with open(os.path.join(d, name), "rb") as f:
                    left[name] = f.read().decode("latin-1")
        return r.returncode, r.stdout.decode("latin-1"), (r.stderr or b"").decode("latin-1"), left


def check(name, ok, detail=""):
    global passed
    if ok:
        passed += 1
    else:
        failures.append(f"{name}: {detail}")


def trace_interleaves_with_output():
    status, out, _, _ = run('"a" print nl 1 drop "b" print\n', ["--trace"], merge=True)
    want = ('prog.zvx:1: "a"  ["a"]\n'
            'aprog.zvx:1: print  []\n'
            '\nprog.zvx:1: nl  []\n'
            'prog.zvx:1: 1  [1]\n'
            'prog.zvx:1: drop  []\n'
            'prog.zvx:1: "b"  ["b"]\n'
            'bprog.zvx:1: print  []\n'
            '\n=== Press any key to exit ===')
    check("trace interleaves with output", status == 0 and out == want, repr(out))


def trace_marks_deep_calls():
    _, _, err, _ = run("def down dup if 1 - down endif enddef\n40 down\n", ["--trace"])
    lines = err.splitlines()
    widest = max(len(l) - len(l.split(": ", 1)[1].lstrip(" ")) for l in lines)
    check("deep calls are not indented without end", widest <= len("prog.zvx:1: ") + 60, str(widest))
    check("deep calls show their depth", any(": " + " " * 60 + "(41) dup" in l for l in lines), err[-300:])


PROFILE_HEADER = re.compile(r"^=== profile: \d+\.\d{3} s, (\d+) samples? ===$")


def profile_table(err):
    """The calls of every row of the profile's table, and its number of samples."""
    lines = err.splitlines()
    start = next((k for k, l in enumerate(lines) if PROFILE_HEADER.match(l)), None)
    if start is None:
        return None, None
    samples = int(PROFILE_HEADER.match(lines[start]).group(1))
    rows = {}
    for l in lines[start + 2:]:
        m = re.match(r"^(\S+)\s+(\d+|-)\s+\d+\.\d{3} s\s+\d+\.\d{3} s\s+\d+\.\d%$", l)
        if not m:
            break
        rows[m.group(1)] = m.group(2)
    return rows, samples


def profile_counts_calls_and_folds_samples():
    prog = ("def fib dup 1 > if dup 1 - fib swap 2 - fib + endif enddef\n"
            "def inc 1 + enddef\n"
            "def run 24 fib print nl 0 300000 for drop inc endfor print nl enddef\n"
            "def w enddef\n"
            "run getid w exec getid w exec\n")
    plain = run(prog, [])
    status, out, err, left = run(prog, ["--profile=samples.txt"])
    check("profile leaves the output", (status, out) == plain[:2], f"{status} {out!r}")
    rows, samples = profile_table(err)
    check("profile has its table", rows is not None, err)
    if rows is None:
        return
    # "24 fib" makes 2 F(25) - 1 calls, F(25) being the Fibonacci number 75025.
    check("profile counts recursive calls", rows.get("fib") == "150049", str(rows))
    check("profile counts calls in loops", rows.get("inc") == "300000", str(rows))
    check("profile counts calls by exec", rows.get("w") == "2", str(rows))
    check("profile counts the outer word", rows.get("run") == "1", str(rows))
    check("profile has the program's own row", rows.get("(program)") == "-", str(rows))
    folded = left.get("samples.txt", "").splitlines()
    total = 0
    for l in folded:
        m = re.match(r"^prog\.zvx((;[^; ]+)*) (\d+)$", l)
        check("folded samples are stacks and counts", m is not None, l)
        if m:
            total += int(m.group(3))
            frames = m.group(1).split(";")[1:]
            check("a folded stack starts at the outer word", not frames or frames[0] == "run" or frames == ["w"], l)
    check("folded samples add up to the samples", total == samples, f"{total} {samples}")
    if samples:
        check("profile names its hottest lines", "hottest lines:" in err and re.search(r"prog\.zvx:[1-5] ", err), err)


def profile_at_a_failure_and_at_quit():
    status, _, err, _ = run("def f 1 0 / enddef\n1 f\n", ["--profile"])
    rows, _ = profile_table(err)
    check("a failing run keeps its status", status == 2, str(status))
    check("a failing run is profiled", rows is not None and rows.get("f") == "1", err)
    check("the profile comes before the failure report",
          err.find("=== profile") < err.find("*** Error detected ***"), err)
    status, _, err, _ = run("def stop 5 quit enddef\n1 stop\n", ["--profile"])
    rows, _ = profile_table(err)
    check("quit keeps its status", status == 5, str(status))
    check("a run that quits is profiled", rows is not None and rows.get("stop") == "1", err)


def profile_cannot_write_its_samples():
    # OUT is opened as the crash log is: a regular file or nothing there is
    # replaced once the samples are all written; anything else is left
    # alone, said on standard error, and the run ends with 74 (a program's
    # own non-zero status stays).
    def link(d):
        with open(os.path.join(d, "target"), "w") as f:
            f.write("keep")
        os.symlink("target", os.path.join(d, "out"))
    cases = [
        # name, OUT, setup, program, status, reason
        ("a missing folder", "no/such/folder/samples.txt", None, "1 print", 74, "No such file or directory"),
        ("a folder", "folder", lambda d: os.mkdir(os.path.join(d, "folder")), "1 print", 74, "Is a directory"),
        ("a FIFO", "out", lambda d: os.mkfifo(os.path.join(d, "out")), "1 print", 74, "not a regular file"),
        ("a symbolic link", "out", link, "1 print", 74, "symbolic links"),
        ("a device", "/dev/full", None, "1 print", 74, "not a regular file"),
        ("a failing program", "folder", lambda d: os.mkdir(os.path.join(d, "folder")), "1 0 /", 2, "Is a directory"),
        ("a program that quits", "no/such", None, "3 quit", 3, "No such file"),
    ]
    for name, out, setup, prog, status, reason in cases:
        with tempfile.TemporaryDirectory() as d:
            if setup:
                setup(d)
            try:
                r = subprocess.run([BINARY, "--profile=" + out, "-e", prog], cwd=d, stdin=subprocess.DEVNULL,
                                   capture_output=True, timeout=20)
            except subprocess.TimeoutExpired:
                check(f"samples to {name}", False, "hangs")
                continue
            err = r.stderr.decode("latin-1")
            check(f"samples to {name}: status", r.returncode == status, f"{r.returncode} {err[-300:]}")
            check(f"samples to {name}: message", f"cannot write the profile samples to {out}: " in err
                  and reason in err, err[-300:])
            if setup is link:
                with open(os.path.join(d, "target")) as f:
                    check("samples to a symbolic link: target untouched", f.read() == "keep")
            left = [n for n in os.listdir(d) if n.startswith(".")]
            check(f"samples to {name}: nothing left", left == [], left)
    # A regular file is replaced whole.
    status, _, err, left = run("def f 200000 for var k k 2 * drop endfor enddef f\n", ["--profile=out"],
                               files={"out": "old samples " * 10000})
    check("samples replace a file", status == 0 and "old samples" not in left.get("out", "old samples")
          and sorted(left) == ["out"], f"{status} {sorted(left)} {err[-200:]}")


def watched_run(n, case, e, options):
    """(name, whether the run gave the case's output and status, detail)."""
    with tempfile.TemporaryDirectory() as d:
        with open(os.path.join(d, "prog.zvx"), "wb") as f:
            f.write(e["prog"].encode("latin-1"))
        for name, content in e["files"].items():
            p = os.path.join(d, name)
            os.makedirs(os.path.dirname(p), exist_ok=True)
            with open(p, "wb") as f:
                f.write(content.encode("latin-1"))
        env = {k: v for k, v in os.environ.items() if k != "COMSPEC"}
        env["ZARVEX_DIAGNOSTICS"] = "0"  # the language's statuses, as the cases' plain runs
        env.update(e["env"])
        r = subprocess.run([BINARY] + options + ["prog.zvx"] + e["args"], cwd=d, env=env,
                           input=e["stdin"].encode("latin-1"), stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL, timeout=120)
    return (f"{options[0]} {n}: {case['name']}",
            r.stdout == e["stdout"].encode("latin-1") and r.returncode == e["status"],
            f"status {r.returncode}, stdout {r.stdout[:200]!r}")


def watched_runs_do_what_plain_runs_do(root):
    """Every program case gives its expected output and status with
    --trace and with --profile; a case that runs millions of items is
    only profiled (its trace would take minutes)."""
    folder = os.path.join(root, "tests", "programs")
    runs = []
    for n in sorted(os.listdir(folder)):
        if not n.endswith(".cases"):
            continue
        for case in run_cases.parse(os.path.join(folder, n)):
            e = run_cases.expectations(case)
            if e["argv"] is not None:
                continue
            for options in (["--profile"], ["--trace"]):
                if options == ["--trace"] and "million" in case["name"]:
                    continue
                runs.append((n, case, e, options))
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        for name, ok, detail in pool.map(lambda r: watched_run(*r), runs):
            check(name, ok, detail)


def main():
    global BINARY
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    BINARY = os.path.abspath(sys.argv[1])
    tests = [trace_interleaves_with_output, trace_marks_deep_calls, profile_counts_calls_and_folds_samples,
             profile_at_a_failure_and_at_quit, profile_cannot_write_its_samples]
    for t in tests:
        t()
    watched_runs_do_what_plain_runs_do(sys.argv[2])
    for f in failures:
        print("FAIL " + f)
    print(f"watch tests: {passed} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
