#!/usr/bin/env python3
"""No key and no stop takes the terminal from the run: random control keys
and escape sequences at the `zarvex -i` prompt and in `input` never crash
the interpreter (a fixed seed, bounded in time, and the sequences that
once crashed first); a crash (SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL)
still puts the terminal settings back before the process dies; and after
a stop from outside (SIGSTOP, the shell's own modes meanwhile, SIGCONT)
the run has its terminal mode back.

usage: keys_pty_test.py ZARVEX [SECONDS]
"""
import os
import random
import resource
import select
import shutil
import signal
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ptyutil import read_until, spawn  # noqa: E402

try:  # a platform without pseudo-terminals skips the test
    import pty  # noqa: F401
    import termios
except ImportError:
    print("no pty support here: skipped")
    sys.exit(0)

PROMPT = b"zarvex> "
SANITIZED = False
INPUT_PROGRAM = '1 while "? " input drop 1 endwhile'

# Every control key but those that stop or quit the run (Ctrl-Z, Ctrl-\)
# and Ctrl-S, which only holds the terminal's output; letters for the
# editor's commands that take one (Ctrl-X e, Ctrl-X ( ...); multi-byte
# characters; and escape sequences, whole and cut short.
KEYS = ([bytes([c]) for c in range(32) if c not in (0x13, 0x1a, 0x1c)]
        + [b"\x7f", b"a", b"e", b"(", b")", b" ", b"\xc3\xa9", b"\xe2\x82\xac", b"\xff"]
        + [b"\x1b[A", b"\x1b[B", b"\x1b[C", b"\x1b[D", b"\x1b[H", b"\x1b[F", b"\x1b[3~", b"\x1b[1;5C",
           b"\x1b[200~", b"\x1b[201~", b"\x1bb", b"\x1bf", b"\x1b.", b"\x1bO", b"\x1b[", b"\x1b[99", b"\x1b"])
# Sequences that crashed or held a line editor once (each is followed by
# Ctrl-C and Ctrl-D).
KNOWN = [b"\x12\x18\r", b"\x12a\x18\r\r", b"\x18(a\rb\r\x18)\x18e", b"\x12\x12\x07\x1b[A\r",
         b"\x1b[200~ab",  # a paste left open, then Ctrl-C
         b"\t\t",  # Tab's question about all the names, then Ctrl-C
         b"\t\t\x04"]  # ... and the end of input


class Terminal:
    """zarvex with args on a terminal of its own, in a temporary folder
    that is also its home."""

    def __init__(self, binary, args, program=None):
        self.folder = tempfile.mkdtemp(prefix="zarvex-keys-")
        if program is not None:
            with open(os.path.join(self.folder, "p.zvx"), "w") as f:
                f.write(program)
        env = {k: v for k, v in os.environ.items() if not k.startswith("ZARVEX_")}
        env.update(HOME=self.folder, TERM="xterm")
        self.pid, self.master, self.slave, self.before = spawn(binary, args, self.folder, env)
        os.set_blocking(self.master, False)
        self.status = None

    def type(self, keys):
        """Types keys, reading what the terminal shows meanwhile; False once
        the run has ended."""
        for k in range(0, len(keys), 64):
            self.send(keys[k:k + 64])
            self.show()
            if self.ended():
                return False
        return True

    def send(self, keys, timeout=10):
        """Writes keys to the terminal; a run that stops taking them fails
        the test instead of holding it."""
        end = time.monotonic() + timeout
        while keys:
            if not select.select([], [self.master], [], 0.05)[1]:
                self.show()
                if self.ended():
                    return
                assert time.monotonic() < end, "the run no longer reads its keys"
                continue
            try:
                keys = keys[os.write(self.master, keys[:16]):]
            except BlockingIOError:
                pass

    def shows(self, needle, timeout):
        """Whether the terminal shows needle within timeout seconds."""
        try:
            read_until(self.master, needle, timeout)
            return True
        except AssertionError:
            return False

    def show(self):
        while select.select([self.master], [], [], 0.005)[0]:
            try:
                if not os.read(self.master, 65536):
                    return
            except OSError:
                return

    def ended(self):
        if self.status is None:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.status = status
        return self.status is not None

    def wait(self, timeout=10):
        end = time.monotonic() + timeout
        while not self.ended() and time.monotonic() < end:
            self.show()
            time.sleep(0.01)
        return self.status

    def settings_kept(self):
        return termios.tcgetattr(self.slave) == self.before

    def close(self):
        if self.status is None:
            os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
        os.close(self.master)
        os.close(self.slave)
        shutil.rmtree(self.folder, ignore_errors=True)


def crashed(status):
    return status is not None and os.WIFSIGNALED(status)


def random_keys(binary, seconds):
    """Random keys at the prompt and in `input` until the time is up; each
    run ends by itself (Ctrl-D at an empty line ends a session, ends the
    input) or is ended by Ctrl-C, and always with the terminal as it was."""
    rng = random.Random(25)
    deadline = time.monotonic() + seconds
    runs = 0
    while time.monotonic() < deadline or runs < 2 * len(KNOWN):
        session = runs % 2 == 0
        t = Terminal(binary, ["-i"] if session else ["--no-wait", "p.zvx"], None if session else INPUT_PROGRAM)
        try:
            read_until(t.master, PROMPT if session else b"? ")
            keys = KNOWN[runs // 2] if runs < 2 * len(KNOWN) else b"".join(rng.choice(KEYS) for _ in range(400))
            if not session:
                keys = keys.replace(b"\x03", b"")  # Ctrl-C ends the program: fewer keys would be tried
            if t.type(keys):
                # A key for a pending prefix (Ctrl-V, Ctrl-X), Ctrl-C to give
                # up whatever the editor is in, Ctrl-D at the empty line.
                for _ in range(5):
                    t.send(b"a\x03")
                    if not session or t.shows(PROMPT, 3) or t.ended():
                        break
                for _ in range(5):
                    if not session or t.ended():
                        break
                    t.send(b"\x04")
                    if t.wait(2) is None:
                        t.send(b"a\x03")
                        t.shows(PROMPT, 3)
            status = t.wait()
            assert not crashed(status), f"signal {os.WTERMSIG(status)} after keys {keys!r}"
            assert status is not None, f"still running after keys {keys!r}"
            assert t.settings_kept(), f"terminal settings changed after keys {keys!r}"
        finally:
            t.close()
        runs += 1


def crash_restores_the_terminal(binary):
    """A fatal signal at the prompt (readline's modes) and in `input` (the
    interpreter's raw mode): the process dies of it, the settings are back."""
    for sig in (signal.SIGSEGV, signal.SIGBUS, signal.SIGABRT, signal.SIGFPE, signal.SIGILL):
        for session in (True, False):
            t = Terminal(binary, ["-i"] if session else ["p.zvx"], None if session else '"? " input')
            try:
                read_until(t.master, PROMPT if session else b"? ")
                assert not t.settings_kept(), "the run did not change the terminal's modes"
                os.kill(t.pid, sig)
                status = t.wait()
                where = f"{sig.name} {'at the prompt' if session else 'in input'}"
                # A sanitizer's handler reports the signal and exits.
                died = crashed(status) and os.WTERMSIG(status) == sig
                assert died or (SANITIZED and status is not None and status != 0), f"{where}: status {status}"
                assert t.settings_kept(), f"{where}: the terminal was left in the run's modes"
            finally:
                t.close()


def continue_gives_the_mode_back(binary):
    """Stopped from outside while reading, the shell's modes set meanwhile
    (canonical, echo), continued: the mode the read needs is back, and the
    line typed then is read as usual."""
    for session in (True, False):
        t = Terminal(binary, ["-i"] if session else ["--no-wait", "p.zvx"],
                     None if session else '"? " input "[" print print "]" print')
        try:
            read_until(t.master, PROMPT if session else b"? ")
            time.sleep(0.1)
            reading = termios.tcgetattr(t.slave)
            os.kill(t.pid, signal.SIGSTOP)
            time.sleep(0.1)
            termios.tcsetattr(t.slave, termios.TCSANOW, t.before)
            os.kill(t.pid, signal.SIGCONT)
            time.sleep(0.2)
            now = termios.tcgetattr(t.slave)
            where = "at the prompt" if session else "in input"
            assert now[3] & (termios.ICANON | termios.ECHO) == 0, f"{where}: not raw after SIGCONT"
            assert now == reading, f"{where}: other modes after SIGCONT"
            t.send(b"2 3 +\r" if session else b"ok\r")
            shown = read_until(t.master, b"[5]" if session else b"[ok]")
            if session:
                t.send(b"\x04")
            status = t.wait()
            assert status is not None and os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0, status
            assert t.settings_kept(), f"{where}: terminal settings changed"
        finally:
            t.close()


def main():
    global SANITIZED
    binary = os.path.abspath(sys.argv[1])
    with open(binary, "rb") as f:
        SANITIZED = b"__asan_init" in f.read()
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 20
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))  # the crashes leave no core files
    cases = (lambda: random_keys(binary, seconds), lambda: crash_restores_the_terminal(binary),
             lambda: continue_gives_the_mode_back(binary))
    names = ("random keys", "a crash restores the terminal", "SIGCONT gives the mode back")
    for name, case in zip(names, cases):
        try:
            case()
        except AssertionError as e:
            sys.exit(f"{name}: {e}")
    print("keys, crashes and stops at a terminal: ok")


if __name__ == "__main__":
    main()
