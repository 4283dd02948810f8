#!/usr/bin/env python3
"""Includes run downward only: a file under src/ includes project headers
from its own folder or from the folders below it, never above.

usage: includes_test.py SRC
"""
import os
import re
import sys

# Bottom first; the native tier sits below the executor that hands it its
# loops, tools/ (check, trace, profile) on the front end, the language
# server (lsp/) on the tools, and the driver on everything.
LAYERS = ["platform", "values", "core", "words", "native", "executor", "frontend", "tools", "lsp", "driver"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/')


def main():
    src = sys.argv[1]
    wrong = []
    for folder in sorted(os.listdir(src)):
        if not os.path.isdir(os.path.join(src, folder)):
            continue
        if folder not in LAYERS:
            wrong.append(f"src/{folder}: a folder with no place in the layers")
            continue
        # A subfolder (a backend, platform/browser) belongs to its folder's layer.
        for root, dirs, files in os.walk(os.path.join(src, folder)):
            dirs.sort()
            for name in sorted(files):
                path = os.path.join(root, name)
                shown = os.path.relpath(path, src)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if m and m.group(1) in LAYERS and LAYERS.index(m.group(1)) > LAYERS.index(folder):
                            wrong.append(f"src/{shown}:{number}: includes {m.group(1)}/, a layer above")
    for w in wrong:
        print(w)
    print(f"layers: {len(wrong)} wrong includes")
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
