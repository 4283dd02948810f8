#!/usr/bin/env python3
"""Every option and environment variable that --help lists is described
in each page given (the man page, the manual's page on the command line),
and -h gives the same text as --help.

usage: options_documented.py ZARVEX PAGE...
"""
import re
import subprocess
import sys


def main():
    binary, pages = sys.argv[1], sys.argv[2:]
    text = subprocess.run([binary, "--help"], capture_output=True, text=True, check=True).stdout
    short = subprocess.run([binary, "-h"], capture_output=True, text=True, check=True).stdout
    problems = [] if short == text else ["-h and --help give different texts"]
    names = set()
    section = None
    for line in text.splitlines():
        if line.endswith(":") and not line.startswith(" "):
            section = line[:-1]
        elif section == "options":
            names.update(re.findall(r"(?<![\w-])(--?[a-z][a-z-]*)", line.split("  ", 2)[1] if line.startswith("  ") else ""))
        elif section == "environment" and line.startswith("  "):
            names.add(line.split()[0])
    if not names:
        problems.append("no options found in --help")
    for manual in pages:
        # The man page writes a minus as \- and may set a name in bold or italics.
        page = re.sub(r"\\f[BIRP]", "", open(manual, encoding="utf-8").read()).replace("\\-", "-")
        for name in sorted(names):
            if not re.search(r"(?<![\w-])" + re.escape(name) + r"(?![\w-])", page):
                problems.append(f"{name} is listed by --help but not described in {manual}")
    for p in problems:
        print(p)
    print(f"{len(names)} options and variables checked in {len(pages)} pages, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
