#!/usr/bin/env python3
"""The language server in Neovim (headless, its built-in client): a typo
is underlined with the did-you-mean text, hover on "dup" shows its stack
effect, and go to definition lands on the def. Skipped where nvim is not
installed or the build has no language server.

usage: neovim_test.py ZARVEX
"""
import os
import shutil
import subprocess
import sys
import tempfile

PROGRAM = """def sq dup * enddef
3 sq prnt
"""


def main():
    binary = os.path.abspath(sys.argv[1])
    nvim = shutil.which("nvim")
    if not nvim:
        print("skipped: nvim is not installed (Debian: apt-get install neovim)")
        return 0
    probe = subprocess.run([binary, "--lsp"], stdin=subprocess.DEVNULL, capture_output=True, text=True)
    if "no language server" in probe.stderr:
        print("skipped: this build has no language server (install nlohmann-json3-dev and build again)")
        return 0
    work = tempfile.mkdtemp(prefix="zarvex-nvim-")
    try:
        program = os.path.join(work, "prog.zvx")
        with open(program, "w") as f:
            f.write(PROGRAM)
        out = os.path.join(work, "seen.txt")
        env = dict(os.environ, ZARVEX_BINARY=binary, ZARVEX_FILE=program, ZARVEX_OUT=out, HOME=work,
                   XDG_CONFIG_HOME=os.path.join(work, "config"), XDG_DATA_HOME=os.path.join(work, "data"),
                   XDG_STATE_HOME=os.path.join(work, "state"), XDG_CACHE_HOME=os.path.join(work, "cache"))
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "neovim_test.lua")
        subprocess.run([nvim, "--headless", "--clean", "-n", "-i", "NONE", "-c", "luafile " + script], env=env,
                       cwd=work, stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
        seen = open(out).read() if os.path.exists(out) else ""
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(seen, end="")
    lines = seen.splitlines()
    expectations = [
        ("the typo is underlined with the did-you-mean text",
         "diagnostic 1 5 1 9 1 unknown word 'prnt'; did you mean 'print'?" in lines),
        ("hover on dup shows its stack effect", any(l.startswith("hover") and "x -- x x" in l for l in lines)),
        ("go to definition lands on the def", "definition 1 4" in lines),
        ("no error in the editor", not any(l.startswith("error") for l in lines)),
    ]
    failed = [name for name, ok in expectations if not ok]
    for name in failed:
        print("FAIL", name)
    print("neovim:", "failed" if failed else "passed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
