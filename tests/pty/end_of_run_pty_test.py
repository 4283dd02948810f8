#!/usr/bin/env python3
"""The end of a run at a terminal: the exit prompt waits for a key and then
ends its line, --no-wait and ZARVEX_NO_WAIT skip the wait but still end
the line, --no-prompt leaves out both, a terminal on standard error
gets the diagnostics without being asked, and Ctrl-C says where the run
was.

usage: end_of_run_pty_test.py ZARVEX
"""
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ptyutil import drain, read_until, spawn  # noqa: E402

try:  # a platform without pseudo-terminals skips the test
    import pty  # noqa: F401
except ImportError:
    print("no pty support here: skipped")
    sys.exit(0)

PROMPT = b"=== Press any key to exit ==="


def run(binary, args, program, script, env=None):
    """Runs zarvex ARGS in a pty with program in p.zvx; script(master, pid)
    drives it. Returns the exit status and everything the terminal showed."""
    folder = tempfile.mkdtemp()
    try:
        with open(os.path.join(folder, "p.zvx"), "w") as f:
            f.write(program)
        environment = {k: v for k, v in os.environ.items() if not k.startswith("ZARVEX_")}
        environment.update(TERM="dumb", **(env or {}))
        pid, master, slave, _ = spawn(binary, args, folder, environment)
        try:
            shown = script(master, pid)
            _, status = os.waitpid(pid, 0)
            shown += drain(master)
        finally:
            os.close(master)
            os.close(slave)
    finally:
        shutil.rmtree(folder)
    return status, shown


def still_waiting(master, pid):
    """Whether the run is still waiting after a pause, showing nothing more."""
    r, _, _ = select.select([master], [], [], 0.3)
    done, _ = os.waitpid(pid, os.WNOHANG)
    return not r and done == 0


def exit_code(status):
    assert os.WIFEXITED(status), status
    return os.WEXITSTATUS(status)


def main():
    binary = os.path.abspath(sys.argv[1])

    # The wait, then the line feed after the key (the terminal shows it as
    # carriage return and line feed).
    def key_ends_the_wait(master, pid):
        shown = read_until(master, PROMPT)
        assert still_waiting(master, pid), "the exit prompt did not wait for a key"
        os.write(master, b"k")
        return shown
    status, shown = run(binary, ["p.zvx"], "1 print", key_ends_the_wait)
    assert exit_code(status) == 0
    assert shown.endswith(PROMPT + b"\r\n"), shown

    # No wait, and still the line end.
    def no_key(master, pid):
        return read_until(master, PROMPT)
    for args, env in ((["--no-wait", "p.zvx"], None), (["p.zvx"], {"ZARVEX_NO_WAIT": "1"})):
        status, shown = run(binary, args, "1 print", no_key, env)
        assert exit_code(status) == 0, (args, env)
        assert shown.endswith(b"1\r\n" + PROMPT + b"\r\n"), (args, env, shown)

    # A failure: the report, the diagnostics unasked, the prompt on
    # standard error, the key, the line end.
    status, shown = run(binary, ["p.zvx"], "def half 0 / enddef\n1 half", key_ends_the_wait)
    assert exit_code(status) == 2
    assert b"p.zvx:1:12: attempt to divide by 0\r\n" in shown, shown
    assert b'  in "half", called at p.zvx:2:3\r\n' in shown, shown
    assert shown.endswith(PROMPT + b"\r\n"), shown

    # The failure with --no-wait.
    status, shown = run(binary, ["--no-wait", "p.zvx"], "drop", no_key)
    assert exit_code(status) == 11
    assert b"there is nothing to drop" in shown and shown.endswith(PROMPT + b"\r\n"), shown

    # A typo at a terminal: the suggestion, and status 1.
    status, shown = run(binary, ["--no-wait", "p.zvx"], "5 dupp print", no_key)
    assert exit_code(status) == 1
    assert b'did you mean "dup"?' in shown, shown
    # --no-prompt (-q): neither the prompt nor its wait, also after a
    # failure; the run ends by itself.
    def ends_by_itself(master, pid):
        shown, deadline = b"", time.monotonic() + 10
        while os.waitid(os.P_PID, pid, os.WEXITED | os.WNOHANG | os.WNOWAIT) is None:
            if time.monotonic() > deadline:
                os.write(master, b"k")
                raise AssertionError(f"the run waited: {shown!r}")
            if select.select([master], [], [], 0.05)[0]:
                shown += os.read(master, 4096)
        return shown
    for args, program, code in ((["-q", "p.zvx"], '"a" print nl', 0), (["--no-prompt", "p.zvx"], "drop", 11)):
        status, shown = run(binary, args, program, ends_by_itself)
        assert exit_code(status) == code, (args, shown)
        assert PROMPT not in shown, (args, shown)
        assert shown.endswith(b"\r\n"), (args, shown)
    # Ctrl-C says where the run was, with the calls that led there; away
    # from a terminal only with --diagnostics.
    def ctrl_c(master, pid):
        time.sleep(0.4)
        os.write(master, b"\x03")
        return ends_by_itself(master, pid)
    looping = "def spin 1 while 1 endwhile enddef\ndef outer spin enddef\nouter\n"
    status, shown = run(binary, ["p.zvx"], looping, ctrl_c)
    assert os.WIFSIGNALED(status) or exit_code(status) == 130, status
    assert b'zarvex: interrupted at p.zvx:1:12 in "spin"\r\n  in "spin", called at p.zvx:2:11\r\n' \
           b'  in "outer", called at p.zvx:3:1\r\n' in shown, shown
    for options, said in (([], False), (["--diagnostics"], True)):
        folder = tempfile.mkdtemp()
        try:
            with open(os.path.join(folder, "p.zvx"), "w") as f:
                f.write(looping)
            environment = {k: v for k, v in os.environ.items() if not k.startswith("ZARVEX_")}
            child = subprocess.Popen([binary] + options + ["p.zvx"], cwd=folder, env=environment,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            time.sleep(0.4)
            child.send_signal(signal.SIGINT)
            _, err = child.communicate(timeout=10)
        finally:
            shutil.rmtree(folder)
        assert child.returncode == 130, (options, child.returncode)
        assert (b"interrupted at p.zvx:1:12" in err) == said, (options, err)
    print("end of run at a terminal: ok")


if __name__ == "__main__":
    main()
