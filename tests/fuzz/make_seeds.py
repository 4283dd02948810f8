#!/usr/bin/env python3
"""Writes the programs of tests/programs/*.cases as single files: the seed
corpus of the fuzzer.

usage: make_seeds.py TESTS_DIR OUT_DIR
"""
import os
import sys

sys.path.insert(0, os.path.join(sys.argv[1], "programs"))
import run_cases  # noqa: E402

out = sys.argv[2]
os.makedirs(out, exist_ok=True)
count = 0
for name in sorted(os.listdir(os.path.join(sys.argv[1], "programs"))):
    if not name.endswith(".cases"):
        continue
    for case in run_cases.parse(os.path.join(sys.argv[1], "programs", name)):
        prog = run_cases.expectations(case)["prog"]
        with open(os.path.join(out, f"{name[:-6]}-{count:04d}.zvx"), "wb") as f:
            f.write(prog.encode("latin-1"))
        count += 1
# Inputs the fuzzer once found trouble with stay in the seeds.
regressions = os.path.join(sys.argv[1], "fuzz", "regressions")
for name in sorted(os.listdir(regressions)):
    with open(os.path.join(regressions, name), "rb") as src, open(os.path.join(out, "regression-" + name), "wb") as dst:
        dst.write(src.read())
    count += 1
print(f"{count} seeds in {out}")
