#!/usr/bin/env python3
"""What one entry of `zarvex -i` costs: in an empty session, with 10,000
user words, and with 80,000 variables and a list of a million numbers on
the stack (goal: under 2 ms, and the same as in the empty session).

usage: bench/session_entry.py [ZARVEX]   (default build/zarvex)
"""
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "session"))
from entry_cost import ms_per_entry  # noqa: E402


def main():
    binary = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "zarvex")
    empty = min(ms_per_entry(binary, "empty") for _ in range(3))
    print(f"{'session':<34} {'ms/entry':>9} {'x empty':>8}")
    print(f"{'empty':<34} {empty:9.4f} {1:8.2f}")
    for kind, label in (("words10000", "10,000 user words"), ("vars80000", "80,000 variables, 1M list on stack")):
        ms = min(ms_per_entry(binary, kind) for _ in range(3))
        print(f"{label:<34} {ms:9.4f} {ms / max(empty, 1e-6):8.2f}")


if __name__ == "__main__":
    main()
