#!/usr/bin/env python3
"""Random programs run by the interpreter alone (ZARVEX_NATIVE=0), with
every loop compiled before the run (ZARVEX_NATIVE=all) and, for every
fourth, with the tier as it runs by default: all must print the same
bytes, end with the same status and leave the same crash log ex.err.

usage: differential_test.py ZARVEX [COUNT [FIRST-SEED]]

The programs loop over numeric variables with arithmetic that leaves the
integer range, floats (infinities and NaNs included), comparisons,
blocks, nested loops of both kinds, values kept on the stack across a
loop, calls of user words (recursive and mutually recursive ones, words
that read and store the loops' variables, words whose results leave the
integer range deep inside nested calls and fail at the bottom of a
recursion), output in the middle of a loop, lists held in variables (numbers read at integer positions, also
the last and from the end, "len", elements that are no numbers, updates
in place of a list only its variable holds and of lists shared with
another variable or with the stack, which must not change in place), the
numeric words "sqrt", "neg", "abs" and "int" and, now and then, a
failure half-way (a division by zero, a position outside the list, a
string where a number goes, in the middle of an update too). The seeds
are fixed: a failing seed can be rerun alone.
"""
import concurrent.futures
import os
import random
import subprocess
import sys
import tempfile

NUMBERS = ["a", "b", "c", "d", "e"]
LITERALS = ["0", "1", "2", "3", "-1", "7", "-12", "100", "1000003", "65536", "40000", "1073741823",
            "-1073741824", "1073741000", "0.5", "-2.25", "1.5e300", "3e-5", "1e308", "-7.75"]
BINARY = ["+", "-", "*", "+", "-", "*", "/", "mod", "max", "min", "<", ">", "<=", ">=", "==", "!=", "and", "or"]
# L: integers (held packed), F: numbers of both kinds, M: a string among
# numbers (elements 2 and 4 are no numbers); S: a copy of one of them.
LISTS = ["L", "F", "M"]
POSITIONS = ["1", "2", "3", "4", "5", "1", "2", "3", "4", "5", "0", "-1", "-5"]
UNARY = ["sqrt", "neg", "abs", "int"]
PRELUDE = """def sq dup * enddef
def fact dup 1 > if dup 1 - fact * endif enddef
def sumto 0 swap for + endfor enddef
def halve 2 / enddef
def quad sq sq enddef
def fib dup 1 > if dup 1 - fib swap 2 - fib + endif enddef
def pow2 dup 0 > if 1 - pow2 2 * else drop 1 endif enddef
def pong enddef
def ping dup 0 > if 1 - pong 1 + else drop 1 endif enddef
def pong dup 0 > if 2 - ping 3 * else drop 2 endif enddef
def mix a b + var c c 1 +
enddef
def bump a 1 + var a enddef
def inv dup 0 > if 1 - inv else 1 swap / endif enddef
"""
# Words that read and update the lists, called from loops (defined once
# the lists are).
LIST_WORDS = """def lpeek F 2 get nip L len nip + enddef
def lbump L L 3 get nip 1 + 3 set var L enddef
"""


class Generator:
    def __init__(self, seed):
        self.r = random.Random(seed)
        self.counters = 0
        self.fail = self.r.random() < 0.3  # this program may fail somewhere
        self.loops = []  # the counts of the counting loops around
        # Loops with no calls and no output, which run in native code
        # from end to end.
        self.plain = self.r.random() < 0.4

    def leaf(self):
        r = self.r
        if r.random() < 0.6:
            return r.choice(NUMBERS)
        return r.choice(LITERALS)

    def expr(self, depth=0):
        r = self.r
        if depth > 2 or r.random() < 0.3:
            return self.leaf()
        shape = r.random()
        e1, e2 = self.expr(depth + 1), self.expr(depth + 1)
        if shape < 0.55:
            return f"{e1} {e2} {r.choice(BINARY)}"
        if shape < 0.62:
            return f"{e1} not"
        if shape < 0.7:
            return f"{e1} dup {r.choice(['+', '*', '-', '<'])}"
        if shape < 0.76:
            return f"{e1} {e2} swap {r.choice(BINARY)}"
        if shape < 0.82:
            return f"{e1} {e2} over {r.choice(['+', '-'])} {r.choice(['*', '+'])}"
        if shape < 0.86:
            return f"{e1} {e2} {r.choice(['nip', 'drop'])}"
        if self.plain and 0.86 <= shape < 0.92:
            return self.element()
        if shape < 0.88:
            return f"{e1} {r.choice(['sq', 'halve', 'quad'])}"
        if shape < 0.9:
            return f"{r.randint(0, 9)} fact"
        if shape < 0.92:
            return r.choice([f"{r.randint(0, 12)} fib", f"{r.randint(0, 40)} pow2",
                             f"{r.randint(0, 30)} {r.choice(['ping', 'pong'])}", "mix"])
        if shape < 0.96:
            return self.element()
        if shape < 0.98:
            return f"{e1} {r.choice(UNARY)}"
        return f"{e1} {r.randint(1, 40)} mod"

    # A number read from a list: at a literal position or at one computed
    # from a loop's count (1 to 5); M's strings only where nothing uses them.
    def position(self):
        r = self.r
        if self.loops and r.random() < 0.5:
            return f"{r.choice(self.loops)} 5 mod 1 +"
        return r.choice(POSITIONS)

    def element(self):
        r = self.r
        s = r.choice(["L", "F", "M"])
        p = self.position() if s != "M" else r.choice(["1", "3", "5", "-1"])
        shape = r.random()
        if shape < 0.6:
            return f"{s} {p} get nip"
        if shape < 0.75:
            return f"{s} {p} get swap drop"
        if shape < 0.85:
            return f"{s} len nip"
        if shape < 0.93:
            return "lpeek"
        return f"{s} len swap drop {p} max"

    def counter(self):
        self.counters += 1
        return f"n{self.counters}"

    def statement(self, depth):
        r = self.r
        x = r.choice(NUMBERS)
        shape = r.random()
        if depth > 2:
            shape = r.random() * 0.45
        if shape < 0.4:
            return f"{self.expr()} var {x}"
        if shape < 0.45:
            return f"{x} {r.choice(['1 +', '1 -', '2 *', '3 mod', '0.5 *'])} var {x}"
        if shape < 0.55:
            els = f" else {self.block(depth + 1)}" if r.random() < 0.5 else ""
            return f"{self.expr()} if {self.block(depth + 1)}{els} endif"
        if shape < 0.63:
            n = self.counter()
            return (f"{r.randint(0, 70)} var {n} {n} 0 > while {self.block(depth + 1)} "
                    f"{n} 1 - var {n} {n} 0 > endwhile")
        if shape < 0.69:
            j = self.counter()
            self.loops.append(j)
            body = self.block(depth + 1)
            self.loops.pop()
            return f"{r.randint(1, 60)} for var {j} {body} {j} {x} + var {x} endfor"
        if shape < 0.73:
            return f"0 {r.randint(1, 80)} for + endfor var {x}"
        if shape < 0.76:
            return f"{r.randint(-3, 30)} {r.randint(-30, 3)} -2 3 tolist for {x} + var {x} endfor"
        if self.plain and (0.76 <= shape < 0.78 or 0.85 <= shape < 0.87):
            return self.update()
        if shape < 0.78:
            return r.choice([f"{r.randint(1, 50)} sumto {x} + var {x}", "bump", f"{self.expr()} mix * var {x}"])
        if shape < 0.85:
            return self.update()
        if shape < 0.87:
            return f"{x} print \" \" print"
        if shape < 0.89:
            return f"{self.expr()} {x} < if {x} 1 + var {x} else {x} 2 - var {x} endif"
        if shape < 0.92 and self.fail:
            return r.choice([f"{x} 0 /", f"L {r.randint(6, 9)} get nip var {x}",
                             f"{x} \"s\" +", f"{x} 0 mod var {x}", "drop",
                             f"F F {self.position()} get nip {x} 0 / + 1 set var F",
                             f"L L 2 get nip {x} \"s\" + 2 set var L",
                             f"M 2 get nip {x} +", f"F {r.randint(6, 9)} {x} swap set var F",
                             f"{r.randint(0, 4)} inv var {x}"])
        return f"{self.expr()} dup {x} > if var {x} else drop endif"

    # An update of a list in a variable: in place where only the variable
    # holds the list, copied where S or the stack holds it too.
    def update(self):
        r = self.r
        s = r.choice(LISTS)
        p = self.position() if s != "M" else r.choice(["1", "3", "5"])
        e = self.expr()
        shape = r.random()
        if shape < 0.15:
            return f"{s} {s} {p} get nip {e} {r.choice(['+', '-', '*'])} {p} set var {s}"
        if shape < 0.3:
            return f"{s} {s} {p} get nip {r.choice(['1', '2', '-3'] + (['0.5'] if s != 'L' else []) + self.loops)} + {p} set var {s}"
        if shape < 0.55:
            return f"{s} {e} {p} set var {s}"
        if shape < 0.65:
            return f"{s} {s} {p} get nip {r.choice(UNARY)} {p} set var {s}"
        if shape < 0.75:
            return f"{s} var S {s} {e} {p} set var {s}"
        if shape < 0.85:
            return f"{s} dup {e} {p} set var {s} var S"
        if shape < 0.92:
            return f"{s} {s} {p} get {e} + {p} set var {s} var S"
        if shape < 0.96:
            return f"{s} {e} {p} set {s} var S var {s}"
        return "lbump"

    def block(self, depth):
        return " ".join(self.statement(depth) for _ in range(self.r.randint(1, 4)))

    def program(self):
        r = self.r
        lines = []
        for v in NUMBERS:  # before the words that use them
            lines.append(f"{r.choice(LITERALS)} var {v}")
        lines.append(PRELUDE)
        lines.append("0 5 repeat var L")
        lines.append("{0.5,1.5,-2.25,3,4} var F")
        lines.append('{1,"s",2.5,{7},5} var M')
        lines.append("0 var S")
        lines.append(LIST_WORDS)
        n = self.counter()
        lines.append(f"{r.randint(1, 150)} var {n}")
        lines.append(f"{n} 0 > while")
        lines.append("  " + self.block(0))
        lines.append(f"  {n} 1 - var {n}")
        lines.append(f"  {n} 0 >")
        lines.append("endwhile")
        if self.plain and r.random() < 0.6:
            # a loop of list updates and reads alone, as numeric code has them
            self.loops.append("k")
            body = " ".join(r.choice([self.update, lambda: f"{self.element()} {r.choice(NUMBERS)} + var "
                                      f"{r.choice(NUMBERS)}"])() for _ in range(r.randint(1, 4)))
            lines.append(f"{r.randint(1, 300)} for var k {body} endfor")
            self.loops.pop()
        if r.random() < 0.3:
            self.loops.append("k")
            lines.append(f"{r.randint(1, 400)} for var k {self.block(1)} endfor")
            self.loops.pop()
        lines.append(" ".join(f"{v} print \" \" print" for v in NUMBERS + ["L", "F", "M"]) + " S print nl")
        return "\n".join(lines) + "\n"


def outcome(binary, source, mode):
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, "p.zvx")
        with open(path, "w") as f:
            f.write(source)
        env = dict(os.environ, ZARVEX_NATIVE=mode, ZARVEX_DIAGNOSTICS="0", ZARVEX_NO_WAIT="1")
        try:
            r = subprocess.run([binary, "p.zvx"], cwd=d, env=env, capture_output=True, timeout=60)
        except subprocess.TimeoutExpired:
            return (b"", "did not end within 60 s", None)
        log = os.path.join(d, "ex.err")
        crash = open(log, "rb").read() if os.path.exists(log) else None
        return (r.stdout, r.returncode, crash)


def check(binary, seed):
    """The difference found, or None; and whether the program ran to its end."""
    source = Generator(seed).program()
    modes = ["0", "all"] + (["1"] if seed % 4 == 0 else [])
    results = [outcome(binary, source, m) for m in modes]
    for m, got in zip(modes[1:], results[1:]):
        if got != results[0]:
            names = ["stdout", "status", "ex.err"]
            diff = [n for n, a, b in zip(names, results[0], got) if a != b]
            return f"seed {seed}, ZARVEX_NATIVE={m}: {', '.join(diff)} differ\n{source}\n" \
                   f"interpreted: {results[0]!r}\nnative: {got!r}", False
    return None, results[0][1] == 0


# Programs that once went wrong, checked before the random ones: values
# kept on the stack over a loop, more than the registers hold, converted
# to doubles at the loop's head (the compiler read below its cache).
FOUND = [
    "5 var total 200 for rand dup total 4 1e20 1e41 .5 endfor\n",
    "5 var total 200 for 0.25 dup total 4 1e20 1e41 .5 7 8 9 endfor 0 print nl\n",
]
# Calls nested deeper than compiled code nests them on the machine stack,
# and past the call depth limit (a failure) from a loop and from a word.
FOUND += [
    "def down dup 0 > if 1 - down 1 + endif enddef 300 for 20000 down drop endfor 100000 down print nl\n",
    "def deeper 1 + deeper enddef 0 deeper\n",
    "def deeper dup 5 mod if 1 + deeper else 1 + deeper endif enddef 0 var n n 3 < while n 1 + var n 0 deeper n "
    "3 < endwhile\n",
]


def check_found(binary):
    problems = []
    for source in FOUND:
        results = [outcome(binary, source, m) for m in ("0", "all", "1")]
        if any(r != results[0] for r in results[1:]):
            problems.append(f"{source}differs: {results!r}")
    return problems


def main():
    binary = os.path.abspath(sys.argv[1])
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 3000
    first = int(sys.argv[3]) if len(sys.argv) > 3 else 1
    jobs = max(1, min(4, os.cpu_count() or 1))
    failures = check_found(binary)
    finished = 0
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        for problem, ok in pool.map(lambda s: check(binary, s), range(first, first + count)):
            if problem:
                failures.append(problem)
            finished += ok
    for f in failures[:3]:
        print(f)
    print(f"native against interpreted: {count} programs, {len(failures)} differ, {finished} ran to their end")
    # Programs that mostly stop early (a word the front end does not know,
    # a failure in the prelude) would compare next to nothing.
    if finished < count // 3:
        print("too few programs ran to their end: the generator is broken")
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
