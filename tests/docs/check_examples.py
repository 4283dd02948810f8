#!/usr/bin/env python3
"""Runs every example of the manual and compares it with what it claims.

usage: check_examples.py ZARVEX PATH... [-k SUBSTRING]

Each PATH is a Markdown file or a folder whose *.md files are read. The
examples are fenced blocks (the fence "```" at the start of a line); the
word after the opening fence says what a block is:

  ```zarvex [name=FILE] [args="A B ..."] [options="-X ..."]
      A program. It is written to FILE (default prog.zvx) in a fresh
      temporary folder and run there as `zarvex OPTIONS FILE A B ...`,
      with standard input not a terminal.
  ```zarvex session [args="A B ..."]
      Lines typed into an interactive session, `zarvex -i A B ...`; its
      output block holds everything the session writes (there is no exit
      prompt to add).
  ```stdin
      What is typed at the keyboard: every line of the block followed by a
      line feed. Without it the program reads an empty input.
  ```file NAME
      A file created in the folder before the run (every line followed by
      a line feed). It belongs to the next program block.
  ```output [status=N] [noprompt] [prompt]
      The exact standard output, without the line feed that closes the
      block. When the status is 0 (the default) the run must end with the
      exit prompt "\\n=== Press any key to exit ===", which is not written
      in the block; "noprompt" says it is absent (as after "quit"), and
      "prompt" that it ends a run of another status.
  ```stderr
      The exact standard error (default: empty), without the line feed
      that closes the block.
  ```failures
      One failing program per line: `PROGRAM => N: MESSAGE`. The run must
      end with status N, and the crash log ex.err must hold MESSAGE as one
      of its lines. Blank lines are skipped.

Every program block must be followed by its output block. A stdin block
stands between the program and its output, a stderr block after the
output. Other
fenced blocks (```text, ```sh, ...) are not run.
"""
import os
import re
import shlex
import subprocess
import sys
import tempfile

PROMPT = "\n=== Press any key to exit ==="
KINDS = ("zarvex", "stdin", "file", "output", "stderr", "failures")


class DocError(Exception):
    pass


def blocks(path):
    """Yields (line number, kind, attributes, content) of every fenced block."""
    with open(path, "rb") as f:
        lines = f.read().decode("latin-1").split("\n")
    k = 0
    while k < len(lines):
        m = re.match(r"^```(\S*)\s*(.*)$", lines[k])
        if not m:
            k += 1
            continue
        start, kind, info = k + 1, m.group(1), m.group(2)
        body = []
        k += 1
        while k < len(lines) and not lines[k].startswith("```"):
            body.append(lines[k])
            k += 1
        if k == len(lines):
            raise DocError(f"{path}:{start}: fenced block is not closed")
        k += 1
        if kind in KINDS:
            yield start, kind, info, body


def attributes(info):
    attrs = {}
    for word in shlex.split(info):
        key, eq, value = word.partition("=")
        attrs[key] = value if eq else True
    return attrs


def examples(path):
    """The runnable examples of one file: dicts with the program and its claims."""
    found = []
    current = None
    files = {}
    for line, kind, info, body in blocks(path):
        where = f"{path}:{line}"
        attrs = attributes(info)
        if kind == "zarvex":
            if current is not None and "stdout" not in current:
                raise DocError(f"{current['where']}: program without an output block")
            current = {"where": where, "prog": "\n".join(body) + "\n",
                       "session": "session" in attrs,
                       "name": attrs.get("name", "prog.zvx"),
                       "args": shlex.split(attrs.get("args", "")),
                       "options": shlex.split(attrs.get("options", "")),
                       "stdin": "", "stderr": "", "files": files}
            files = {}
            found.append(current)
        elif kind == "file":
            if not info:
                raise DocError(f"{where}: file block without a name")
            files[info.strip()] = "".join(l + "\n" for l in body)
        elif kind == "failures":
            for n, text in enumerate(body):
                if not text.strip():
                    continue
                m = re.match(r"^(.*?)\s+=>\s+(\d+):\s(.*)$", text)
                if not m:
                    raise DocError(f"{path}:{line + 1 + n}: not PROGRAM => N: MESSAGE")
                found.append({"where": f"{path}:{line + 1 + n}", "prog": m.group(1) + "\n",
                              "name": "prog.zvx", "args": [], "stdin": "", "files": {},
                              "fails": (int(m.group(2)), m.group(3))})
        else:
            if current is None or (kind == "output" and "stdout" in current):
                raise DocError(f"{where}: {kind} block without its program block")
            if kind == "stdin" and "stdout" in current:
                raise DocError(f"{where}: stdin block after the output block")
            if kind == "stderr" and "stdout" not in current:
                raise DocError(f"{where}: stderr block before the output block")
            text = "\n".join(body)
            if kind == "stdin":
                current["stdin"] = "".join(l + "\n" for l in body)
            elif kind == "stderr":
                current["stderr"] = text
            else:
                status = int(attrs.get("status", 0))
                current["status"] = status
                prompt = ("prompt" in attrs or status == 0 and "noprompt" not in attrs) and not current["session"]
                current["stdout"] = text + (PROMPT if prompt else "")
    if current is not None and "stdout" not in current:
        raise DocError(f"{current['where']}: program without an output block")
    if files:
        raise DocError(f"{path}: file block after the last program")
    return found


def run(binary, ex):
    enc = lambda s: s.encode("latin-1")
    env = {k: v for k, v in os.environ.items() if k != "COMSPEC"}
    env["TERM"] = "dumb"
    with tempfile.TemporaryDirectory() as d:
        with open(os.path.join(d, ex["name"]), "wb") as f:
            f.write(enc(ex["prog"]))
        for name, content in ex["files"].items():
            with open(os.path.join(d, name), "wb") as f:
                f.write(enc(content))
        if ex.get("session"):
            command, typed = [binary, "-i"] + ex["args"], ex["prog"]
        else:
            command, typed = [binary] + ex.get("options", []) + [ex["name"]] + ex["args"], ex["stdin"]
        try:
            r = subprocess.run(command, cwd=d, input=enc(typed),
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, timeout=60)
        except subprocess.TimeoutExpired:
            return ["timed out"]
        problems = []
        if "fails" in ex:
            number, message = ex["fails"]
            if r.returncode != number:
                problems.append(f"status {r.returncode}, want {number}")
            log = os.path.join(d, "ex.err")
            lines = open(log, "rb").read().split(b"\n") if os.path.exists(log) else []
            if enc(message) not in lines:
                problems.append(f"ex.err has no line {message!r}; its second line is "
                                f"{(lines[1] if len(lines) > 1 else b'').decode('latin-1')!r}")
            return problems
        if r.stdout != enc(ex["stdout"]):
            problems.append(f"stdout {r.stdout.decode('latin-1')!r}\n"
                            f"      want {ex['stdout']!r}")
        if r.stderr != enc(ex["stderr"]):
            problems.append(f"stderr {r.stderr.decode('latin-1')!r}\n"
                            f"      want {ex['stderr']!r}")
        if r.returncode != ex["status"]:
            problems.append(f"status {r.returncode}, want {ex['status']}")
        return problems


def main(argv):
    only = None
    if "-k" in argv:
        k = argv.index("-k")
        only = argv[k + 1]
        argv = argv[:k] + argv[k + 2:]
    if len(argv) < 3:
        print(__doc__)
        return 2
    binary = os.path.abspath(argv[1])
    paths = []
    for p in argv[2:]:
        if os.path.isdir(p):
            paths += sorted(os.path.join(p, n) for n in os.listdir(p) if n.endswith(".md"))
        else:
            paths.append(p)
    total = failed = 0
    try:
        found = [ex for p in paths for ex in examples(p)]
    except DocError as e:
        print(f"error: {e}")
        return 1
    for ex in found:
        if only and only not in ex["where"] and only not in ex["prog"]:
            continue
        total += 1
        problems = run(binary, ex)
        if problems:
            failed += 1
            print(f"FAIL {ex['where']}")
            for line in ex["prog"].rstrip("\n").split("\n"):
                print(f"    | {line}")
            for p in problems:
                print("    " + p)
    print(f"{total - failed} examples passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
