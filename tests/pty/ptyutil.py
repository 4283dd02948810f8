"""Starting a program on a pseudo-terminal and reading its master side,
for the pty tests."""
import os
import select
import time


def spawn(binary, args, folder, env):
    """Starts binary with args on a new pseudo-terminal, in folder, as the
    leader of a session of its own. Returns the child's pid, the master and
    slave descriptors, and the terminal settings before the run."""
    import fcntl
    import pty
    import termios
    master, slave = pty.openpty()
    before = termios.tcgetattr(slave)
    pid = os.fork()
    if pid == 0:
        os.setsid()
        # The terminal becomes the controlling one, so that its keys
        # (Ctrl-C, Ctrl-\\) send their signals.
        fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
        os.close(master)
        for fd in (0, 1, 2):
            os.dup2(slave, fd)
        os.chdir(folder)
        os.execve(binary, [binary] + args, env)
    return pid, master, slave, before


def read_until(fd, needle, timeout=10):
    """Everything the terminal shows until needle appears."""
    data = b""
    end = time.time() + timeout
    while needle not in data:
        left = end - time.time()
        if left <= 0:
            raise AssertionError(f"timed out waiting for {needle!r}; got {data!r}")
        r, _, _ = select.select([fd], [], [], left)
        if not r:
            continue
        try:
            chunk = os.read(fd, 4096)
        except OSError:
            break
        if not chunk:
            break
        data += chunk
    return data


def drain(fd):
    """Whatever the terminal still shows, without waiting for more."""
    data = b""
    while True:
        r, _, _ = select.select([fd], [], [], 0.2)
        if not r:
            return data
        try:
            chunk = os.read(fd, 4096)
        except OSError:
            return data
        if not chunk:
            return data
        data += chunk
