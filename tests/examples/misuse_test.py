#!/usr/bin/env python3
"""The example programs used wrongly: bad arguments, missing files, the
end of the input, data found from another folder, 80-column output.

usage: misuse_test.py ZARVEX EXAMPLES_DIR

Each case runs examples/NAME.zvx in a fresh temporary folder (given by
its absolute path) or, with from_examples, inside examples/ as
`zarvex NAME.zvx`, with TERM=dumb and standard input not a terminal.
"""
import os
import subprocess
import sys
import tempfile

PROMPT = "\n=== Press any key to exit ==="
GUESS_INTRO = "I am thinking of a number from 1 to 100.\nYour guess? \n"


def usage(name, args):
    return f"{name}.zvx: usage: zarvex {name}.zvx {args}\n"


def bad(name, what, value):
    return f"{name}.zvx: {what}, not '{value}'\n"


# (example, arguments, keyboard input, status, standard error, standard
# output or a check of it, extra options). A status-0 run that ends
# normally must end with the exit prompt, which the expected output leaves
# out; a run that ends by quit has none.
CASES = [
    # guess: the end of the input, with or without guesses before it
    ("guess", ["42"], "", 1, "guess.zvx: the input ended; the number was 42.\n", GUESS_INTRO, {}),
    ("guess", ["42"], "50\n", 1, "guess.zvx: the input ended; the number was 42.\n",
     GUESS_INTRO + "50 is too big.\nYour guess? \n", {}),
    ("guess", ["42"], "42", 0, "", GUESS_INTRO + "Right, it is 42! You needed 1 try.\n", {}),
    ("guess", ["abc"], "", 2, bad("guess", "the secret must be a whole number from 1 to 100", "abc"), "", {}),
    ("guess", ["101"], "", 2, bad("guess", "the secret must be a whole number from 1 to 100", "101"), "", {}),
    ("guess", ["2.5"], "", 2, bad("guess", "the secret must be a whole number from 1 to 100", "2.5"), "", {}),
    ("guess", ["1", "2"], "", 2, usage("guess", "[SECRET]"), "", {}),

    # hanoi: the number of disks
    ("hanoi", ["x"], "", 2, bad("hanoi", "the number of disks must be a whole number from 0 to 20", "x"), "", {}),
    ("hanoi", ["-2"], "", 2, bad("hanoi", "the number of disks must be a whole number from 0 to 20", "-2"), "", {}),
    ("hanoi", ["21"], "", 2, bad("hanoi", "the number of disks must be a whole number from 0 to 20", "21"), "", {}),
    ("hanoi", ["1", "2"], "", 2, usage("hanoi", "[DISKS]"), "", {}),
    ("hanoi", ["0"], "", 0, "", "0 disks, 0 moves.\n", {}),

    # sieve: the limit, and wide numbers still fit in 80 columns
    ("sieve", ["abc"], "", 2, bad("sieve", "the limit must be a whole number from 0 to 10000000", "abc"), "", {}),
    ("sieve", ["1e8"], "", 2, bad("sieve", "the limit must be a whole number from 0 to 10000000", "1e8"), "", {}),
    ("sieve", ["1", "2"], "", 2, usage("sieve", "[LIMIT]"), "", {}),
    ("sieve", ["1"], "", 0, "", "There are no primes up to 1.\n", {"quits": True}),
    ("sieve", ["1000000"], "", 0, "", lambda out: out.endswith("\n78498 primes up to 1000000.\n")
     and " 999983\n" in out, {}),

    # calendar: the year and the month
    ("calendar", ["abc"], "", 2, usage("calendar", "[YEAR MONTH]"), "", {}),
    ("calendar", ["2024", "2", "1"], "", 2, usage("calendar", "[YEAR MONTH]"), "", {}),
    ("calendar", ["2024", "13"], "", 2, bad("calendar", "the month must be a whole number from 1 to 12", "13"), "", {}),
    ("calendar", ["2024", "x"], "", 2, bad("calendar", "the month must be a whole number from 1 to 12", "x"), "", {}),
    ("calendar", ["0", "1"], "", 2, bad("calendar", "the year must be a whole number from 1 to 9999", "0"), "", {}),
    ("calendar", ["1", "1"], "", 0, "", lambda out: out.startswith("     January 1\nMo Tu We Th Fr Sa Su\n 1  2"), {}),

    # wordfreq: its data found next to the program from any folder; a
    # missing file; a bad count; bars scaled into 80 columns
    ("wordfreq", [], "", 0, "", lambda out: out.startswith("stack-song.txt: 130 words, 72 different.\n"), {}),
    ("wordfreq", [], "", 0, "", lambda out: out.startswith("stack-song.txt: 130 words, 72 different.\n"),
     {"from_examples": True}),
    ("wordfreq", ["missing.txt"], "", 2, "wordfreq.zvx: cannot read the file missing.txt\n", "", {}),
    ("wordfreq", [".", "3"], "", 2, "wordfreq.zvx: cannot read the file .\n", "", {}),
    ("wordfreq", ["words.txt", "0"], "", 2,
     bad("wordfreq", "the number of words to show must be a whole number from 1 on", "0"), "",
     {"files": {"words.txt": "a b\n"}}),
    ("wordfreq", ["a", "b", "c"], "", 2, usage("wordfreq", "[FILE [TOP]]"), "", {}),
    ("wordfreq", ["big.txt"], "", 0, "",
     lambda out: "\n" + "stack".ljust(30) + " 500 " + "*" * 44 + "\n" in out
     and "\n" + "z".ljust(30) + "   1 *\n" in out and "\nsupercalifragilisticexpialidoc   3 *\n" in out,
     {"files": {"big.txt": "stack " * 500 + "z\n" + "supercalifragilisticexpialidocious-and-more " * 3}}),

    # todo: its file named on the command line, a file it cannot write,
    # the end of the input without "quit"
    ("todo", ["mine.txt"], "add Buy milk\n", 0, "",
     "To-do list in mine.txt, 0 tasks. Type help for the commands.\nNothing to do.\n> \n"
     "Added task 1: Buy milk\n> \nBye.\n", {"expect": {"mine.txt": "Buy milk\n"}}),
    ("todo", ["no/such/folder/todo.txt"], "add x\n", 2, "todo.zvx: cannot write the file no/such/folder/todo.txt\n",
     "To-do list in no/such/folder/todo.txt, 0 tasks. Type help for the commands.\nNothing to do.\n> \n", {}),
    ("todo", ["a", "b"], "", 2, usage("todo", "[FILE]"), "", {}),
]


def run_case(binary, examples, case):
    name, args, typed, status, stderr, stdout, opts = case
    problems = []
    env = {k: v for k, v in os.environ.items() if k != "COMSPEC"}
    env["TERM"] = "dumb"
    with tempfile.TemporaryDirectory() as d:
        for fname, content in opts.get("files", {}).items():
            with open(os.path.join(d, fname), "w") as f:
                f.write(content)
        if opts.get("from_examples"):
            cwd, program = examples, name + ".zvx"
        else:
            cwd, program = d, os.path.join(examples, name + ".zvx")
        r = subprocess.run([binary, program] + args, cwd=cwd, input=typed.encode(), env=env,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        out, err = r.stdout.decode("latin-1"), r.stderr.decode("latin-1")
        if status == 0 and not opts.get("quits"):
            if out.endswith(PROMPT):
                out = out[:-len(PROMPT)]
            else:
                problems.append("no exit prompt at the end")
        if r.returncode != status:
            problems.append(f"status {r.returncode}, want {status}")
        if err != stderr:
            problems.append(f"stderr {err!r}\n      want {stderr!r}")
        if callable(stdout):
            if not stdout(out):
                problems.append(f"stdout does not pass its check: {out[:600]!r}")
        elif out != stdout:
            problems.append(f"stdout {out!r}\n      want {stdout!r}")
        wide = [line for line in out.split("\n") if len(line) > 80]
        if wide:
            problems.append(f"{len(wide)} lines wider than 80 columns, such as {wide[0]!r}")
        for fname, content in opts.get("expect", {}).items():
            path = os.path.join(d, fname)
            got = open(path).read() if os.path.exists(path) else None
            if got != content:
                problems.append(f"file {fname}: {got!r}, want {content!r}")
    return problems


def main(argv):
    if len(argv) != 3:
        print(__doc__)
        return 2
    binary, examples = os.path.abspath(argv[1]), os.path.abspath(argv[2])
    failed = wide = 0
    for case in CASES:
        problems = run_case(binary, examples, case)
        if problems:
            failed += 1
            print(f"FAIL {case[0]}.zvx {' '.join(case[1])}")
            for p in problems:
                print("    " + p)
    # Every line of every example fits in 80 columns.
    for name in sorted(os.listdir(examples)):
        if name.endswith(".zvx"):
            with open(os.path.join(examples, name), encoding="latin-1") as f:
                for number, line in enumerate(f, 1):
                    if len(line.rstrip("\n")) > 80:
                        wide += 1
                        print(f"FAIL {name}:{number} is {len(line.rstrip())} columns wide")
    print(f"{len(CASES) - failed} passed, {failed} failed")
    return 1 if failed or wide else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
