#!/usr/bin/env python3
"""Random programs of updates, run with the in-place updates and with
ZARVEX_NO_INPLACE=1: both must print the same bytes, end with the same
status and leave the same crash log.

usage: random_updates.py ZARVEX [COUNT [FIRST-SEED]]

Each program keeps lists, a table, strings and a list of strings in
variables and changes them the natural way (set, put, del and chain, on
the variable or on an element of it, through helper words, inside blocks
and loops), with positions now and then out of range and a division by
zero now and then in the middle of an update, so that failures happen
anywhere between a read and its store. The seeds are fixed: a failing
seed can be rerun alone.
"""
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import compare_paths  # noqa: E402

SETUP = """{} 1 0 put 2 0 put 3 0 put var a
"xy" reverse var s
{} 0 3 repeat 0 put 0 3 repeat 0 put 0 3 repeat 0 put var t
{} "ab" reverse 0 put "cd" reverse 0 put var w
0 5 repeat var c
def peek a print nl enddef
def pushx chain enddef
def seta var a enddef
def bump 1 + enddef
def addto var y a y chain var a enddef
def rec dup 0 > if 1 - a 1 chain var a rec else drop endif enddef
def cellbump var cc var rr t rr get cc get 1 + cc set rr set var t enddef
def inc3 3 get 1 + 3 set enddef
"""

# Statements: {p}, {q}, {r} are positions, {v} a value, {f} maybe a failure.
# {s} and {s2} stand for nested statements (blocks and loops).
STATEMENTS = [
    "a {v} chain{f} var a",
    "a {v} {p} put{f} var a",
    "a {p} del{f} var a",
    "a {v} {p} set{f} var a",
    "{v} a chain{f} var a",
    "a {v} pushx{f} var a",
    "a {v} chain peek var a",
    "a {v} chain seta",
    "a {v} chain var b b {v} chain{f} var b 0 var a b var a",
    "a {v} chain getid peek exec var a",
    "a {v} chain 1 if {v} chain endif var a",
    "c {p} get 1 +{f} {q} set var c",
    "c {p} get 2 * {q} set a {v} chain{f} var a var c",
    "c {p} get {v} +{f} {q} set var c",
    "c 6000 for 5 mod 1 + dup swap set endfor{f} var c",
    "t {r} get {v} {p} set{f} {r} set var t",
    "t {r} get {v} chain{f} {r} set var t",
    "t {r} get {p} del{f} {r} set var t",
    "t {r} get {v} {p} set swap {r} rot{f} set var t",
    "t {r} get {v} {p} set{f} {q} set var t",
    "t {r} get {v} {p} set {v} {q} set{f} {r} set var t",
    "t {r} get dup {p} get{f} drop {v} {q} set nip {r} set var t",
    "t {r} get var row{f} 5 var t row var t",
    "t {r} get c {p} get bump {q} set{f} {r} set var t",
    "t {r} get inc3{f} {r} set var t",
    "w {r} get 120 chain{f} {r} set var w",
    "w {r} get \"qq\" chain 65 1 set{f} {r} set var w",
    "s 65 chain{f} var s",
    "s \"ab\" chain{f} var s",
    "{v} addto{f}",
    "{n} rec{f}",
    "{r} {p} cellbump{f}",
    "{{}} 0 40 repeat 0 put 0 40 repeat 0 put {r} get 5 {p} set{f} {r} set print nl",
    "a print nl t print nl",
    "a a {p} get nip 2 *{f} {q} set var a",
    "c c {p} get nip 3 + {q} set{f} var c",
    "a {r} {n} slice nip{f} {v} chain var a",
    "0 3 repeat a {r} {n} slice nip chain{f} var a",
    "a a {r} {n} slice nip chain{f} var a",
    "a reverse{f} var a s reverse var s",
    "a head nip{f} a len nip + print nl",
    "a {v} 2 tolist{f} var a",
    "1 if {s} else {s2} endif",
    "0 if {s} else {s2} endif",
    "3 for drop {s} endfor",
    "2 var n{d} n{d} while {s} n{d} 1 - var n{d} n{d} endwhile",
]


def program(seed):
    rnd = random.Random(seed)

    def position(top):
        return str(rnd.choice([-9, 9, 7])) if rnd.random() < 0.06 else str(rnd.randint(-2, top))

    def statement(depth):
        while True:
            text = rnd.choice(STATEMENTS)
            if depth < 2 or "{s}" not in text:
                break
        fields = {
            "p": position(4), "q": position(4), "r": position(3), "n": str(rnd.randint(0, 3)),
            "v": rnd.choice(["7", "8", '"z"', "{1}", "9.5", "65"]),
            "f": " 0 0 / drop" if rnd.random() < 0.04 else "", "d": str(depth),
        }
        if "{s}" in text:
            fields["s"] = statement(depth + 1)
            fields["s2"] = statement(depth + 1)
        return text.format(**fields)

    body = [statement(0) for _ in range(rnd.randint(3, 25))]
    return SETUP + "\n".join(body) + "\na print nl s print nl t print nl w print nl c print nl\n"


def main():
    binary = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 150
    first = int(sys.argv[3]) if len(sys.argv) > 3 else 1
    failed = 0
    for seed in range(first, first + count):
        e = {"prog": program(seed), "stdin": "", "args": [], "argv": None, "env": {}, "files": {}}
        fast = compare_paths.outcome(binary, e, {})
        copying = compare_paths.outcome(binary, e, {"ZARVEX_NO_INPLACE": "1"})
        differ = [what for what in fast if fast[what] != copying[what]]
        if differ:
            failed += 1
            print(f"FAIL seed {seed}: {', '.join(differ)} differ")
            for what in differ:
                print(f"    in place {fast[what]!r}\n    copying  {copying[what]!r}")
    print(f"{count - failed} of {count} random programs alike both ways")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
