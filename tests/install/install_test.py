#!/usr/bin/env python3
"""make install and make uninstall, into scratch folders.

usage: install_test.py SOURCE_DIR BUILD_DIR

Installs the build below a prefix that already holds a file of its own,
checks that the interpreter, the man page, the manual, the examples and
the editor files are where they belong and work from there (through the
PATH, as a shebang script, through man, the README's links), then
uninstalls and checks that the prefix is exactly as before. Then the
same through DESTDIR.
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "docs"))
from links import broken_links  # noqa: E402
from shipped import man_page_and_licence  # noqa: E402

PROMPT = "\n=== Press any key to exit ==="

# Relative to the prefix: what an install must put there.
EXPECTED = [
    "bin/zarvex",
    "share/man/man1/zarvex.1.gz",
    "share/doc/zarvex/README.md",
    "share/doc/zarvex/LICENSE",
    "share/doc/zarvex/copyright",
    "share/doc/zarvex/docs/guide.md",
    "share/doc/zarvex/docs/words.md",
    "share/doc/zarvex/editors/README.md",
    "share/zarvex/examples/tour.zvx",
    "share/zarvex/examples/wordfreq.zvx",
    "share/zarvex/examples/data/stack-song.txt",
    "share/vim/vimfiles/pack/zarvex/start/zarvex/syntax/zarvex.vim",
    "share/vim/vimfiles/pack/zarvex/start/zarvex/ftdetect/zarvex.vim",
    "share/vim/vimfiles/pack/zarvex/start/zarvex/ftplugin/zarvex.vim",
    "share/emacs/site-lisp/zarvex-mode.el",
    "share/nano/zarvex.nanorc",
    "share/zarvex/editors/vscode/package.json",
    "share/zarvex/editors/vscode/language-configuration.json",
    "share/zarvex/editors/vscode/syntaxes/zarvex.tmLanguage.json",
]

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL " + what)


def tree(root):
    """Every path below root, folders marked with a trailing slash."""
    found = set()
    for d, dirs, files in os.walk(root):
        rel = os.path.relpath(d, root)
        for n in dirs:
            found.add(os.path.normpath(os.path.join(rel, n)) + "/")
        for n in files:
            found.add(os.path.normpath(os.path.join(rel, n)))
    return found


def make(source, build, *args):
    # The test may itself run under make: its jobserver is not ours.
    env = {k: v for k, v in os.environ.items() if k not in ("MAKEFLAGS", "MFLAGS", "MAKELEVEL")}
    return subprocess.run(["make", "-s", "-C", source, "BUILD=" + build] + list(args),
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env, text=True)


def run(command, cwd, path, **kw):
    env = dict(os.environ, PATH=path, TERM="dumb")
    env.pop("MANPATH", None)
    return subprocess.run(command, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=60, **kw)


def installed_works(source, prefix, scratch):
    """The installed files are there and work from where they are."""
    for rel in EXPECTED:
        check(os.path.isfile(os.path.join(prefix, rel)), f"installed {rel}")
    docs = os.path.join(prefix, "share/doc/zarvex")
    check(os.path.realpath(os.path.join(docs, "examples")) == os.path.realpath(os.path.join(prefix, "share/zarvex/examples")),
          "share/doc/zarvex/examples leads to the installed examples")
    broken = broken_links([os.path.join(docs, "README.md"), os.path.join(docs, "docs"),
                           os.path.join(docs, "editors/README.md")])
    check(not broken, "the installed README and manual have working links: " + "; ".join(broken))
    man_ok, licence_ok = man_page_and_licence(source, os.path.join(prefix, "share/man/man1/zarvex.1.gz"),
                                              os.path.join(docs, "copyright"))
    check(man_ok, "zarvex.1.gz holds the man page")
    check(licence_ok, "the copyright file holds the licence")
    check(os.access(os.path.join(prefix, "bin/zarvex"), os.X_OK), "bin/zarvex is executable")
    path = os.path.join(prefix, "bin") + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin")

    script = os.path.join(scratch, "hello")
    with open(script, "w") as f:
        f.write('#!/usr/bin/env zarvex\n"Hello from a script" print\n')
    os.chmod(script, 0o755)
    r = run([script], scratch, path)
    check(r.stdout == "Hello from a script" + PROMPT and r.returncode == 0,
          f"shebang script through the PATH: {r.stdout!r} {r.stderr!r} status {r.returncode}")
    # The README's shebang line for scripts: no exit prompt.
    with open(script, "w") as f:
        f.write('#!/usr/bin/env -S zarvex -q\n"Hello from a script" print nl\n')
    r = run([script], scratch, path)
    check(r.stdout == "Hello from a script\n" and r.returncode == 0,
          f"shebang script with -q: {r.stdout!r} {r.stderr!r} status {r.returncode}")

    # An installed example finds its data next to itself, from any folder.
    r = run(["zarvex", os.path.join(prefix, "share/zarvex/examples/wordfreq.zvx")], scratch, path)
    check(r.returncode == 0 and "stack-song.txt" in r.stdout,
          f"installed wordfreq.zvx runs: {r.stdout[:200]!r} {r.stderr!r} status {r.returncode}")

    if shutil.which("man"):
        # man finds the page through the PATH (bin/ next to share/man/).
        r = run(["man", "-w", "zarvex"], scratch, path)
        check(r.stdout.strip() == os.path.join(prefix, "share/man/man1/zarvex.1.gz"),
              f"man -w zarvex gives {r.stdout.strip()!r} {r.stderr.strip()!r}")
    else:
        print("man is not installed: the man page lookup is not tested")


def main(argv):
    if len(argv) != 3:
        print(__doc__)
        return 2
    source, build = os.path.abspath(argv[1]), os.path.abspath(argv[2])
    with tempfile.TemporaryDirectory() as scratch:
        # A prefix in use: a folder and a file that are not ours must stay.
        prefix = os.path.join(scratch, "home", ".local")
        os.makedirs(os.path.join(prefix, "share", "man"))
        with open(os.path.join(prefix, "share", "man", "other.txt"), "w") as f:
            f.write("not ours\n")
        home = os.path.join(scratch, "home")
        before = tree(home)

        r = make(source, build, "install", "PREFIX=" + prefix)
        check(r.returncode == 0, "make install:\n" + r.stdout)
        if r.returncode == 0:
            installed_works(source, prefix, scratch)
            # A second install over the first changes nothing for uninstall.
            r = make(source, build, "install", "PREFIX=" + prefix)
            check(r.returncode == 0, "second make install:\n" + r.stdout)
        r = make(source, build, "uninstall", "PREFIX=" + prefix)
        check(r.returncode == 0, "make uninstall:\n" + r.stdout)
        after = tree(home)
        check(after == before, f"uninstall leaves the prefix as it was: extra {sorted(after - before)}, "
                               f"missing {sorted(before - after)}")

        r = make(source, build, "uninstall", "PREFIX=" + prefix)
        check(r.returncode != 0 and "nothing to uninstall" in r.stdout,
              f"make uninstall of nothing fails and says so: {r.stdout!r}")

        # A staged install: the files land below DESTDIR, the manifest names
        # them without it.
        stage = os.path.join(scratch, "stage")
        os.mkdir(stage)
        r = make(source, build, "install", "PREFIX=/usr", "DESTDIR=" + stage)
        check(r.returncode == 0, "make install DESTDIR:\n" + r.stdout)
        for rel in EXPECTED:
            check(os.path.isfile(os.path.join(stage, "usr", rel)), f"staged usr/{rel}")
        manifest = os.path.join(stage, "usr/share/zarvex/install_manifest.txt")
        lines = open(manifest).read().split("\n") if os.path.exists(manifest) else []
        check("/usr/bin/zarvex" in lines and not any(stage in l for l in lines),
              "the staged manifest names the final paths")
        r = make(source, build, "uninstall", "PREFIX=/usr", "DESTDIR=" + stage)
        check(r.returncode == 0 and os.listdir(stage) == [],
              f"make uninstall DESTDIR empties the stage: {sorted(tree(stage))}")

        r = make(source, build, "install", "PREFIX=relative/path")
        check(r.returncode != 0 and "absolute" in r.stdout, f"a relative PREFIX is refused: {r.stdout!r}")
    print(f"{len(failures)} failed" if failures else "install: ok")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
