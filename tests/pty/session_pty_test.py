#!/usr/bin/env python3
"""Drives `zarvex -i` through a pseudo-terminal: the banner, entries over
several lines, lines typed ahead, a program typed before the prompt
(-i -), a failure the session survives, Ctrl-C at the prompt and in
a running loop, recursion, pause, read and command (the state kept, the
prompt back at once),
signals at an idle prompt, the session's commands, Tab completion, and
Ctrl-D to end with status 0 and the terminal settings as they were.

usage: session_pty_test.py ZARVEX
"""
import os
import shutil
import signal
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ptyutil import drain, read_until, spawn  # noqa: E402

try:  # a platform without pseudo-terminals skips the test
    import pty  # noqa: F401
    import termios
except ImportError:
    print("no pty support here: skipped")
    sys.exit(0)

PROMPT = b"zarvex> "
MORE = b"...> "
CTRL_C, CTRL_D = b"\x03", b"\x04"


class Session:
    """One `zarvex -i` on a terminal of its own, in a temporary folder that
    is also its home (for the history file)."""

    def __init__(self, binary, term="dumb", args=(), ready=PROMPT, setup=None):
        self.folder = tempfile.mkdtemp(prefix="zarvex-pty-")
        if setup:
            setup(self.folder)
        self.pid, self.master, self.slave, self.before = spawn(
            binary, ["-i"] + list(args), self.folder, dict(os.environ, HOME=self.folder, TERM=term))
        self.status = None
        try:
            self.shown = self.until(ready)
        except AssertionError:
            self.close()
            raise

    def until(self, needle, timeout=10):
        return read_until(self.master, needle, timeout)

    def send(self, keys, needle=PROMPT, timeout=10):
        """Types keys and returns what the terminal shows up to needle."""
        os.write(self.master, keys)
        return self.until(needle, timeout)

    def enter(self, line, needle=PROMPT):
        return self.send(line + b"\r", needle)

    def interrupt(self, keys=CTRL_C, within=1.0):
        """Ctrl-C (or a signal through keys=None); the prompt must be back
        within the given seconds. Returns what was shown."""
        began = time.monotonic()
        if keys is None:
            os.kill(self.pid, signal.SIGINT)
        else:
            os.write(self.master, keys)
        shown = self.until(PROMPT)
        took = time.monotonic() - began
        assert took < within, f"the prompt came back after {took:.2f} s"
        return shown

    def wait(self, timeout=10):
        end = time.monotonic() + timeout
        while True:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.status = status
                return status
            if time.monotonic() > end:
                raise AssertionError(f"the session did not end within {timeout} s")
            time.sleep(0.02)

    def close(self):
        same = termios.tcgetattr(self.slave) == self.before
        os.close(self.master)
        os.close(self.slave)
        if self.status is None:
            os.kill(self.pid, signal.SIGKILL)
            self.wait()
        shutil.rmtree(self.folder, ignore_errors=True)
        return same


def ended_with(session, code):
    status = session.wait()
    assert os.WIFEXITED(status) and os.WEXITSTATUS(status) == code, status


def banner_lines_and_failure(s):
    assert b"Zarvex 1.3" in s.shown and b":help" in s.shown and b":quit" in s.shown, s.shown
    s.enter(b"def sq", MORE)
    s.enter(b"dup * enddef")
    assert b"[25]" in s.enter(b"5 sq"), "a definition over two lines"
    history = os.path.join(s.folder, ".zarvex_history")
    if os.path.exists(history):  # built with readline
        with open(history, "rb") as f:
            kept = f.read()
        assert kept.split(b"\n")[-3:-1] == [b"def sq dup * enddef", b"5 sq"], f"one history line per entry: {kept!r}"
    # A failure shows its diagnostics, headed by the one-line summary, and
    # the stack; the whole report is behind :report, its window holding
    # the tokens of the failing entry only.
    out = s.enter(b"1 0 /")
    assert b"zarvex: <entry 3>:1:5: attempt to divide by 0\r\n" in out and b"[25, 1, 0]" in out, out
    assert b":report shows the whole report" in out and b"*** Error detected ***" not in out, out
    out = s.enter(b":report")
    assert b"*** Error detected ***" in out and b"*** Location: .. 1 0 / ..\r\n" in out, out
    assert b"[625]" in s.enter(b"drop drop sq"), "the session goes on after a failure"
    s.enter(b"3 if", MORE)
    s.enter(b"\"yes\" print", MORE)
    assert b"yes" in s.enter(b"endif"), "an if over three lines"
    s.enter(b"0 3 for", MORE)
    assert b"[625, 6]" in s.enter(b"+ endfor"), "a for over two lines"
    s.send(CTRL_D, b"")
    ended_with(s, 0)


def ctrl_c_keeps_the_state(s):
    s.enter(b"7 var kept def twice 2 * enddef 1 2")
    entries = (b"0 1 while 1 + 1 endwhile", b"10 sleep", b"\"? \" input",
               b"def deep 0 200 repeat drop deep enddef deep", b"\"sleep 10\" cmd")
    for entry in entries:
        os.write(s.master, entry + b"\r")
        time.sleep(0.3)
        out = s.interrupt()
        assert b"[1, 2" in out, (entry, out)
        if entry.startswith(b"0 1 while"):
            assert b"interrupted at <entry 2>:1:" in out, out  # where the entry was stopped
        if entry.startswith(b"def deep"):
            assert b' in "deep"\r\n  in "deep", called at <entry ' in out, out
        if entry.endswith(b"cmd"):
            # The command may end, and the entry with it, before Ctrl-C
            # reaches the interpreter: the prompt then takes it.
            time.sleep(0.2)
            drain(s.master)
        else:
            assert b"interrupted" in out, (entry, out)
        if entry.startswith(b"0 1") or entry.endswith(b"cmd"):
            s.enter(b"drop")  # the count, the command's status
    out = s.enter(b"kept twice print")
    assert b"14" in out and b"[1, 2]" in out, out
    s.send(CTRL_D, b"")
    ended_with(s, 0)


def lines_typed_ahead(s):
    # Pasted in one go: the lines after the first arrive while an entry
    # is still open or running, and none of them may be lost.
    shown = s.send(b"def sq\rdup * enddef\r5 sq\r6 sq\r7\r", b"[25, 36, 7]")
    # Ctrl-D only once the prompt reads again: typed while an entry runs,
    # the terminal is in its canonical mode and the kernel takes the key as
    # its own end of file, which never reaches the line editor.
    if PROMPT not in shown.split(b"[25, 36, 7]")[-1]:
        s.until(PROMPT)
    s.send(CTRL_D, b"")
    ended_with(s, 0)


def ctrl_c_drops_the_line(s):
    s.send(b"1 2", b"1 2")
    # On a terminal that knows bracketed paste, readline returns to the
    # start of the line when it lets go of it: ^C must come out before.
    shown = s.interrupt()
    assert shown.startswith(b"^C"), f"^C stands after what was typed: {shown!r}"
    s.enter(b"def half", MORE)
    s.interrupt()  # drops the whole open entry
    out = s.enter(b"3")
    assert b"[3]" in out, out
    s.send(CTRL_D, b"")
    ended_with(s, 0)


ctrl_c_drops_the_line.term = "xterm"


def program_typed_first(s):
    # zarvex -i -: the program is typed as lines up to Ctrl-D, then the
    # prompt comes. (Keys typed while the banner's keyboard mode is still
    # on arrive without their line end: a moment for the reader's mode.)
    time.sleep(0.3)
    s.send(b"1 2 +\r4\r", b"4")
    s.send(CTRL_D)
    assert b"[7]" in s.enter(b"+"), "the typed program ran before the prompt"
    s.send(CTRL_D, b"")
    ended_with(s, 0)


program_typed_first.args = ["-"]
program_typed_first.ready = b"leaves."


def signals_at_an_idle_prompt(s):
    s.enter(b"42")
    s.interrupt(keys=None, within=0.5)
    assert b"[42, 1]" in s.enter(b"1"), "kill -INT at the prompt keeps the session"
    began = time.monotonic()
    os.kill(s.pid, signal.SIGTERM)
    ended_with(s, 128 + signal.SIGTERM)
    assert time.monotonic() - began < 0.5, "SIGTERM at the prompt acts at once"


def commands(s):
    with open(os.path.join(s.folder, "lib.zvx"), "w") as f:
        f.write("def triple 3 * enddef\n10 var ten\n")
    s.enter(b":load lib.zvx")
    out = s.enter(b"ten triple")
    assert b"[30]" in out, out
    assert b"triple" in s.enter(b":words")
    assert b"ten = 10" in s.enter(b":vars")
    assert b"unknown command" in s.enter(b":bogus")
    assert b"no failure in this session yet" in s.enter(b":report")
    assert b"the session starts afresh" in s.enter(b":reset"), ":reset confirms"
    assert b"not recognized" in s.enter(b"triple"), "a fresh session after :reset"
    out = s.enter(b":help SWAP")
    assert b"swap    a b -- b a\r\n" in out and b"example:" in out, out
    out = s.enter(b"help")
    assert b":help shows the commands and :help WORD the entry of a word" in out, out
    s.enter(b":quit 3", b"")
    ended_with(s, 3)


def tab_completes_a_user_word(s):
    s.enter(b"def zebra_stripes 5 enddef")
    s.send(b"zebra_s\t", b"stripes")
    assert b"[5]" in s.enter(b""), "Tab completed the word"
    s.send(CTRL_D, b"")
    ended_with(s, 0)


def history_that_is_no_file(s):
    # A FIFO (nobody writes it, nobody reads it) as the history file: the
    # prompt comes, entries run, the FIFO is left alone.
    assert b"[6]" in s.enter(b"2 3 * "), "an entry ran"
    assert b"[6, 1]" in s.enter(b"1"), "a second entry ran"
    s.send(CTRL_D, b"")
    ended_with(s, 0)


history_that_is_no_file.setup = lambda folder: os.mkfifo(os.path.join(folder, ".zarvex_history"))


def main():
    binary = os.path.abspath(sys.argv[1])
    for case in (banner_lines_and_failure, lines_typed_ahead, ctrl_c_keeps_the_state, ctrl_c_drops_the_line,
                 program_typed_first, signals_at_an_idle_prompt, commands, tab_completes_a_user_word,
                 history_that_is_no_file):
        try:
            s = Session(binary, getattr(case, "term", "dumb"), getattr(case, "args", ()),
                        getattr(case, "ready", PROMPT), getattr(case, "setup", None))
        except AssertionError as e:
            sys.exit(f"{case.__name__}: {e}")
        try:
            case(s)
        except AssertionError as e:
            sys.exit(f"{case.__name__}: {e}")
        finally:
            same = s.close()  # whatever happened: the folder goes
        assert same, f"{case.__name__}: the terminal settings changed"
    print("interactive session through a pty: ok")


if __name__ == "__main__":
    main()
