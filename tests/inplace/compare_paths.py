#!/usr/bin/env python3
"""Runs every program of a .cases file twice, with the in-place updates
and with ZARVEX_NO_INPLACE=1 (every read of a variable copies, every
"get" copies), and requires the same bytes from both: standard output,
standard error, exit status and the crash log ex.err. A "%% status N"
directive also requires that status from both.

usage: compare_paths.py ZARVEX FILE.cases [NAME-SUBSTRING]

The cases use the format of tests/programs/run_cases.py (program, stdin,
args, argv, env, files); expected outputs other than the status are not
needed, the copying run is the reference.
"""
import importlib.util
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location(
    "run_cases", os.path.join(HERE, "..", "programs", "run_cases.py"))
run_cases = importlib.util.module_from_spec(spec)
spec.loader.exec_module(run_cases)


def outcome(binary, e, env):
    e = dict(e, env=dict(e["env"], **env))
    with tempfile.TemporaryDirectory() as d:
        argv = e["argv"] if e["argv"] is not None else ["prog.zvx"] + e["args"]
        r = run_cases.run_once(binary, e, d, argv)
        log = os.path.join(d, "ex.err")
        crash = open(log, "rb").read() if os.path.exists(log) else None
    return {"stdout": r.stdout, "stderr": r.stderr, "status": r.returncode, "ex.err": crash}


def main():
    binary, path = sys.argv[1], sys.argv[2]
    pick = sys.argv[3] if len(sys.argv) > 3 else None
    failed = 0
    cases = [c for c in run_cases.parse(path) if pick is None or pick in c["name"]]
    for case in cases:
        e = run_cases.expectations(case)
        wanted = [int(arg) for key, arg, _ in case["blocks"] if key == "status"]
        try:
            fast = outcome(binary, e, {})
            copying = outcome(binary, e, {"ZARVEX_NO_INPLACE": "1"})
        except subprocess.TimeoutExpired:
            print(f"FAIL {case['name']}: timed out")
            failed += 1
            continue
        problems = [f"{what}: in place {fast[what]!r}\n      copying  {copying[what]!r}"
                    for what in fast if fast[what] != copying[what]]
        if wanted and fast["status"] != wanted[0]:
            problems.append(f"status {fast['status']}, want {wanted[0]}")
        if problems:
            failed += 1
            print(f"FAIL {case['name']}")
            for p in problems:
                print("    " + p)
    print(f"{len(cases) - failed} of {len(cases)} cases alike both ways")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
