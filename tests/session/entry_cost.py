"""Measures what one entry of `zarvex -i` costs in a session that already
holds a lot, against the same entries in an empty session. Shared by the
test (entry_cost_test.py) and the benchmark (bench/session_entry)."""
import subprocess

ENTRY = "1 2 + drop\n"


def setup(kind):
    """The entries that fill a session before the timed ones."""
    if kind == "empty":
        return ""
    if kind.startswith("words"):
        n = int(kind[5:])
        return " ".join(f"def w{k} {k} 1 + drop enddef" for k in range(n)) + "\n"
    if kind.startswith("vars"):
        # n variables, each read once, and a list of a million numbers on
        # the stack.
        n = int(kind[4:])
        return " ".join(f"{k} var v{k}" for k in range(n)) + "\n{} 1000000 for chain endfor\n"
    raise ValueError(kind)


def ms_per_entry(binary, kind, entries=4000):
    """Milliseconds per entry, measured inside the session with msec (which
    counts seconds, in thousandths)."""
    text = setup(kind) + "msec var started_at\n" + ENTRY * entries + "msec started_at - print\n"
    run = subprocess.run([binary, "-i"], input=text.encode(), capture_output=True, timeout=120)
    if run.returncode != 0:
        raise AssertionError(f"{kind}: status {run.returncode}: {run.stderr[-500:]!r}")
    # The last entry prints the time and then the stack: "\nMS\n[...]".
    last = run.stdout.rstrip(b"\n").rsplit(b"zarvex> ", 2)[-2]
    return float(last.split(b"\n")[0]) * 1000 / entries
