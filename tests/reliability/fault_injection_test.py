#!/usr/bin/env python3
"""Runs a table of programs under zarvex-faults with one fault injected at
every step: each allocation made to fail (once, and from then on), each
write failing with ENOSPC (the disk staying full) or EIO or cut short, each
open refused, each read of standard input or a file failing with EIO. Every run must end without a crash or a sanitizer report,
with a status that says what happened (the program's own, 7 for memory,
74 for a lost write or a failed read, or a failure the refused open leads to) and the report
when it is not the program's own; files and standard output hold a prefix
of what the fault-free run leaves, and all of it when the status is the
program's own (nothing lost in silence).

usage: fault_injection_test.py ZARVEX_FAULTS [-v]
"""
import concurrent.futures
import os
import subprocess
import sys
import tempfile

BINARY = None
VERBOSE = False

BIG = "120 9000 repeat"  # more than one file buffer
PROGRAMS = [
    # (name, arguments, source, standard input, statuses an open refused may add,
    #  options: the fault-free run's "status"; "earlier" contents of files
    #  changed in place; "goes on" after a failure, so that what follows differs)
    ("files", ["p.zvx"], f'''
"a.txt" "w" fopen var a "b.txt" "wb" fopen var b
"one" 10 chain a fputs {BIG} b fputs "two" 10 chain a fputs a fclose
{BIG} b fputs "x" b fputs "written" print
''', b"", {58}),
    ("failure", ["p.zvx"], f'''
"a.txt" "wb" fopen var a {BIG} a fputs "kept" a fputs 1 0 /
''', b"", {58}, {"status": 2}),
    ("quit", ["p.zvx"], '''
"a.txt" "wb" fopen var a "before quit" a fputs 3 quit
''', b"", {58}, {"status": 3}),
    ("update", ["p.zvx"], '''
"u.txt" "wb" fopen var w "0123456789" w fputs w fclose
"u.txt" "ub" fopen var u "ab" u fputs u fgets print u fclose
"u.txt" "rb" fopen fgets print
''', b"", {58}, {"earlier": {"u.txt": [b"0123456789"]}}),
    ("close all", ["p.zvx"], f'''
"a.txt" "wb" fopen var a "b.txt" "wb" fopen var b {BIG} a fputs "b" b fputs -9 fclose "c.txt" "wb" fopen var c
"c" c fputs
''', b"", {58}),
    ("values", ["p.zvx"], '''
"the quick brown fox jumps over the lazy dog" var s s split var w
w sort print w "fox" find print s "o" "0" subst print
{1,{2,"three"},4.5} 2 repeat print w reverse len print s upper print
''', b"", set()),
    ("deep", ["p.zvx"], '''
{} 100 for drop 1 repeat endfor var a {} 100 for drop 1 repeat endfor var b a b == print a b < print
''', b"", set()),
    ("words and a log", ["p.zvx"], '''
def fact dup 1 > if dup 1 - fact * endif enddef
def bad "text" 1 + enddef
"v" var name 10 fact print 5 bad
''', b"", set(), {"status": 14}),
    ("input", ["p.zvx"], '''
"in.txt" "wb" fopen var f 4 for drop 0 fgets f fputs endfor f fclose
"a line" input print
''', b"first\r\nsecond\nthird\rfourth\na line\n", {58}),
    ("output", ["p.zvx"], '''
2000 for "line " swap tostr chain 10 chain 1 fputs endfor
''', b"", set()),
    ("session", ["-i"], None, b'def sq dup * enddef\n"s.txt" "wb" fopen var f\n7 sq tostr f fputs\n1 0 /\nf fclose 4 sq\n',
     {58}, {"goes on": True}),
]


def run(args, source, stdin, fault):
    """One run in a fresh folder: (status, stdout, stderr, {file: bytes})."""
    with tempfile.TemporaryDirectory(prefix="zarvex-faults-") as folder:
        if source is not None:
            with open(os.path.join(folder, "p.zvx"), "w") as f:
                f.write(source)
        env = {k: v for k, v in os.environ.items() if not k.startswith("ZARVEX_")}
        env["HOME"] = folder
        if fault:
            env["ZARVEX_FAULT"] = fault
        r = subprocess.run([BINARY] + args, cwd=folder, input=stdin, capture_output=True, env=env, timeout=60)
        files = {}
        for name in os.listdir(folder):
            if name.endswith(".txt"):
                with open(os.path.join(folder, name), "rb") as f:
                    files[name] = f.read()
    return r.returncode, r.stdout, r.stderr, files


def problems(reference, outcome, extra_statuses, options):
    """What is wrong with a run under a fault, against the fault-free run."""
    ref_status, ref_out, _, ref_files = reference
    status, out, err, files = outcome
    found = []
    if status < 0 or status in (134, 136, 139):
        found.append(f"crashed ({status})")
    for marker in (b"Sanitizer", b"runtime error", b"terminate called", b"LeakSanitizer"):
        if marker in err:
            found.append("sanitizer or runtime report: " + err[err.find(marker) - 100:][:400].decode("latin-1"))
    if status != ref_status:
        if status not in {7, 74} | extra_statuses:
            found.append(f"status {status}, the program's own is {ref_status}")
        told = (b"*** Error detected ***", b"zarvex: cannot write", b"zarvex: cannot read", b"zarvex: out of memory")
        if not any(t in err for t in told):
            found.append(f"status {status} without a report")
    # The run must have done all the fault-free run did when nothing says
    # otherwise: the same status, no more failure reports, no message of
    # lost output or memory.
    said = (err.count(b"*** Error detected ***") > reference[2].count(b"*** Error detected ***")
            or b"zarvex: cannot write" in err or b"zarvex: cannot read" in err or b"zarvex: out of memory" in err)
    complete = status == ref_status and not said
    if options.get("goes on"):
        # A session goes on after a failure, so what follows it differs; it
        # must all be the same when nothing else was reported.
        shown = b"".join(line for line in err.splitlines(True) if not line.startswith(b"zarvex-faults: "))
        if shown != reference[2]:
            return found
        complete = status == ref_status
    if not ref_out.startswith(out) or (complete and out != ref_out):
        found.append(f"standard output {out[-80:]!r}, fault-free {ref_out[-80:]!r}")
    for name, data in ref_files.items():
        got = files.get(name)
        if got is None and not complete:
            continue  # not created: the open was refused, or the run ended before
        earlier = [data] + options.get("earlier", {}).get(name, [])  # a file updated in place
        if got is None or not any(d.startswith(got) for d in earlier) or (complete and got != data):
            found.append(f"{name}: {len(got or b'')} bytes, fault-free {len(data)} (complete: {complete})")
    return found


# Each kind of fault: its ZARVEX_FAULT spec for step n.
FAULTS = [
    ("out of memory once", lambda n: f"alloc:{n}"),
    ("out of memory from then on", lambda n: f"alloc:{n}+"),
    ("disk full", lambda n: f"write:{n}:ENOSPC+"),
    ("I/O error", lambda n: f"write:{n}:EIO"),
    ("short write", lambda n: f"write:{n}:SHORT"),
    ("open refused", lambda n: f"open:{n}:EACCES"),
    ("read error", lambda n: f"read:{n}:EIO"),
    ("no descriptor", lambda n: f"open:{n}:EMFILE"),
    ("executable memory refused", lambda n: f"exec:{n}"),
]

# A loop hot enough for the native tier, whose code memory is refused.
HOT_LOOP = "0 var s 0 var i i 5000 < while s i + 7 mod var s i 1 + var i i 5000 < endwhile s print\n"


def refused_executable_memory():
    """The run goes on interpreted, with the same output, and says so in
    one line with --diagnostics."""
    reference = run(["p.zvx"], HOT_LOOP, b"", None)
    found = []
    for args in (["p.zvx"], ["--diagnostics", "p.zvx"]):
        status, out, err, _ = run(args, HOT_LOOP, b"", "exec:1+")
        if b"zarvex-faults: exec 1" not in err:
            continue  # a build without the native tier asks for none
        if (status, out) != reference[:2]:
            found.append(f"refused executable memory {args}: {status} {out!r}, not {reference[:2]!r}")
        lines = err.count(b"no executable memory")
        if lines != (1 if "--diagnostics" in args else 0):
            found.append(f"refused executable memory {args}: {lines} lines about it on standard error: {err!r}")
    return found


def sweep(program, fault):
    """Injects the fault at steps 1, 2, ... until a run no longer reaches
    the step. Returns (steps, failures)."""
    name, args, source, stdin, extra = program[:5]
    options = program[5] if len(program) > 5 else {}
    reference = run(args, source, stdin, None)
    failures = []
    step = 0
    batch = 8
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        while True:
            specs = [fault[1](step + k + 1) for k in range(batch)]
            outcomes = list(pool.map(lambda spec: run(args, source, stdin, spec), specs))
            reached = [o for o in outcomes if b"zarvex-faults: " in o[2]]
            for spec, outcome in zip(specs, outcomes):
                if b"zarvex-faults: " not in outcome[2]:
                    continue
                for p in problems(reference, outcome, extra, options):
                    failures.append(f"{name}, {fault[0]} ({spec}): {p}")
            step += len(reached)
            if len(reached) < batch:
                return step, failures
            batch = min(batch * 2, 64)


def main():
    global BINARY, VERBOSE
    BINARY = os.path.abspath(sys.argv[1])
    VERBOSE = "-v" in sys.argv
    total, failures = 0, []
    for program in PROGRAMS:
        reference = run(program[1], program[2], program[3], None)
        wanted = (program[5] if len(program) > 5 else {}).get("status", 0)
        if b"Sanitizer" in reference[2] or reference[0] != wanted:
            failures.append(f"{program[0]}: the fault-free run ends with {reference[0]}, not {wanted}: "
                            f"{reference[2][-300:]!r}")
            continue
        for fault in FAULTS:
            steps, found = sweep(program, fault)
            total += steps
            failures += found
            if VERBOSE:
                print(f"{program[0]:16} {fault[0]:28} {steps:5} steps, {len(found)} problems")
    failures += refused_executable_memory()
    if failures:
        print("\n".join(failures[:200]))
        print(f"{len(failures)} problems in {total} runs with a fault")
        return 1
    print(f"fault injection: {len(PROGRAMS)} programs, {total} injection points, all passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
