#!/usr/bin/env python3
"""Every relative link of some Markdown pages leads somewhere: the file or
folder it names exists, and a #fragment names a heading of the page it
points to (as the usual renderers make anchors of headings).

usage: links.py PATH...

Each PATH is a Markdown file or a folder whose *.md files are read. Links
inside fenced blocks and links with a scheme (https:, mailto:) are not
followed.
"""
import os
import re
import sys

FENCED = re.compile(r"^```.*?^```", re.M | re.S)
LINK = re.compile(r"\]\(([^)\s]+)\)")


def anchors(page):
    """The anchors of a page's headings: lower case, punctuation dropped,
    spaces made hyphens; a repeated heading gets -1, -2, ..."""
    found = set()
    with open(page, encoding="utf-8") as f:
        text = FENCED.sub("", f.read())
    for heading in re.findall(r"^#+\s+(.*?)\s*$", text, re.M):
        slug = re.sub(r"[^\w\- ]", "", heading.lower()).replace(" ", "-")
        n, candidate = 0, slug
        while candidate in found:
            n += 1
            candidate = f"{slug}-{n}"
        found.add(candidate)
    return found


def pages(paths):
    for p in paths:
        if os.path.isdir(p):
            yield from sorted(os.path.join(p, n) for n in os.listdir(p) if n.endswith(".md"))
        else:
            yield p


def broken_links(paths):
    """One line for every link of the pages that leads nowhere."""
    broken = []
    for page in pages(paths):
        with open(page, encoding="utf-8") as f:
            text = FENCED.sub("", f.read())
        for link in LINK.findall(text):
            if re.match(r"[a-zA-Z][\w+.-]*:", link):
                continue
            target, _, fragment = link.partition("#")
            path = os.path.normpath(os.path.join(os.path.dirname(page), target)) if target else page
            if not os.path.exists(path):
                broken.append(f"{page}: {link}: {path} does not exist")
            elif fragment and path.endswith(".md") and fragment not in anchors(path):
                broken.append(f"{page}: {link}: no heading makes the anchor #{fragment}")
    return broken


def main(argv):
    if len(argv) < 2:
        print(__doc__)
        return 2
    broken = broken_links(argv[1:])
    for line in broken:
        print(line)
    print(f"{len(list(pages(argv[1:])))} pages checked, {len(broken)} broken links")
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
