#!/usr/bin/env python3
"""Signals under load: a run ended by a signal keeps exactly what it wrote
(no repeated or lost bytes, on standard output and in its files), ends
with 128 + N, does not wait for a standard output nobody reads, passes the
signal to a command it runs, and treats the limits of file size and CPU
time as what they are.

usage: signals_test.py ZARVEX
"""
import os
import random
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time

BINARY = None
failures = []

# Numbered lines, as fast as possible, to standard output and to a file.
HEAVY = b'''"out.txt" "wb" fopen var f
0 var i
1 while
  i 1 + var i
  i print nl
  i tostr "\\n" chain f fputs
  1
endwhile
'''


def check(name, condition, detail=""):
    if not condition:
        failures.append(f"{name}: {str(detail)[:300]}")


def numbered_prefix(data):
    """Whether data is "1\\n2\\n...n\\n" for some n >= 0."""
    lines = data.split(b"\n")
    if lines[-1] != b"":
        return False
    expected = b"".join(b"%d\n" % k for k in range(1, len(lines)))
    return data == expected


class Folder:
    def __enter__(self):
        self.path = tempfile.mkdtemp(prefix="zarvex-signals-")
        return self.path

    def __exit__(self, *exc):
        shutil.rmtree(self.path, ignore_errors=True)


def start(folder, program, **kw):
    with open(os.path.join(folder, "p.zvx"), "wb") as f:
        f.write(program)
    return subprocess.Popen([BINARY, "p.zvx"], cwd=folder, stdin=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, **kw)


def read_file(folder, name):
    with open(os.path.join(folder, name), "rb") as f:
        return f.read()


def writing(folder, p):
    """Waits until the program has started writing its file (a signal that
    came before the interpreter set itself up would just kill it)."""
    written = os.path.join(folder, "out.txt")
    deadline = time.monotonic() + 10
    while not (os.path.exists(written) and os.path.getsize(written)) and p.poll() is None:
        if time.monotonic() > deadline:
            break
        time.sleep(0.002)


def signal_and_wait(p, sig, timeout):
    """Sends sig and waits for the run (killed after timeout seconds);
    returns how long it took to end."""
    began = time.monotonic()
    p.send_signal(sig)
    try:
        p.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        p.kill()
        p.wait()
    return time.monotonic() - began


def signal_during_heavy_output(runs=50):
    """Standard output into a file and into a pipe, the signal at a random
    moment of the output."""
    rng = random.Random(7)
    sigs = (signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGQUIT)
    for n in range(runs):
        sig = sigs[n % len(sigs)]
        to_pipe = n % 2 == 1
        with Folder() as folder:
            out_path = os.path.join(folder, "stdout.txt")
            with open(out_path, "wb") as out:
                p = start(folder, HEAVY, stdout=subprocess.PIPE if to_pipe else out)
                writing(folder, p)
                time.sleep(rng.uniform(0, 0.02))
                p.send_signal(sig)
                shown = p.stdout.read() if to_pipe else None
                p.wait(timeout=10)
            shown = shown if to_pipe else read_file(folder, "stdout.txt")
            where = f"run {n} ({sig.name}, stdout to a {'pipe' if to_pipe else 'file'})"
            check(f"{where}: status", p.returncode == 128 + sig, p.returncode)
            check(f"{where}: standard output", numbered_prefix(shown), shown[-80:])
            check(f"{where}: file", numbered_prefix(read_file(folder, "out.txt")), read_file(folder, "out.txt")[-80:])


def stalled_output_does_not_keep_the_run():
    """Standard output into a FIFO nobody reads: SIGTERM ends the run within
    about a second, and the file holds what the program wrote."""
    with Folder() as folder:
        fifo = os.path.join(folder, "fifo")
        os.mkfifo(fifo)
        reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
        writer = os.open(fifo, os.O_WRONLY)
        try:
            p = start(folder, HEAVY, stdout=writer)
            writing(folder, p)
            time.sleep(0.1)  # the pipe fills up
            took = signal_and_wait(p, signal.SIGTERM, 5)
        finally:
            os.close(writer)
            os.close(reader)
        data = read_file(folder, "out.txt")
        check("stalled output: status", p.returncode == 128 + signal.SIGTERM, p.returncode)
        check("stalled output: ends promptly", took < 2.5, f"{took:.2f} s")
        check("stalled output: file saved", len(data) > 0 and numbered_prefix(data), data[-80:])


def check_gone(name, pid):
    """That process pid has ended (a zombie has too); killed if not."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            alive = f.read().split(")")[-1].split()[0] != "Z"
    except FileNotFoundError:
        alive = False
    check(name, not alive, pid)
    if alive:
        os.kill(pid, signal.SIGKILL)


def command_gets_the_signal():
    """A command still running when the run ends gets the signal too."""
    with Folder() as folder:
        p = start(folder, b'"echo $$ > pid.txt; exec sleep 30" cmd', stdout=subprocess.DEVNULL)
        pid_file = os.path.join(folder, "pid.txt")
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline and not (os.path.exists(pid_file) and os.path.getsize(pid_file)):
            time.sleep(0.02)
        child = int(read_file(folder, "pid.txt"))
        time.sleep(0.1)  # the shell has become sleep
        began = time.monotonic()
        p.send_signal(signal.SIGTERM)
        p.wait(timeout=10)
        check("command: status", p.returncode == 128 + signal.SIGTERM, p.returncode)
        check("command: ends promptly", time.monotonic() - began < 2, time.monotonic() - began)
        check_gone("command: ended with the run", child)


def wait_for_file(folder, name, p, seconds=5):
    path = os.path.join(folder, name)
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline and p.poll() is None and not (os.path.exists(path) and os.path.getsize(path)):
        time.sleep(0.01)
    return os.path.exists(path)


def ignored_mask(folder):
    """The ignored signals of the command the run started, from its
    /proc/PID/status line."""
    line = read_file(folder, "ign.txt").split()
    return int(line[1], 16) if len(line) == 2 else 0


def ignored_signals_stay_ignored():
    """Signals ignored when the run starts (nohup, trap '' HUP, a script's
    background job) do not end it and stay ignored for its commands."""
    program = (b'"grep SigIgn /proc/self/status > ign.txt; echo $PPID > pid.txt" cmd drop '
               b'0.5 sleep "survived" print')
    cases = [
        ("nohup", (signal.SIGHUP,), None),
        ("trap '' TERM", (signal.SIGTERM,), None),
        ("INT and QUIT ignored", (signal.SIGINT, signal.SIGQUIT), None),
        ("a background job of a script", (signal.SIGINT, signal.SIGQUIT), "sh"),
    ]
    for name, sigs, shell in cases:
        with Folder() as folder:
            def ignore(sigs=sigs):
                for sig in sigs:
                    signal.signal(sig, signal.SIG_IGN)
            with open(os.path.join(folder, "p.zvx"), "wb") as f:
                f.write(program)
            if shell:  # sh starts a background job with SIGINT and SIGQUIT ignored
                p = subprocess.Popen(["sh", "-c", f"'{BINARY}' --no-wait p.zvx & wait $!; echo status $?"], cwd=folder,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
            else:
                p = subprocess.Popen([BINARY, "--no-wait", "p.zvx"], cwd=folder, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, preexec_fn=ignore)
            if wait_for_file(folder, "pid.txt", p):
                time.sleep(0.05)
                for sig in sigs:
                    os.kill(int(read_file(folder, "pid.txt")), sig)
            out, _ = p.communicate(timeout=10)
            survived = p.returncode == 0 and out.startswith(b"survived") and (not shell or out.endswith(b"status 0\n"))
            check(f"{name}: the run goes on", survived, (p.returncode, out))
            mask = ignored_mask(folder)
            for sig in sigs:
                check(f"{name}: {sig.name} ignored in the command", mask & (1 << (sig - 1)), hex(mask))


def signal_during_a_command():
    """TERM, HUP or INT while a command runs: the command gets it, the run
    ends with 128 + N when the command ends, and the next command never
    starts; a command that ignores the signal is killed soon after."""
    cases = [
        (signal.SIGTERM, b'"sleep 5" cmd drop "touch AFTER" cmd drop'),
        (signal.SIGHUP, b'"sleep 5" cmd drop "touch AFTER" cmd drop'),
        (signal.SIGINT, b'"sleep 5" cmd drop "touch AFTER" cmd drop'),
        (signal.SIGTERM, b'"echo $$ > pid.txt; trap \'\' TERM; exec sleep 30" cmd drop "touch AFTER" cmd drop'),
    ]
    for sig, program in cases:
        with Folder() as folder:
            p = start(folder, program, stdout=subprocess.DEVNULL)
            time.sleep(0.5)
            took = signal_and_wait(p, sig, 10)
            name = f"{sig.name} during {program[:40]!r}"
            check(f"{name}: status", p.returncode == 128 + sig, p.returncode)
            check(f"{name}: the next command did not start", not os.path.exists(os.path.join(folder, "AFTER")))
            check(f"{name}: ends within the grace time", took < 2, f"{took:.2f} s")
            if os.path.exists(os.path.join(folder, "pid.txt")):
                check_gone(f"{name}: the command was killed", int(read_file(folder, "pid.txt")))


def limits():
    """A file-size limit makes the big write fail instead of killing the
    run (the small file keeps its data); a CPU-time limit ends the run with
    128 + SIGXCPU and its files saved."""
    def file_limit():
        resource.setrlimit(resource.RLIMIT_FSIZE, (100000, 100000))

    with Folder() as folder:
        p = start(folder, b'"small.txt" "wb" fopen var s "kept" s fputs\n'
                          b'"big.txt" "wb" fopen var b\n'
                          b'100000 for drop "0123456789" b fputs endfor\n', stdout=subprocess.DEVNULL,
                  preexec_fn=file_limit)
        p.wait(timeout=20)
        check("file-size limit: not killed", p.returncode >= 0, p.returncode)
        check("file-size limit: small file", read_file(folder, "small.txt") == b"kept", read_file(folder, "small.txt"))

    def cpu_limit():
        resource.setrlimit(resource.RLIMIT_CPU, (1, 5))

    with Folder() as folder:
        p = start(folder, b'"kept.txt" "wb" fopen var f "kept" f fputs 1 while 1 endwhile',
                  stdout=subprocess.DEVNULL, preexec_fn=cpu_limit)
        p.wait(timeout=20)
        check("CPU limit: status", p.returncode == 128 + signal.SIGXCPU, p.returncode)
        check("CPU limit: file saved", read_file(folder, "kept.txt") == b"kept", read_file(folder, "kept.txt"))


def tight_loops_stop_at_once():
    """Loops that run in one item (a sum of the counts, a sum in a float)
    still stop soon after the signal, with their file saved."""
    loops = (b"0 1000000000 for + endfor", b"0.5 1000000000 for + endfor", b"0 1000000000 for drop endfor")
    for loop in loops:
        with Folder() as folder:
            p = start(folder, b'"out.txt" "wb" fopen var f "x" f fputs f fclose ' + loop, stdout=subprocess.DEVNULL)
            writing(folder, p)
            time.sleep(0.05)
            began = time.monotonic()
            p.send_signal(signal.SIGTERM)
            p.wait(timeout=10)
            took = time.monotonic() - began
            check(f"{loop}: status", p.returncode == 128 + signal.SIGTERM, p.returncode)
            check(f"{loop}: stopped at once", took < 1.0, took)


def main():
    global BINARY
    BINARY = os.path.abspath(sys.argv[1])
    for test in (signal_during_heavy_output, stalled_output_does_not_keep_the_run, command_gets_the_signal,
                 ignored_signals_stay_ignored, signal_during_a_command, limits, tight_loops_stop_at_once):
        test()
    if failures:
        print("\n".join(failures))
        sys.exit(1)
    print("signals: ok")


if __name__ == "__main__":
    main()
