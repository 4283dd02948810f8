#!/usr/bin/env python3
"""Drives programs through a pseudo-terminal: "input" echoes what is typed
and edits it itself (backspace erases a character, bytes and columns,
with backspace-space-backspace), and
the terminal settings are the same after the run as before it, whether the
run ended normally, failed, quit, or was stopped by a signal (SIGINT sent
to it, or Ctrl-C and Ctrl-\\ typed).

usage: input_pty_test.py ZARVEX
"""
import os
import signal
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ptyutil import drain, read_until, spawn  # noqa: E402

try:  # a platform without pseudo-terminals skips the test
    import pty  # noqa: F401
    import termios
except ImportError:
    print("no pty support here: skipped")
    sys.exit(0)


def run(binary, program, script):
    """Runs program in a pty; script(master) types into it. Returns the
    exit status, everything the terminal showed, and whether the terminal
    settings were the same afterwards."""
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "p.zvx"), "w") as f:
            f.write(program)
        pid, master, slave, before = spawn(binary, ["p.zvx"], folder, dict(os.environ, TERM="dumb"))
        try:
            shown = script(master, pid)
            _, status = os.waitpid(pid, 0)
            shown += drain(master)
            after = termios.tcgetattr(slave)
        finally:
            os.close(master)
            os.close(slave)
    return status, shown, before == after


def main():
    binary = os.path.abspath(sys.argv[1])

    # Echo and backspace: "abX", backspace, "c", Enter gives "abc".
    def typing(master, pid):
        shown = read_until(master, b"Name? ")
        os.write(master, b"abX\x7fc\r")
        shown += read_until(master, b"=== Press any key to exit ===")
        os.write(master, b"k")
        return shown
    status, shown, same = run(binary, '"Name? " input "[" print print "]" print', typing)
    assert os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0, status
    assert b"Name? abX\b \bc[abc]" in shown, shown
    assert same, "terminal settings changed by a normal run"

    # Backspace erases characters, not bytes: the screen and the line
    # returned agree; a byte that is no part of a valid character stands
    # alone, a combining mark goes with its letter, a wide one takes two
    # columns.
    BS = b"\x7f"
    for typed, returned, erased in (
            (b"a\xc3\xa9\xe2\x82\xac" + BS, b"a\xc3\xa9", b"\b \b"),
            (b"a\xc3\xa9" + BS + BS + b"b", b"b", b""),
            (b"a\xff" + BS, b"a", b"\b \b"),
            (b"x\xe4\xb8\xad" + BS, b"x", b"\b \b\b \b"),
            (b"xe\xcc\x81" + BS, b"x", b"\b \b"),
            (b"\xe2\x82x" + BS, b"\xe2\x82", b"\b \b"),
            (b"x\xf0\x9f\x98\x80z" + BS + BS, b"x", b"z\b \b\b \b\b \b["),
    ):
        def editing(master, pid):
            shown = read_until(master, b"? ")
            os.write(master, typed + b"\r")
            shown += read_until(master, b"=== Press any key to exit ===")
            os.write(master, b"k")
            return shown
        status, shown, same = run(binary, '"? " input "[" print print "]" print', editing)
        assert b"[" + returned + b"]" in shown, (typed, shown)
        assert erased in shown.split(b"? ", 1)[1], (typed, shown)
        assert same, "terminal settings changed"

    # Ctrl-D at an empty line is the end of input: the documented failure.
    def end_of_input(master, pid):
        shown = read_until(master, b"? ")
        os.write(master, b"\x04")
        shown += read_until(master, b"=== Press any key to exit ===")
        os.write(master, b"k")
        return shown
    status, shown, same = run(binary, '"? " input', end_of_input)
    assert os.WIFEXITED(status) and os.WEXITSTATUS(status) == 8, status
    assert b"*** Error detected ***" in shown, shown
    assert same, "terminal settings changed by a failed run"

    # quit while the keyboard is in raw mode.
    def quitting(master, pid):
        shown = read_until(master, b"? ")
        os.write(master, b"x\r")
        return shown
    status, shown, same = run(binary, '"? " input drop 4 quit', quitting)
    assert os.WIFEXITED(status) and os.WEXITSTATUS(status) == 4, status
    assert same, "terminal settings changed by quit"

    # SIGINT in the middle of a read.
    def interrupted(master, pid):
        shown = read_until(master, b"? ")
        os.kill(pid, signal.SIGINT)
        return shown
    status, shown, same = run(binary, '"? " input', interrupted)
    assert os.WIFEXITED(status) and os.WEXITSTATUS(status) == 128 + signal.SIGINT, status
    assert same, "terminal settings changed by SIGINT"

    # The keys that send signals, Ctrl-C and Ctrl-\, in the middle of a read.
    for key, sig in ((b"\x03", signal.SIGINT), (b"\x1c", signal.SIGQUIT)):
        def pressed(master, pid):
            shown = read_until(master, b"? ")
            os.write(master, key)
            return shown
        status, shown, same = run(binary, '"kept" 1 fputs "? " input', pressed)
        assert os.WIFEXITED(status) and os.WEXITSTATUS(status) == 128 + sig, (sig, status)
        assert b"kept" in shown, shown
        assert same, f"terminal settings changed by signal {sig}"
    print("input through a pty: ok")


if __name__ == "__main__":
    main()
