#!/usr/bin/env python3
"""Faults and limits: whatever the input, a run ends in one of the outcomes
the language defines, never a crash, a hang or lost output.

usage: reliability_test.py ZARVEX
"""
import contextlib
import os
import random
import resource
import signal
import subprocess
import sys
import tempfile
import time

BINARY = None
SANITIZED = False  # AddressSanitizer cannot run under an address-space limit
failures = []


@contextlib.contextmanager
def scratch():
    """A temporary folder, removed with everything in it afterwards."""
    with tempfile.TemporaryDirectory(prefix="zarvex-rel-") as folder:
        yield folder


def limits(stack_kb=None, memory_kb=None):
    """A preexec function that sets the stack and address-space limits."""
    def apply():
        if stack_kb:
            resource.setrlimit(resource.RLIMIT_STACK, (stack_kb * 1024, stack_kb * 1024))
        if memory_kb and not SANITIZED:
            resource.setrlimit(resource.RLIMIT_AS, (memory_kb * 1024, memory_kb * 1024))
    return apply


def run(program, folder=None, stdin=b"", stdout=subprocess.PIPE, timeout=60, preexec_fn=None):
    if folder is None:
        with scratch() as folder:
            return run(program, folder, stdin, stdout, timeout, preexec_fn)
    with open(os.path.join(folder, "p.zvx"), "wb") as f:
        f.write(program)
    return subprocess.run([BINARY, "p.zvx"], cwd=folder, input=stdin, stdout=stdout,
                          stderr=subprocess.PIPE, timeout=timeout, preexec_fn=preexec_fn)


def check(name, condition, detail=""):
    if not condition:
        failures.append(f"{name}: {detail}")


def crashed(status):
    # A negative status is a death by signal; sanitizers report through 1
    # with their own text.
    return status < 0


def signals_keep_written_data():
    for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        with scratch() as folder:
            signal_keeps_written_data(sig, folder)


def signal_keeps_written_data(sig, folder):
    with open(os.path.join(folder, "p.zvx"), "wb") as f:
        f.write(b'"kept.txt" "wb" fopen var f "written before" f fputs "out" print 30 sleep')
    p = subprocess.Popen([BINARY, "p.zvx"], cwd=folder, stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, stdin=subprocess.DEVNULL)
    time.sleep(0.5)
    p.send_signal(sig)
    out, _ = p.communicate(timeout=10)
    check(f"signal {sig}: status", p.returncode == 128 + sig, p.returncode)
    check(f"signal {sig}: output", out == b"out", out)
    data = open(os.path.join(folder, "kept.txt"), "rb").read()
    check(f"signal {sig}: file", data == b"written before", data)


def crash_log_that_cannot_be_created():
    with scratch() as folder:
        os.mkdir(os.path.join(folder, "ex.err"))  # a folder: the log cannot be a file there
        r = run(b"1 0 /", folder)
    check("no ex.err: status", r.returncode == 2, r.returncode)
    check("no ex.err: report", b"*** Location: .. 1 0 / .." in r.stderr, r.stderr)
    if os.geteuid() != 0:  # permissions do not bind root
        with scratch() as folder:
            read_only_folder(folder)


def read_only_folder(folder):
    with open(os.path.join(folder, "p.zvx"), "wb") as f:
        f.write(b"1 0 /")
    os.chmod(folder, 0o555)
    try:
        r = subprocess.run([BINARY, "p.zvx"], cwd=folder, capture_output=True, timeout=60)
    finally:
        os.chmod(folder, 0o755)
    check("read-only folder: status", r.returncode == 2, r.returncode)
    check("read-only folder: report", b"*** Location: .. 1 0 / .." in r.stderr, r.stderr)


def unreadable_source():
    if os.geteuid() == 0:
        return  # root reads every file
    with scratch() as folder:
        unreadable_source_in(folder)


def unreadable_source_in(folder):
    path = os.path.join(folder, "secret.zvx")
    with open(path, "wb") as f:
        f.write(b"1 print")
    os.chmod(path, 0)
    r = subprocess.run([BINARY, "secret.zvx"], cwd=folder, capture_output=True, timeout=60)
    check("unreadable source", r.returncode == 2 and r.stdout == b"couldn't open secret.zvx\n", r)


def standard_output_that_fails():
    program = b'"x" print 100000 for "yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy" print endfor'
    with open("/dev/full", "wb") as full:
        r = run(program, stdout=full)
    check("/dev/full: status", r.returncode == 74, r.returncode)
    check("/dev/full: message", b"cannot write standard output" in r.stderr, r.stderr)
    with scratch() as folder:
        standard_output_closed_or_cut(program, folder)
        tool_output_that_fails(folder)


def tool_output_that_fails(folder):
    # The tools' output follows the program's rules: lost is 74 with a
    # message, a pipe closed early is quiet.
    with open(os.path.join(folder, "c.zvx"), "wb") as f:
        f.write(b"1 2 + print\n")
    tools = [["--check", "c.zvx"], ["--words"], ["--help"], ["--help", "dup"], ["--version"]]
    for args in tools:
        name = " ".join(args)
        with open("/dev/full", "wb") as full:
            r = subprocess.run([BINARY] + args, cwd=folder, stdout=full, stderr=subprocess.PIPE, timeout=60)
        check(f"{name} to /dev/full: status", r.returncode == 74, r.returncode)
        check(f"{name} to /dev/full: message", b"cannot write standard output: No space left on device" in r.stderr,
              r.stderr)
        r = subprocess.run([BINARY] + args, cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                           timeout=60, preexec_fn=lambda: os.close(1))
        check(f"{name} to a closed stdout: status", r.returncode == 74, (r.returncode, r.stderr))
        p = subprocess.Popen(f"'{BINARY}' {name} | head -c 1", shell=True, cwd=folder,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        out, err = p.communicate(timeout=60)
        check(f"{name} to a pipe closed early: no message", len(out) == 1 and err == b"", (out, err))


def non_blocking_standard_output():
    """Standard output on a non-blocking pipe that fills up: the run waits
    for the reader instead of failing, and every byte arrives."""
    import fcntl
    program = b'20000 for "line " swap tostr chain 10 chain print endfor'
    want = b"".join(b"line %d\n" % k for k in range(1, 20001))
    reader, writer = os.pipe()
    fcntl.fcntl(writer, fcntl.F_SETFL, fcntl.fcntl(writer, fcntl.F_GETFL) | os.O_NONBLOCK)
    with scratch() as folder:
        with open(os.path.join(folder, "p.zvx"), "wb") as f:
            f.write(program)
        p = subprocess.Popen([BINARY, "--no-wait", "p.zvx"], cwd=folder, stdin=subprocess.DEVNULL, stdout=writer,
                             stderr=subprocess.PIPE)
        os.close(writer)
        time.sleep(0.3)  # the pipe fills; the run must wait
        data = b""
        while True:
            chunk = os.read(reader, 65536)
            if not chunk:
                break
            data += chunk
        os.close(reader)
        err = p.stderr.read()
        p.wait(timeout=60)
    check("non-blocking stdout: status", p.returncode == 0, (p.returncode, err[-200:]))
    check("non-blocking stdout: every byte", data.startswith(want), (len(data), len(want)))


def standard_output_closed_or_cut(program, folder):
    with open(os.path.join(folder, "p.zvx"), "wb") as f:
        f.write(program)
    r = subprocess.run([BINARY, "p.zvx"], cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                       timeout=60, pass_fds=(), close_fds=True,
                       preexec_fn=lambda: os.close(1))
    check("closed stdout: status", r.returncode == 74, r.returncode)
    p = subprocess.Popen(f"'{BINARY}' p.zvx | head -c 5", shell=True, cwd=folder,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    out, err = p.communicate(timeout=60)
    check("closed pipe: output", out == b"xyyyy", out)
    check("closed pipe: no message", err == b"", err)


def odd_sources():
    r = run(b"", stdin=b"")
    check("empty source", r.returncode == 0, r.returncode)
    rng = random.Random(1234)
    words = [b"1", b"dup", b"if", b"else", b"endif", b"while", b"endwhile", b"for", b"endfor", b"def",
             b"enddef", b"var", b"x", b"/#", b"#/", b'"', b"{1,{2", b"}", b"getid", b"exec", b"exitfor",
             b"0", b"/", b"set", b"get", b"chain", b"slice", b"-1", b"quit", b"tolist", b"input"]
    for k in range(150):
        if k % 2:
            program = bytes(rng.randrange(256) for _ in range(rng.randrange(1, 300)))
        else:
            program = b" ".join(rng.choice(words) for _ in range(rng.randrange(1, 60)))
        try:
            r = run(program, timeout=20)
        except subprocess.TimeoutExpired:
            continue  # a loop the program asked for
        check(f"garbage {k}", not crashed(r.returncode) and b"Sanitizer" not in r.stderr,
              (program, r.returncode, r.stderr[-300:]))


def large_sources():
    big = b"1 drop " * 400000 + b'"end" print'
    r = run(big)
    check("several megabytes", r.returncode == 0 and r.stdout.startswith(b"end"), r.returncode)
    line = b'"' + b"a" * (1 << 20) + b'" len print'
    r = run(line)
    check("a megabyte line", r.stdout.startswith(b"1048576"), r.stdout[:40])
    depth = 100000
    r = run(b"{" * depth + b"7" + b"}" * depth + b" dup print 1 get")
    check("deep literal: status", r.returncode == 0, (r.returncode, r.stderr[-200:]))
    check("deep literal: printed", r.stdout.startswith(b"[" * depth + b"7" + b"]" * depth), r.stdout[:40])


def deep_nesting():
    # A million blocks nested in a word: the front end, the run and the
    # checker take time linear in the depth and no C++ stack per level.
    million = 1000000
    shapes = [
        ("for", b"def w 0 var s" + b" 1 for" * million + b" s 1 + var s" + b" drop endfor" * million +
         b" s print enddef w", b"1"),
        ("if", b"def w" + b" 1 if" * million + b" 7 print" + b" endif" * million + b" enddef w", b"7"),
        ("while", b"def w" + b" 1 while" * million + b" 7 print" + b" 0 endwhile" * million + b" enddef w", b"7"),
    ]
    for name, program, printed in shapes:
        with scratch() as folder:
            start = time.monotonic()
            r = run(program, folder, timeout=300, preexec_fn=limits(stack_kb=8192))
            check(f"nested {name}: run", r.returncode == 0 and r.stdout.startswith(printed),
                  (r.returncode, r.stdout[:20], r.stderr[-200:]))
            c = subprocess.run([BINARY, "--check", "p.zvx"], cwd=folder, capture_output=True, timeout=300,
                               preexec_fn=limits(stack_kb=8192))
            check(f"nested {name}: --check", c.returncode == 0 and b"0 errors" in c.stdout,
                  (c.returncode, c.stdout[-200:], c.stderr[-200:]))
            took = time.monotonic() - start
            check(f"nested {name}: seconds, not minutes", SANITIZED or took < 60, took)


def failure_with_a_huge_list():
    # The crash log shortens long values without building their whole text.
    with scratch() as folder:
        r = run(b"0 3000000 repeat 1 0 /", folder)
        log = open(os.path.join(folder, "ex.err"), "rb").read()
    check("huge list: status", r.returncode == 2, r.returncode)
    check("huge list: log", b"attempt to divide by 0" in log and len(log) < 20000, len(log))


def sessions_draw_different_numbers():
    # Every run seeds "rand" afresh, the interactive mode too.
    draws = set()
    for _ in range(2):
        r = subprocess.run([BINARY, "-i"], input=b"rand print\n", capture_output=True, timeout=60)
        draws.add(r.stdout)
    check("session seeds", len(draws) == 2, draws)


@contextlib.contextmanager
def small_disk():
    """A folder on a 64 KiB tmpfs (None when mounting is not permitted)."""
    with scratch() as folder:
        mounted = os.geteuid() == 0 and subprocess.run(
            ["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", folder],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0
        try:
            yield folder if mounted else None
        finally:
            if mounted:
                subprocess.run(["umount", folder])


def fill_up(folder):
    """Takes all the free space of the disk under folder."""
    fd = os.open(os.path.join(folder, "filler"), os.O_WRONLY | os.O_CREAT)
    try:
        while os.write(fd, b"\0" * 512) > 0:
            pass
    except OSError:
        pass
    os.close(fd)


def run_in(folder, program, before=None, preexec_fn=None):
    """Runs program in folder, calling before(folder) once the program file is there."""
    with open(os.path.join(folder, "p.zvx"), "wb") as f:
        f.write(program)
    if before:
        before(folder)
    return subprocess.run([BINARY, "p.zvx"], cwd=folder, stdin=subprocess.DEVNULL, capture_output=True,
                          timeout=60, preexec_fn=preexec_fn)


def write_errors_on_a_full_disk():
    big = b'"big.txt" "wb" fopen var f 120 200000 repeat f fputs'
    cases = [  # (name, program, fill the disk first, status, message on stderr)
        ("fputs", b'"important.txt" "wb" fopen var g ' + big + b' "important" g fputs g fclose f fclose', False,
         74, b""),
        ("fclose", b'"important.txt" "wb" fopen var g "important" g fputs g fclose "not reached" print', True,
         74, b""),
        ("end of the run", b'"important.txt" "wb" fopen var g "important" g fputs "end" print', True,
         74, b"zarvex: cannot write important.txt: No space left on device"),
        ("quit", b'"important.txt" "wb" fopen var g "important" g fputs 0 quit', True,
         74, b"zarvex: cannot write important.txt"),
        ("a file closed before", b'"small.txt" "wb" fopen var g "kept" g fputs g fclose ' + big, False, 74, b""),
    ]
    with small_disk() as folder:
        if folder is None:
            print("reliability: no tmpfs (needs root), the full-disk cases are skipped")
            return
        for name, program, full, status, message in cases:
            for entry in os.listdir(folder):
                os.remove(os.path.join(folder, entry))
            r = run_in(folder, program, fill_up if full else None)
            check(f"full disk, {name}: status", r.returncode == status, (r.returncode, r.stderr[-300:]))
            check(f"full disk, {name}: report", message in r.stderr and b"not reached" not in r.stdout, r.stderr[-300:])
            if os.path.exists(os.path.join(folder, "big.txt")):
                data = open(os.path.join(folder, "big.txt"), "rb").read()
                check(f"full disk, {name}: what was written", data == b"x" * len(data) and len(data) > 40000,
                      len(data))
            if name == "a file closed before":
                data = open(os.path.join(folder, "small.txt"), "rb").read()
                check(f"full disk, {name}: kept", data == b"kept", data)


def write_error_at_the_file_size_limit():
    def limit_file_size():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (10000, 10000))
    for name, program in [("fputs", b'"big.txt" "wb" fopen var f 120 30000 repeat f fputs "not reached" print'),
                          ("fclose", b'"big.txt" "wb" fopen var f 120 10100 repeat f fputs f fclose')]:
        with scratch() as folder:
            r = run(program, folder, preexec_fn=limit_file_size)
            data = open(os.path.join(folder, "big.txt"), "rb").read()
            log_path = os.path.join(folder, "ex.err")
            log = open(log_path, "rb").read() if os.path.exists(log_path) else b""
        check(f"file-size limit, {name}: status", r.returncode == 74, (r.returncode, r.stderr[-300:]))
        check(f"file-size limit, {name}: on disk", data == b"x" * 10000, len(data))
        check(f"file-size limit, {name}: message", b'cannot write file 3 ("big.txt"): File too large' in log, log)


def standard_input_in_blocks():
    # Line ends of every kind, some of them across the 64 KiB blocks
    # standard input is read in; each line comes back with its length.
    rng = random.Random(7)
    data = bytearray()
    while len(data) < 300000:
        data += b"y" * rng.choice([0, 1, 5, 100, 4000, 65535 - len(data) % 65536])
        data += rng.choice([b"\n", b"\r", b"\r\n", b"\n\r", b"\r\r"])
    data += b"last"
    expected, line, k = [], b"", 0
    while k < len(data):  # the line rules of "0 fgets"
        c = data[k:k + 1]
        k += 1
        if c in (b"\n", b"\r"):
            expected.append(line)
            line = b""
            if c == b"\r" and data[k:k + 1] == b"\n":
                k += 1
        else:
            line += c
    expected.append(line)
    program = b"0 fgets dup -1 != while len print 10 1 fputs 0 fgets dup -1 != endwhile"
    want = b"".join(b"%d\n" % (len(x) + 1) for x in expected[:-1]) + b"%d\n" % len(expected[-1])
    for name, source in [("file", None), ("pipe", "pipe")]:
        with scratch() as folder:
            with open(os.path.join(folder, "in.txt"), "wb") as f:
                f.write(data)
            with open(os.path.join(folder, "p.zvx"), "wb") as f:
                f.write(program)
            if source:
                r = subprocess.run(f"cat in.txt | '{BINARY}' p.zvx", shell=True, cwd=folder, capture_output=True,
                                   timeout=60)
            else:
                with open(os.path.join(folder, "in.txt"), "rb") as stdin:
                    r = subprocess.run([BINARY, "p.zvx"], cwd=folder, stdin=stdin, capture_output=True, timeout=60)
        check(f"line ends from a {name}", r.stdout.startswith(want + b"\n==="), (r.stdout[-200:], want[-200:]))
    # A file on standard input is left where the program stopped reading,
    # for a command and for whatever runs after the interpreter.
    with scratch() as folder:
        with open(os.path.join(folder, "in.txt"), "wb") as f:
            f.write(b"one\ntwo\nthree\nfour\n")
        with open(os.path.join(folder, "p.zvx"), "wb") as f:
            f.write(b'0 fgets print "head -n 1" cmd drop 0 fgets print')
        r = subprocess.run(f"('{BINARY}' p.zvx; echo rest; cat) < in.txt", shell=True, cwd=folder,
                           capture_output=True, timeout=60)
    check("input left to others", r.stdout.startswith(b"one\ntwo\nthree\n") and r.stdout.endswith(b"rest\nfour\n"),
          r.stdout)
    # Reading a large file through standard input costs about what reading
    # it through fopen does (it was a read() per byte).
    with scratch() as folder:
        with open(os.path.join(folder, "in.txt"), "wb") as f:
            f.write(b"a line of the file, of some length\n" * 90000)
        timing = (b"msec var t 0 fgets dup -1 != while drop 0 fgets dup -1 != endwhile msec t - print 32 1 fputs "
                  b'msec var t "in.txt" "r" fopen var f f fgets dup -1 != while drop f fgets dup -1 != endwhile '
                  b"msec t - print")
        ratios = []
        for _ in range(3):
            with open(os.path.join(folder, "in.txt"), "rb") as stdin:
                r = run(timing, folder, stdin=stdin.read())
            parts = r.stdout.split(b"=")[0].split()
            ratios.append((float(parts[0]) + 0.005) / (float(parts[1]) + 0.005))
    check("standard input as fast as a file", min(ratios) < 4, ratios)


def read_errors_are_no_end_of_input():
    """A read the system refuses fails with 74 and its reason, from a
    program and at the session's prompt; the end of the input stays the end."""
    cases = [
        # (what, program or None for a session, redirection, status, reason)
        ("0 fgets of a folder", b"0 fgets print", "< .", 74, b"cannot read standard input: Is a directory"),
        ("input of a folder", b'"? " input print', "< .", 74, b"cannot read standard input: Is a directory"),
        ("0 fgets, input closed", b"0 fgets print", "0<&-", 74, b"cannot read standard input: Bad file descriptor"),
        ("a session on a folder", None, "< .", 74, b"zarvex: cannot read standard input: Is a directory"),
        ("a session, input closed", None, "0<&-", 74, b"zarvex: cannot read standard input: Bad file descriptor"),
        ("0 fgets at the end", b"0 fgets print", "< /dev/null", 0, None),
        ("a session at the end", None, "< /dev/null", 0, None),
    ]
    for what, program, redirection, status, reason in cases:
        with scratch() as folder:
            args = "-i"
            if program is not None:
                with open(os.path.join(folder, "p.zvx"), "wb") as f:
                    f.write(program)
                args = "--no-wait p.zvx"
            r = subprocess.run(f"'{BINARY}' {args} {redirection}", shell=True, cwd=folder, capture_output=True,
                               timeout=60)
            log = b""
            if os.path.exists(os.path.join(folder, "ex.err")):
                with open(os.path.join(folder, "ex.err"), "rb") as f:
                    log = f.read()
        check(f"{what}: status", r.returncode == status, (r.returncode, r.stderr[-300:]))
        if reason:
            check(f"{what}: the reason", reason in (log if program else r.stderr), (log[:300], r.stderr[-300:]))
        elif program:
            check(f"{what}: -1", r.stdout.startswith(b"-1"), r.stdout)


def crlf_line_takes_its_line_feed():
    """After a line that ends in CR LF, a command, and the next process
    reading the same file, start after the LF."""
    with scratch() as folder:
        with open(os.path.join(folder, "in.txt"), "wb") as f:
            f.write(b"a\r\nb\r\nc\n")
        for what, program in [("input then a command", b'"" input drop "od -An -c > rest.txt" cmd drop'),
                              ("0 fgets then a command", b'0 fgets drop "od -An -c > rest.txt" cmd drop'),
                              ("input then the next process", b'"" input drop')]:
            with open(os.path.join(folder, "p.zvx"), "wb") as f:
                f.write(program)
            subprocess.run(f"('{BINARY}' --no-wait p.zvx >/dev/null; [ -e rest.txt ] || od -An -c > rest.txt) < in.txt",
                           shell=True, cwd=folder, capture_output=True, timeout=60)
            with open(os.path.join(folder, "rest.txt"), "rb") as f:
                rest = f.read().split()
            os.remove(os.path.join(folder, "rest.txt"))
            check(f"CR LF, {what}", rest == [b"b", b"\\r", b"\\n", b"c", b"\\n"], rest)


def commands_cost_no_more_with_a_big_heap():
    # Starting a command does not copy the interpreter's memory.
    loop = b'msec var t 20 for drop "true" cmd drop endfor msec t - print'
    small, big = [], []
    for _ in range(3):
        small.append(float(run(loop).stdout.split(b"\n")[0]))
        big.append(float(run(b"0 100000000 repeat var big " + loop).stdout.split(b"\n")[0]))
    check("cmd with a big heap", min(big) < 4 * min(small) + 0.02, (small, big))
    r = run(b'"exit 3" cmd print', stdin=b"")
    check("cmd status", r.stdout.startswith(b"3"), r.stdout)
    os.environ["COMSPEC"] = "/no/such/interpreter"
    try:
        r = run(b'"x" cmd print')
    finally:
        del os.environ["COMSPEC"]
    check("cmd that cannot start", r.stdout.startswith(b"-1"), r.stdout)


def deep_values():
    # Lists nested a million levels deep, compared, searched, sorted,
    # printed, freed and shown in failure messages on an 8 MiB stack (the
    # address-space limit leaves no room for a thread with a larger one).
    def nest(depth, inner):
        return b"%s %d for drop 1 repeat endfor" % (inner, depth)
    million = 1000000
    a, b = nest(million, b"{}"), nest(million, b"{}")
    one, two = nest(million, b"1"), nest(million, b"2")
    cases = [  # (name, program, status, stdout)
        ("<", nest(100000, b"{}") + b" var a a a <", 0, b""),
        ("== equal", a + b" " + b + b" == print", 0, b"1"),
        ("== unequal", one + b" " + two + b" == print", 0, b"0"),
        ("< at the bottom", one + b" " + two + b" < print", 0, b"1"),
        ("compare strings below", nest(million, b'"ab"') + b" " + nest(million, b'"b"') + b" >= print", 0, b"0"),
        ("find", a + b" 1 repeat " + b + b" find print", 0, b"1"),
        ("sort", a + b" " + b + b" " + one + b" 3 tolist sort len print", 0, b"3"),
        ("print", nest(million, b"1000") + b" print", 0, b"[" * million + b"1000" + b"]" * million),
        ("free", a + b" var x {} var x x print", 0, b"[]"),
        ("free shared", nest(million, b"{}").replace(b"1 repeat", b"2 repeat") + b" var x 0 var x x print", 0, b"0"),
        ("failure message", a + b" sqrt", 1, b""),
    ]
    for name, program, status, out in cases:
        r = run(program, timeout=120, preexec_fn=limits(stack_kb=8192, memory_kb=600 * 1024))
        check(f"deep {name}: status", r.returncode == status, (r.returncode, r.stderr[-300:]))
        check(f"deep {name}: output", r.stdout.startswith(out), r.stdout[:60])


def log_of(program, preexec_fn=None, setup=None):
    """Runs a failing program; returns its result and its ex.err (None when absent)."""
    with scratch() as folder:
        if setup:
            setup(folder)
        r = run(program, folder, timeout=120, preexec_fn=preexec_fn)
        path = os.path.join(folder, "ex.err")
        log = open(path, "rb").read() if os.path.isfile(path) and not os.path.islink(path) else None
        return r, log


def bounded_crash_log():
    # Runaway recursion: a short log with both ends of the call chain.
    r, log = log_of(b"def r r enddef r")
    check("runaway recursion: status", r.returncode == 7, r.returncode)
    check("runaway recursion: log", log is not None and len(log) < 300000
          and b"calls left out" in log and b"nested deeper" in log, log and len(log))
    # Under a memory limit, with the data taking most of it, the log is still written.
    many_variables = b" ".join(b'"%s" var v%d' % (b"x" * 3000, k) for k in range(1000)) + b" 1 0 /"
    for name, program, status, expect in [
            ("recursion", b"def r r enddef r", 7, b"active: program"),
            ("huge string", b"120 120000000 repeat 1 0 /", 2, b'stack = ["xxxx'),
            ("huge list", b"1000 20000000 repeat 1 0 /", 2, b"stack = [[1000, 1000"),
            ("many variables", many_variables, 2, b"more variables")]:
        r, log = log_of(program, limits(memory_kb=204800))
        check(f"log under a memory limit, {name}: status", r.returncode == status, (r.returncode, r.stderr[-200:]))
        check(f"log under a memory limit, {name}: log", log is not None and expect in log and len(log) < 300000,
              log and log[:300])


def measured(program):
    """(seconds, peak KB, status) of one run."""
    with scratch() as folder:
        with open(os.path.join(folder, "p.zvx"), "wb") as f:
            f.write(program)
        began = time.monotonic()
        p = subprocess.Popen([BINARY, "p.zvx"], cwd=folder, stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(p.pid, 0)
        return time.monotonic() - began, usage.ru_maxrss, os.waitstatus_to_exitcode(status)


def failure_at_the_call_limit_costs_little():
    # The failure path at the 10,000,000-call limit costs about what
    # returning from the same depth does (it once took 20 times the run).
    returns = b"def r dup 9999990 < if 1 + r endif enddef 0 r"
    fails = b"def r dup 99999990 < if 1 + r endif enddef 0 r"
    ok = min(measured(returns) for _ in range(2))
    failed = min(measured(fails) for _ in range(2))
    check("call limit: status", failed[2] == 7 and ok[2] == 0, (ok, failed))
    check("call limit: time", failed[0] < 2 * ok[0] + 0.3, (ok, failed))
    check("call limit: memory", failed[1] < 1.5 * ok[1] + 20000, (ok, failed))


def crash_log_in_odd_places():
    def symlink(folder):
        with open(os.path.join(folder, "target"), "wb") as f:
            f.write(b"keep")
        os.symlink("target", os.path.join(folder, "ex.err"))
    with scratch() as folder:
        symlink(folder)
        r = run(b"1 0 /", folder)
        kept = open(os.path.join(folder, "target"), "rb").read()
    check("ex.err a symbolic link: status", r.returncode == 2, r.returncode)
    check("ex.err a symbolic link: target untouched", kept == b"keep", kept)
    with scratch() as folder:
        os.mkfifo(os.path.join(folder, "ex.err"))
        try:
            r = run(b"1 0 /", folder, timeout=20)
            check("ex.err a FIFO: status", r.returncode == 2, r.returncode)
        except subprocess.TimeoutExpired:
            check("ex.err a FIFO", False, "hangs")
    # Every descriptor taken by the program's files.
    def few_files():
        resource.setrlimit(resource.RLIMIT_NOFILE, (16, 16))
    r, log = log_of(b'"f" "w" fopen while "f" "w" fopen -1 != endwhile 1 0 /', few_files)
    check("no descriptor left: status", r.returncode == 2, r.returncode)
    check("no descriptor left: log", log is not None and b"attempt to divide by 0" in log, log)


def crash_logs_whole_or_not_at_all():
    # Runs failing at once in one folder: ex.err is always one run's whole
    # log, the same as that run writes alone. Each log is some 100 KB,
    # written in many pieces.
    def program(k):
        return b" ".join(b"%d 1000 repeat var v%d" % (65 + k, j) for j in range(100)) + b" 1 0 /"
    runs = 8
    alone = []
    with scratch() as folder:
        for k in range(runs):
            with open(os.path.join(folder, f"p{k}.zvx"), "wb") as f:
                f.write(program(k))
            r = subprocess.run([BINARY, f"p{k}.zvx"], cwd=folder, stdin=subprocess.DEVNULL, capture_output=True)
            log = open(os.path.join(folder, "ex.err"), "rb").read()
            check(f"crash log alone {k}", r.returncode == 2 and len(log) > 100000, (r.returncode, len(log)))
            alone.append(log)
        for round in range(20):
            procs = [subprocess.Popen([BINARY, f"p{k}.zvx"], cwd=folder, stdin=subprocess.DEVNULL,
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) for k in range(runs)]
            statuses = [p.wait(timeout=60) for p in procs]
            log = open(os.path.join(folder, "ex.err"), "rb").read()
            check(f"concurrent crash logs, round {round}: status", statuses == [2] * runs, statuses)
            if log not in alone:
                check(f"concurrent crash logs, round {round}: one run's whole log", False,
                      f"{len(log)} bytes, begins {log[:80]!r}")
                break
        left = sorted(set(os.listdir(folder)) - {f"p{k}.zvx" for k in range(runs)} - {"ex.err"})
        check("concurrent crash logs: nothing else left", left == [], left)
    # A log that cannot be written whole (the file-size limit) leaves the
    # one before as it was, and no other file.
    def limit_file_size():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (20000, 20000))
    with scratch() as folder:
        with open(os.path.join(folder, "ex.err"), "wb") as f:
            f.write(b"the log before")
        r = run(program(0), folder, preexec_fn=limit_file_size)
        log = open(os.path.join(folder, "ex.err"), "rb").read()
        left = sorted(set(os.listdir(folder)) - {"p.zvx", "ex.err"})
    check("crash log cut short: status", r.returncode == 2, (r.returncode, r.stderr[-300:]))
    check("crash log cut short: the log before kept", log == b"the log before", log[:100])
    check("crash log cut short: nothing else left", left == [], left)


def main():
    global BINARY
    global SANITIZED
    BINARY = os.path.abspath(sys.argv[1])
    with open(BINARY, "rb") as f:
        SANITIZED = b"__asan_init" in f.read()
    for test in (signals_keep_written_data, crash_log_that_cannot_be_created, unreadable_source,
                 standard_output_that_fails,
                 odd_sources, large_sources, deep_nesting, failure_with_a_huge_list, sessions_draw_different_numbers,
                 deep_values, bounded_crash_log, failure_at_the_call_limit_costs_little, crash_log_in_odd_places,
                 write_errors_on_a_full_disk, write_error_at_the_file_size_limit, standard_input_in_blocks,
                 read_errors_are_no_end_of_input, crlf_line_takes_its_line_feed, non_blocking_standard_output,
                 commands_cost_no_more_with_a_big_heap, crash_logs_whole_or_not_at_all):
        test()
    if failures:
        print("\n".join(failures))
        return 1
    print("reliability: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
