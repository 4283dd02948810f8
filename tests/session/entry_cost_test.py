#!/usr/bin/env python3
"""An entry of the interactive mode costs the same in a session that holds
10,000 user words, or 80,000 variables and a list of a million numbers on
the stack, as in an empty one (within a factor of 2; each is the best of
three runs, as the machine may be busy).

usage: entry_cost_test.py ZARVEX
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from entry_cost import ms_per_entry  # noqa: E402


def best(binary, kind):
    return min(ms_per_entry(binary, kind) for _ in range(3))


def main():
    binary = os.path.abspath(sys.argv[1])
    empty = best(binary, "empty")
    failed = False
    for kind in ("words10000", "vars80000"):
        full = best(binary, kind)
        ratio = full / max(empty, 1e-6)
        print(f"{kind}: {full:.4f} ms per entry, empty session {empty:.4f} ms: {ratio:.2f}x")
        failed |= ratio >= 2
    if failed:
        sys.exit("an entry costs more in a full session")
    print("entry cost: ok")


if __name__ == "__main__":
    main()
