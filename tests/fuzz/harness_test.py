#!/usr/bin/env python3
"""The fuzz target's harness, run without the fuzzer (tests/fuzz/replay.cpp).

usage: harness_test.py REPLAY

- The output budget may run out anywhere, in an entry's stack display too,
  and the run then ends as a run, never through std::terminate.
- Every input has the whole budget, whatever the inputs before it printed.
- A run whose every step is heavy ends within the budget of time.
- The scratch folder goes when the process ends, in whatever way it ends
  (a crash or a kill runs no exit handlers).
"""
import os
import signal
import subprocess
import sys
import tempfile
import time

REPLAY = sys.argv[1]
BUDGET = 1 << 20  # FUZZ_OUTPUT_BUDGET in src/platform/console.cpp
SESSION = b"\x01"

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def run(tmp, *inputs):
    """Writes the inputs as files and replays them in one process."""
    paths = []
    for k, data in enumerate(inputs):
        path = os.path.join(tmp, f"input{k}")
        with open(path, "wb") as f:
            f.write(data)
        paths.append(path)
    env = dict(os.environ, TMPDIR=tmp)
    r = subprocess.run([REPLAY] + paths, env=env, capture_output=True, timeout=120)
    for path in paths:
        os.unlink(path)
    return r


def scratch_folders(tmp):
    return [n for n in os.listdir(tmp) if n.startswith("zarvex-fuzz-")]


def wait_for(condition, seconds=10):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(0.02)
    return condition()


def budget_runs_out_anywhere(tmp):
    # An entry printing n bytes after the prompt "zarvex> ", then the stack
    # shown after it: over the offsets below, the budget runs out in the
    # print, in the stack display and in the next prompt.
    for short in range(0, 24):
        n = BUDGET - len("zarvex> ") - short
        entry = SESSION + b"'x' %d repeat print 7\n1 2 +\n" % n
        r = run(tmp, entry)
        check(r.returncode == 0 and b"terminate" not in r.stderr,
              f"session printing {n} bytes: status {r.returncode}, stderr {r.stderr[-300:]!r}")
    # The same in a program: a loop printing past the budget ends the run.
    r = run(tmp, b"1 while 'x' 1000 repeat print 1 endwhile")
    check(r.returncode == 0 and 0 < len(r.stdout) <= BUDGET,
          f"program printing past the budget: status {r.returncode}, {len(r.stdout)} bytes")


def time_budget(tmp):
    # Every step of this loop works through three million elements: within
    # the budget of steps it would run for minutes; the time budget ends it.
    began = time.monotonic()
    r = run(tmp, b"1 while 7 3000000 repeat sum drop 1 endwhile")
    took = time.monotonic() - began
    check(r.returncode == 0 and took < 20, f"a loop of heavy steps: status {r.returncode} after {took:.1f} s")


def budget_per_input(tmp):
    # Nearly the whole budget in the first input; the second one's output
    # must all come out.
    first = b"'x' %d repeat print" % (BUDGET - 1000)
    second = b"'y' 300000 repeat print \"END-OF-SECOND\" print"
    for name, inputs in [("program", (first, second)),
                         ("session", (SESSION + first + b"\n", SESSION + second + b"\n"))]:
        r = run(tmp, *inputs)
        check(r.returncode == 0 and b"END-OF-SECOND" in r.stdout,
              f"{name}: the second input's output was cut (status {r.returncode})")


def scratch_removed(tmp):
    r = run(tmp, b'"a" print')
    check(r.returncode == 0, f"plain run: status {r.returncode}")
    check(wait_for(lambda: not scratch_folders(tmp)), f"after a normal end: {scratch_folders(tmp)} left")
    # A FIFO as an input holds the replay after its initialisation, the
    # folder made, until the signal ends it without its exit handlers.
    for sig in (signal.SIGKILL, signal.SIGSEGV, signal.SIGABRT):
        fifo = os.path.join(tmp, "held")
        os.mkfifo(fifo)
        # A sanitizer's build would take the signal for a crash of its own
        # and exit 1: it is told to leave SEGV and ABRT to their default.
        asan = ":".join(o for o in (os.environ.get("ASAN_OPTIONS"), "handle_segv=0:handle_abort=0") if o)
        p = subprocess.Popen([REPLAY, fifo], env=dict(os.environ, TMPDIR=tmp, ASAN_OPTIONS=asan),
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        made = wait_for(lambda: scratch_folders(tmp))
        check(made, f"{sig.name}: no scratch folder in TMPDIR")
        p.send_signal(sig)
        p.wait(timeout=30)
        os.unlink(fifo)
        check(p.returncode == -sig, f"{sig.name}: ended with {p.returncode}")
        if made:
            check(wait_for(lambda: not scratch_folders(tmp)),
                  f"ended by {sig.name}: {scratch_folders(tmp)} left")


with tempfile.TemporaryDirectory() as tmp:
    for test in (budget_runs_out_anywhere, time_budget, budget_per_input, scratch_removed):
        test(tmp)
    wait_for(lambda: not scratch_folders(tmp))

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
