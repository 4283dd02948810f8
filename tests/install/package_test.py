#!/usr/bin/env python3
"""The Debian package that make package builds, taken apart.

usage: package_test.py SOURCE_DIR BUILD_DIR

Builds the package with cpack into a scratch folder and checks with
dpkg-deb its control fields and that it holds exactly what an install
below /usr holds, with the files a Debian package must have (the
copyright file, the man page compressed), then unpacks it and runs the
interpreter from it. Exits with 77 (skipped) when cpack or dpkg-deb is
not installed.
"""
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile

from shipped import man_page_and_licence

SKIP = 77


def out(command, **kw):
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, **kw)


def main(argv):
    if len(argv) != 3:
        print(__doc__)
        return 2
    source, build = os.path.abspath(argv[1]), os.path.abspath(argv[2])
    for tool in ("cpack", "dpkg-deb"):
        if not shutil.which(tool):
            print(f"{tool} is not installed (Debian package dpkg for dpkg-deb): the package is not tested")
            return SKIP
    failures = []

    def check(ok, what):
        if not ok:
            failures.append(what)
            print("FAIL " + what)

    with tempfile.TemporaryDirectory() as scratch:
        r = out(["cpack", "-G", "DEB", "--config", os.path.join(build, "CPackConfig.cmake"), "-B", scratch])
        debs = [n for n in os.listdir(scratch) if n.endswith(".deb")]
        if r.returncode != 0 or len(debs) != 1:
            print("cpack failed:\n" + r.stdout)
            return 1
        deb = os.path.join(scratch, debs[0])

        version = out([os.path.join(build, "zarvex"), "--version"]).stdout.split()[-1]
        info = out(["dpkg-deb", "-I", deb]).stdout
        fields = dict(re.findall(r"^ (\w[\w-]*): (.*)$", info, re.M))
        check(fields.get("Package") == "zarvex", f"Package field: {fields.get('Package')!r}")
        check(fields.get("Version") == version, f"Version {fields.get('Version')!r}, want {version!r}")
        check(debs[0] == f"zarvex_{version}_{fields.get('Architecture')}.deb", f"file name {debs[0]}")
        depends = fields.get("Depends", "")
        check("libc6" in depends, f"Depends: {depends!r}")
        cache = open(os.path.join(build, "CMakeCache.txt")).read()
        # The C++ runtime is a dependency exactly when it is not linked in.
        dynamic_runtime = not re.search(r"^ZARVEX_RUNTIME_LINKED_IN:INTERNAL=ON$", cache, re.M)
        check(("libstdc++6" in depends) == dynamic_runtime,
              f"Depends {depends!r} for a C++ runtime {'not ' if not dynamic_runtime else ''}linked dynamically")
        if re.search(r"^READLINE_LIBRARY:FILEPATH=/", cache, re.M):
            check("libreadline" in depends, f"a readline build depends on readline: {depends!r}")
        for field in ("Maintainer", "Section", "Description"):
            check(fields.get(field), f"{field} field present")
        check(re.fullmatch(r"[^<>]+ <[^@<>\s]+@[^@<>\s]+\.[^@<>\s]+>", fields.get("Maintainer", "")),
              f"Maintainer is a name and an e-mail address: {fields.get('Maintainer')!r}")

        # The package holds what an install below /usr holds, no more, no less.
        stage = os.path.join(scratch, "stage")
        r = out(["cmake", "--install", build, "--prefix", "/usr"], env=dict(os.environ, DESTDIR=stage))
        check(r.returncode == 0, "cmake --install:\n" + r.stdout)
        want = set()
        for d, dirs, files in os.walk(stage):
            links = [n for n in dirs if os.path.islink(os.path.join(d, n))]
            want |= {"/" + os.path.relpath(os.path.join(d, n), stage) for n in files + links}
        listing = out(["dpkg-deb", "-c", deb]).stdout
        # "MODE OWNER SIZE DATE TIME ./PATH", and " -> TARGET" for a link
        got = {line.split(" -> ")[0].split()[-1][1:] for line in listing.splitlines() if not line.startswith("d")}
        check(got == want, f"package contents: extra {sorted(got - want)}, missing {sorted(want - got)}")
        for path in ("/usr/bin/zarvex", "/usr/share/man/man1/zarvex.1.gz", "/usr/share/doc/zarvex/copyright",
                     "/usr/share/doc/zarvex/LICENSE", "/usr/share/doc/zarvex/docs/guide.md",
                     "/usr/share/doc/zarvex/examples", "/usr/share/zarvex/examples/tour.zvx",
                     "/usr/share/vim/vimfiles/pack/zarvex/start/zarvex/syntax/zarvex.vim"):
            check(path in got, f"package holds {path}")
        check("/usr/share/man/man1/zarvex.1" not in got, "the man page is only there compressed")
        check(re.search(r"^-rwxr-xr-x root/root .* \./usr/bin/zarvex$", listing, re.M),
              "usr/bin/zarvex is an executable owned by root")

        unpacked = os.path.join(scratch, "unpacked")
        out(["dpkg-deb", "-x", deb, unpacked])
        r = out([os.path.join(unpacked, "usr/bin/zarvex"), "--version"])
        check(r.stdout == f"zarvex {version}\n", f"the packaged interpreter runs: {r.stdout!r}")
        man_ok, licence_ok = man_page_and_licence(source, os.path.join(unpacked, "usr/share/man/man1/zarvex.1.gz"),
                                                  os.path.join(unpacked, "usr/share/doc/zarvex/copyright"))
        check(man_ok, "the packaged zarvex.1.gz holds the man page")
        check(licence_ok, "the packaged copyright file holds the licence")
        # The changelog in Debian's form: this version first, signed by the maintainer.
        changelog = os.path.join(unpacked, "usr/share/doc/zarvex/changelog.gz")
        text = gzip.open(changelog, "rt").read() if os.path.isfile(changelog) else ""
        check(text.startswith(f"zarvex ({version}) "), f"changelog.gz begins with this version: {text[:60]!r}")
        check(re.search(r"^ -- " + re.escape(fields.get("Maintainer", "?")) + r"  \w{3}, \d\d \w{3} \d{4} ", text, re.M),
              "changelog.gz is signed by the maintainer with a date")
        check(os.path.isfile(os.path.join(unpacked, "usr/share/doc/zarvex/CHANGELOG.md")), "the package holds CHANGELOG.md")
        examples = os.path.join(unpacked, "usr/share/doc/zarvex/examples")
        check(os.path.isfile(os.path.join(examples, "tour.zvx")), "the documentation's examples/ leads to them")
    print(f"{len(failures)} failed" if failures else "package: ok")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
