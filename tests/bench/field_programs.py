#!/usr/bin/env python3
"""The Zarvex versions of the benchmark programs of the field (bench/)
print the published outputs at the small sizes those outputs are given
for. Each program takes its size as its first argument; bench/run times
them at the default size in the program and checks that output against
bench/expected.sha256 and the other languages.

usage: field_programs.py ZARVEX BENCH_FOLDER
"""
import hashlib
import os
import subprocess
import sys
import tempfile

PROMPT = b"\n=== Press any key to exit ==="

TEXT = [
    ("nbody", "1000", b"-0.169075164\n-0.169087605\n"),
    ("spectral_norm", "100", b"1.274219991\n"),
    ("fannkuch_redux", "7", b"228\nPfannkuchen(7) = 16\n"),
    ("binary_trees", "10", b"stretch tree of depth 11\t check: 4095\n"
                           b"1024\t trees of depth 4\t check: 31744\n"
                           b"256\t trees of depth 6\t check: 32512\n"
                           b"64\t trees of depth 8\t check: 32704\n"
                           b"16\t trees of depth 10\t check: 32752\n"
                           b"long lived tree of depth 10\t check: 2047\n"),
]
# Outputs too long to quote: their SHA-256, the beginning shown.
DIGEST = [
    ("fasta", "1000", "62d1e8d0df7938d2aefda9a37887e0389231ea72c099c29a51afb6edca1bdc73",
     b">ONE Homo sapiens alu\nGGCCGGGCGCGGTGGCTCACGCCTGTAATCCCAGCACTTTGGGAGGCCGAGGCGGGCGGA\n"),
    ("mandelbrot", "200", "97610473750700638fc63d13cfa49d339b67c18e7f26b3f9c9acb61e746472d5", b"P4\n200 200\n"),
]


def run(binary, bench, name, size, folder):
    r = subprocess.run([binary, os.path.join(bench, name + ".zvx"), size], cwd=folder, stdin=subprocess.DEVNULL,
                       capture_output=True, timeout=120)
    out = r.stdout[:-len(PROMPT)] if r.stdout.endswith(PROMPT) else r.stdout
    return r.returncode, out, r.stderr


def main():
    binary, bench = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        for name, size, want in TEXT:
            status, out, err = run(binary, bench, name, size, folder)
            if status != 0 or out != want:
                failures.append(f"{name} {size}: status {status}, printed {out[:300]!r}, wanted {want!r} {err[-200:]!r}")
        for name, size, digest, start in DIGEST:
            status, out, err = run(binary, bench, name, size, folder)
            if status != 0 or not out.startswith(start) or hashlib.sha256(out).hexdigest() != digest:
                failures.append(f"{name} {size}: status {status}, printed {out[:120]!r}..., sha256 "
                                f"{hashlib.sha256(out).hexdigest()} {err[-200:]!r}")
    print("\n".join(failures) if failures else "field programs: ok")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
