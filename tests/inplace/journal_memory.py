#!/usr/bin/env python3
"""Loops of updates in place keep the memory they need bounded: whatever
the journal holds for an update (the old elements, the entries) is let go
once nothing needs it, however many passes the loop makes.

usage: journal_memory.py ZARVEX

Each program runs n passes over a table of rows and then 8n; the peak
resident memory may grow by at most a few MiB (a journal that kept every
old row would grow it by tens).
"""
import os
import subprocess
import sys
import tempfile

SETUP = "{} 200 for drop 0 50 repeat 0 put endfor var t 0 1000 repeat var c\n"
# Each loop runs `argument` times; i is 1..200.
LOOPS = {
    "a row copied before it is set back":
        "t i get dup 1 get 1 + 2 set nip i set var t",
    "a row changed twice before it is set back":
        "t i get 7 1 set 8 2 set i set var t",
    "a row changed once before it is set back":
        "t i get 7 1 set i set var t",
    "a row replaced by another":
        "t i get 5 chain 1 del i set var t",
    "a counter":
        "c i get 1 + i set var c",
}
SMALL, FACTOR, ALLOWED_KIB = 20000, 8, 8 * 1024


def peak_kib(binary, path, n):
    # A sanitizer build keeps freed blocks in a quarantine of up to 256 MiB,
    # which would show as growth here: it is turned off for these runs (other
    # builds ignore the variable).
    env = dict(os.environ)
    env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS", ""), "quarantine_size_mb=0"]))
    p = subprocess.Popen([binary, path, str(n)], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                         cwd=os.path.dirname(path), env=env)
    _, status, usage = os.wait4(p.pid, 0)
    if status != 0:
        raise RuntimeError(f"exit status {status}")
    return usage.ru_maxrss


def main():
    binary = sys.argv[1]
    failed = 0
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, "loop.zvx")
        for name, body in LOOPS.items():
            with open(path, "w") as f:
                f.write(SETUP + "argument 2 get tonum for 200 mod 1 + var i " + body + " endfor\n")
            small, large = peak_kib(binary, path, SMALL), peak_kib(binary, path, SMALL * FACTOR)
            if large - small > ALLOWED_KIB:
                failed += 1
                print(f"FAIL {name}: {small} KiB after {SMALL} passes, {large} KiB after {SMALL * FACTOR}")
    print(f"{len(LOOPS) - failed} of {len(LOOPS)} loops in bounded memory")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
