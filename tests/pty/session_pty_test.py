#!/usr/bin/env python3
"""Drives `zarvex -i` through a pseudo-terminal: a definition over two
lines, a call, a failure the session survives, and Ctrl-D to end it with
status 0 and the terminal settings as they were.

usage: session_pty_test.py ZARVEX
"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ptyutil import read_until, spawn  # noqa: E402

try:  # a platform without pseudo-terminals skips the test
    import pty  # noqa: F401
    import termios
except ImportError:
    print("no pty support here: skipped")
    sys.exit(0)


def main():
    binary = os.path.abspath(sys.argv[1])
    home = tempfile.mkdtemp()
    pid, master, slave, before = spawn(binary, ["-i"], home, dict(os.environ, HOME=home, TERM="dumb"))
    try:
        read_until(master, b"zarvex> ")
        os.write(master, b"def sq\n")
        read_until(master, b"...> ")
        os.write(master, b"dup * enddef\n")
        read_until(master, b"zarvex> ")
        os.write(master, b"5 sq\n")
        out = read_until(master, b"zarvex> ")
        assert b"[25]" in out, out
        os.write(master, b"1 0 /\n")
        out = read_until(master, b"zarvex> ")
        assert b"*** Error detected ***" in out and b"[25, 1, 0]" in out, out
        os.write(master, b"drop drop sq\n")
        out = read_until(master, b"zarvex> ")
        assert b"[625]" in out, out
        os.write(master, b"\x04")
        _, status = os.waitpid(pid, 0)
        after = termios.tcgetattr(slave)
    finally:
        os.close(master)
    assert os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0, status
    assert before == after, (before, after)
    print("interactive session through a pty: ok")


if __name__ == "__main__":
    main()
