#!/usr/bin/env python3
"""--check claims no error that a run disproves, on random programs.

usage: check_random.py ZARVEX [COUNT [SEED]]

Makes COUNT random programs (default 1000, from a fixed seed) of stack
words, blocks, loops, definitions, calls and "exec", one token a line.
Each is run, traced and checked. When the run ends without a failure,
no error of the check may stand on a line the trace shows was run: an
error says the run fails when it gets there.
"""
import concurrent.futures
import os
import random
import subprocess
import sys
import tempfile

ATOMS = ["1", "2", "3", "5", "7", "0", "-3", "2.5", '"ab"', "{1,2}", "{}", "dup", "drop", "swap", "over", "rot",
         "nip", "+", "-", "*", "<", "==", "max", "min", "len", "get", "head", "tail", "chain", "tolist", "stklen",
         "clear", "x", "var x", "y", "var y", "1 var x", "{3} var y", "tostr", "tonum", "sum", "not", "pstack",
         "sort", "reverse", "number?", "string?", "print", "0 tolist", "2 tolist", "stklen tolist", "input",
         "true", "false", "exitfor"]
STDIN = b"hello\nworld\n"


def block(rnd, depth, words):
    out = []
    for _ in range(rnd.randint(1, 6)):
        r = rnd.random()
        if depth < 3 and r < 0.12:
            other = " else " + block(rnd, depth + 1, words) if rnd.random() < 0.5 else ""
            out.append("dup if " + block(rnd, depth + 1, words) + other + " endif")
        elif depth < 3 and r < 0.2:
            out.append(f"{rnd.randint(0, 3)} for {block(rnd, depth + 1, words)} endfor")
        elif depth < 3 and r < 0.25:
            out.append("3 while " + block(rnd, depth + 1, words) + " 0 endwhile")
        elif words and r < 0.35:
            out.append(rnd.choice(words))
        elif words and r < 0.38:
            out.append("getid " + rnd.choice(words) + " exec")
        else:
            out.append(rnd.choice(ATOMS))
    return " ".join(out)


def program(rnd):
    words, text = [], []
    for k in range(rnd.randint(0, 3)):
        text.append(f"def w{k} {block(rnd, 1, words)} enddef")
        words.append(f"w{k}")
    text.append(" ".join(str(rnd.randint(1, 9)) for _ in range(rnd.randint(0, 8))) + " " + block(rnd, 0, words))
    return "\n".join(" ".join(text).split()) + "\n"


def disproved(binary, prog):
    """The errors of the check on lines that a clean run went through."""
    with tempfile.TemporaryDirectory() as d:
        with open(os.path.join(d, "p.zvx"), "w") as f:
            f.write(prog)
        try:
            run = subprocess.run([binary, "--trace", "p.zvx"], cwd=d, input=STDIN, stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, timeout=30)
        except subprocess.TimeoutExpired:
            return []
        if run.returncode != 0 or b"is not recognized" in run.stdout:
            return []
        check = subprocess.run([binary, "--check", "p.zvx"], cwd=d, stdout=subprocess.PIPE, timeout=30)
    ran = {l.split(":")[1] for l in run.stderr.decode("latin-1").splitlines() if l.startswith("p.zvx:")}
    return [l for l in check.stdout.decode("latin-1").splitlines() if ": error: " in l and l.split(":")[1] in ran]


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    binary = os.path.abspath(sys.argv[1])
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
    rnd = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 15)
    progs = [program(rnd) for _ in range(count)]
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        for prog, errors in zip(progs, pool.map(lambda p: disproved(binary, p), progs)):
            if errors:
                failed += 1
                print("FAIL " + " ".join(prog.split()))
                for e in errors:
                    print("    " + e)
    print(f"random checks: {count - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
