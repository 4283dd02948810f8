#!/usr/bin/env python3
"""--check takes time linear in the size of the program on the programs
that would make a careless checker quadratic: many unknown words, each
compared with the names the program knows, when it knows many (its own
words and variables) and the unknown words are typos of them, are near
nothing at all, or are random words among random names; and many
variables beside many words of other names.

usage: check_scale.py ZARVEX

Each program is checked at a size n and at 4n; the processor time may
grow at most eightfold (linear growth is fourfold, quadratic sixteenfold),
and the larger one must be done within a generous bound. A few of the
suggestions of the large one are checked too.
"""
import os
import random
import resource
import subprocess
import sys
import tempfile

BOUND = 5.0  # seconds of processor time for the larger program


def spelled(k, alphabet, width=5):
    s = ""
    for _ in range(width):
        s += alphabet[k % len(alphabet)]
        k //= len(alphabet)
    return s


def typos_of_many_names(n):
    lines = []
    for k in range(n):
        lines += [f"def word{k} dup * enddef", f"{k} var count{k}",
                  f"count{k} wrod{k} prnit", f"cuont{k} word{k} swpa drop"]
    return "\n".join(lines) + "\n"


def words_near_nothing(n):
    # Many names of some letters, and unknown words of others.
    lines = [f"def w{spelled(k, 'abcdefghijklm')} enddef {k} var v{spelled(k, 'abcdefghijklm')}" for k in range(n)]
    lines += [" ".join("q" + spelled(k * 4 + j, "qxzy", 7) for j in range(4)) for k in range(n)]
    return "\n".join(lines) + "\n"


def random_names_and_words(n):
    # Names with no common shape, and unknown words of the same letters.
    rng = random.Random(n)
    word = lambda length: "".join(rng.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(length))
    lines = [f"def {word(6)} enddef" for _ in range(n)]
    lines += [" ".join(word(8) for _ in range(4)) for _ in range(n)]
    return "\n".join(lines) + "\n"


SHAPES = [typos_of_many_names, words_near_nothing, random_names_and_words]


def check(binary, program, folder):
    path = os.path.join(folder, "prog.zvx")
    with open(path, "w") as f:
        f.write(program)
    times, out = [], ""
    for _ in range(3):
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        r = subprocess.run([binary, "--check", path], cwd=folder, stdin=subprocess.DEVNULL,
                           capture_output=True, text=True, timeout=300)
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        if r.returncode not in (0, 1):
            raise SystemExit(f"--check failed ({r.returncode}): {r.stderr[-300:]!r}")
        times.append(after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime)
        out = r.stdout
    return sorted(times)[1], out


def main():
    binary = os.path.abspath(sys.argv[1])
    failures = []
    n = 2000
    with tempfile.TemporaryDirectory() as folder:
        for shape in SHAPES:
            small, _ = check(binary, shape(n), folder)
            large, out = check(binary, shape(4 * n), folder)
            growth = large / max(small, 0.01)
            ok = growth <= 8 and large <= BOUND
            if not ok:
                failures.append(shape.__name__)
            print(f"{'ok' if ok else 'FAIL'} {shape.__name__}: {small:.2f} s at {n}, "
                  f"{large:.2f} s at {4 * n} ({growth:.1f}x)")
            if shape is typos_of_many_names:
                k = 4 * n - 1
                for want in [f"unknown word 'wrod{k}'; did you mean 'word{k}'?",
                             f"unknown word 'cuont{k}'; did you mean 'count{k}'?",
                             "unknown word 'prnit'; did you mean 'print'?",
                             "unknown word 'swpa'; did you mean 'swap'?"]:
                    if want not in out:
                        failures.append(f"{shape.__name__}: no {want!r}")
            if shape is words_near_nothing and "did you mean" in out:
                failures.append(f"{shape.__name__}: a suggestion for a word near nothing")
    for f in failures:
        print("FAIL", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
