#!/usr/bin/env python3
"""Runs one program of examples/ and compares it with its expected results.

usage: run_example.py ZARVEX EXAMPLES_DIR NAME

The program examples/NAME.zvx runs as `zarvex /path/to/NAME.zvx ARGS` in a
fresh temporary folder, with standard input not a terminal. What it must
do is described by the files next to this script:

  NAME.out      its exact standard output; when the exit status is 0 the
                exit prompt "\\n=== Press any key to exit ===" must follow,
                and is not written in the file
  NAME.in       what is typed (default: nothing)
  NAME.args     the arguments after the program, split like a shell line;
                {data} stands for the path of examples/data (default: none)
  NAME.status   the exit status (default 0)
  NAME.err      its exact standard error (default: empty)
  NAME.files/   files copied into the folder before the run
  NAME.expect/  files the run must leave in the folder, with this content
"""
import os
import shlex
import shutil
import subprocess
import sys
import tempfile

PROMPT = b"\n=== Press any key to exit ==="


def read(path, default=None):
    if not os.path.exists(path):
        return default
    with open(path, "rb") as f:
        return f.read()


def main(argv):
    if len(argv) != 4:
        print(__doc__)
        return 2
    binary, examples, name = os.path.abspath(argv[1]), os.path.abspath(argv[2]), argv[3]
    here = os.path.dirname(os.path.abspath(__file__))
    spec = lambda ext: os.path.join(here, name + ext)
    program = os.path.join(examples, name + ".zvx")
    status = int(read(spec(".status"), b"0"))
    stdout = read(spec(".out"), b"") + (PROMPT if status == 0 else b"")
    stderr = read(spec(".err"), b"")
    args = shlex.split(read(spec(".args"), b"").decode().replace("{data}", os.path.join(examples, "data")))
    env = {k: v for k, v in os.environ.items() if k != "COMSPEC"}
    env["TERM"] = "dumb"
    problems = []
    with tempfile.TemporaryDirectory() as d:
        if os.path.isdir(spec(".files")):
            shutil.copytree(spec(".files"), d, dirs_exist_ok=True)
        try:
            r = subprocess.run([binary, program] + args, cwd=d, input=read(spec(".in"), b""),
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, timeout=120)
        except subprocess.TimeoutExpired:
            print(f"{name}: timed out")
            return 1
        if r.stdout != stdout:
            problems.append(("stdout", r.stdout, stdout))
        if r.stderr != stderr:
            problems.append(("stderr", r.stderr, stderr))
        if r.returncode != status:
            problems.append(("status", str(r.returncode).encode(), str(status).encode()))
        if os.path.isdir(spec(".expect")):
            for root, _, files in os.walk(spec(".expect")):
                for f in files:
                    want = os.path.join(root, f)
                    rel = os.path.relpath(want, spec(".expect"))
                    got = read(os.path.join(d, rel))
                    if got != read(want):
                        problems.append((f"file {rel}", got if got is not None else b"(missing)",
                                         read(want)))
    for what, got, want in problems:
        print(f"{name}: {what} differs")
        print("--- got\n" + got.decode("latin-1"))
        print("--- want\n" + want.decode("latin-1"))
    if not problems:
        print(f"{name}: ok")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
