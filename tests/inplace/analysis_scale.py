#!/usr/bin/env python3
"""The front end and the in-place analysis take time linear in the size of
the program, on the inputs that would make a careless analysis quadratic:
many reads of different variables in a row, blocks nested deep, a long
chain of else-ifs, many calls of a word that reads many variables, a loop
over many variables, many gets in a row, and a long chain of words each
calling the one before.

usage: analysis_scale.py ZARVEX

Each program is run at a size n and at 4n; the processor time may grow at
most eightfold (linear growth is fourfold, quadratic sixteenfold). None of
them does much when it runs.
"""
import os
import resource
import subprocess
import sys
import tempfile


def reads_in_a_row(n):
    return (" ".join(f"1 var v{k}" for k in range(n)) + "\n"
            + " ".join(f"v{k}" for k in range(n)) + "\nclear\n")


def nested_ifs(n):
    return "{} var l 0 var c\n" + " c if" * n + " l 1 chain var l" + " endif" * n + "\n"


def else_if_chain(n):
    return ("{} var l 0 var c\n"
            + "".join(f"c {k} == if l {k} chain var l else\n" for k in range(n))
            + "l print" + " endif" * n + "\n")


def calls_of_a_wide_word(n):
    names = [f"v{k}" for k in range(60)]
    return (" ".join(f"0 var {v}" for v in names) + " {} var l\n"
            + "def rd " + " ".join(names) + " " + "drop " * len(names) + "enddef\n"
            + "0 if l " + "rd " * n + "var l endif\n")


def loop_over_many_variables(n):
    return (" ".join(f"0 var v{k}" for k in range(n)) + " {} var l\n"
            + "0 while l " + " ".join(f"1 if v{k} drop endif" for k in range(n)) + " var l 0 endwhile\n")


def gets_in_a_row(n):
    return "{} var t 0 if t" + " 1 get" * n + " endif\n"


def chain_of_words(n):
    words = "def w0 x drop enddef\n" + "".join(f"def w{k} w{k - 1} w{k - 1} enddef\n" for k in range(1, n))
    return "{} var l 0 var x\n" + words + f"0 if l w{n - 1} var l endif\n"


def nested_fors(n):
    return "0 var s\n" + " 1 for" * n + " s 1 + var s" + " drop endfor" * n + "\ns print\n"


def nested_blocks_in_a_word(n):
    return "def w" + " 1 if" * n + " 7 print" + " endif" * n + " enddef\nw\n"


def nested_whiles_in_a_word(n):
    return "def w" + " 1 while" * n + " 7 print" + " 0 endwhile" * n + " enddef\nw\n"


def nested_fors_in_a_word(n):
    return "def w 0 var s" + " 1 for" * n + " s 1 + var s" + " drop endfor" * n + " enddef\nw\n"


def nested_loops_that_grow_the_stack(n):
    # Every pass leaves a value: the analysis widens each loop.
    return "def w" + " 1 while dup" * n + " 0" + " endwhile" * n + " enddef\n"


SHAPES = [reads_in_a_row, nested_ifs, else_if_chain, calls_of_a_wide_word,
          loop_over_many_variables, gets_in_a_row, chain_of_words, nested_fors,
          nested_blocks_in_a_word, nested_whiles_in_a_word, nested_fors_in_a_word]
# Under --check too, with these of its own.
CHECKED = [nested_ifs, else_if_chain, nested_fors, nested_blocks_in_a_word, nested_whiles_in_a_word,
           nested_fors_in_a_word, nested_loops_that_grow_the_stack]


def processor_time(binary, program, folder, options=()):
    path = os.path.join(folder, "prog.zvx")
    with open(path, "w") as f:
        f.write(program)
    times = []
    for _ in range(3):
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        r = subprocess.run([binary, *options, path], cwd=folder, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=300)
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        if r.returncode != 0 and not (options and r.returncode == 1):
            raise SystemExit(f"the program failed ({r.returncode}): {r.stderr[-300:]!r}")
        times.append(after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime)
    return sorted(times)[1]


def main():
    binary = sys.argv[1]
    failed = 0
    n = 20000
    runs = [(shape, ()) for shape in SHAPES] + [(shape, ("--check",)) for shape in CHECKED]
    with tempfile.TemporaryDirectory() as folder:
        for shape, options in runs:
            # A loaded machine now and then gives one size a time far from
            # its usual one: a growth past the bound is measured again, and
            # only one seen at every try fails (a quadratic cost gives 16x).
            for _ in range(3):
                small = processor_time(binary, shape(n), folder, options)
                large = processor_time(binary, shape(4 * n), folder, options)
                growth = large / max(small, 0.01)
                if growth <= 8:
                    break
            verdict = "ok" if growth <= 8 else "FAIL"
            if growth > 8:
                failed += 1
            how = " --check" if options else ""
            print(f"{verdict} {shape.__name__}{how}: {small:.2f} s at {n}, {large:.2f} s at {4 * n} ({growth:.1f}x)")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
