#!/usr/bin/env python3
"""What each make command builds, read off a dry run of a fresh configure.

usage: targets_test.py SOURCE_DIR

The default target (make build, make run, make install, the package)
builds the interpreter and nothing that only the tests use; the target
zarvex_tests, which make test builds, builds every test program. Nothing
is compiled: the build system only says what it would run.
"""
import glob
import os
import re
import subprocess
import sys
import tempfile

SOURCE = os.path.abspath(sys.argv[1])

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def compiled(build, target):
    """The source files a build of target would compile."""
    cmd = ["cmake", "--build", build] + (["--target", target] if target else []) + ["--", "-n", "-k"]
    r = subprocess.run(cmd, capture_output=True, text=True)
    return set(os.path.relpath(p, SOURCE) for p in re.findall(r"-c (\S+\.cpp)", r.stdout))


# Sources of programs only the tests use, and the interpreter's own.
TEST_ONLY = sorted(os.path.relpath(p, SOURCE) for p in glob.glob(os.path.join(SOURCE, "tests", "unit", "*.cpp")))
TEST_ONLY += ["tests/reliability/fault_injection.cpp", "tests/fuzz/replay.cpp", "tests/fuzz/fuzz_target.cpp"]
INTERPRETER = ["src/driver/main.cpp", "src/executor/process.cpp"]

with tempfile.TemporaryDirectory() as tmp:
    build = os.path.join(tmp, "build")
    r = subprocess.run(["cmake", "-S", SOURCE, "-B", build, "-G", "Unix Makefiles"], capture_output=True, text=True)
    if r.returncode != 0:
        print("cmake failed:\n" + r.stdout + r.stderr)
        sys.exit(1)
    default = compiled(build, None)
    tests = compiled(build, "zarvex_tests")
    for source in INTERPRETER:
        check(source in default, f"the default target does not build {source}")
    for source in TEST_ONLY:
        check(source not in default, f"the default target builds {source}, which only the tests use")
        check(source in tests, f"zarvex_tests does not build {source}")

    # The Makefile: make test builds zarvex_tests before it runs ctest; make
    # run and make install do not.
    def recipe(goal):
        r = subprocess.run(["make", "-n", "-C", SOURCE, goal, "BUILD=" + build], capture_output=True, text=True)
        return r.stdout

    check("--target zarvex_tests" in recipe("test"), "make test does not build zarvex_tests")
    for goal in ("run", "build", "install"):
        check("zarvex_tests" not in recipe(goal), f"make {goal} builds zarvex_tests")

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
