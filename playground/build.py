#!/usr/bin/env python3
"""Assembles the playground: a folder of static files.

usage: build.py SOURCE_DIR WASM_BUILD_DIR OUT_DIR

Copies the page (index.html, app.js, worker.js, sw.js, style.css), the
interpreter (zarvex.js, zarvex.wasm from the emcmake build) and the
manual (docs/*.md, as plain pages), and writes catalog.js: the
predefined words (taken from the VS Code grammar in editors/, which the
editor test keeps equal to `zarvex --words`), the example programs of
examples/, the tutorial's programs and the files a program can open.
"""
import html
import json
import os
import re
import shutil
import sys

PAGE_FILES = ["index.html", "app.js", "worker.js", "sw.js", "style.css"]


def predefined_words(source):
    path = os.path.join(source, "editors", "vscode", "syntaxes", "zarvex.tmLanguage.json")
    with open(path, encoding="utf-8") as f:
        grammar = json.load(f)
    match = grammar["repository"]["predefined-words"]["match"]
    inner = re.fullmatch(r"\(\?<!\\S\)\(\?i:(.*)\)\(\?!\\S\)", match).group(1)
    return [re.sub(r"\\(.)", r"\1", w) for w in inner.split("|")]


def examples(source):
    folder = os.path.join(source, "examples")
    found = []
    for name in sorted(os.listdir(folder)):
        if name.endswith(".zvx"):
            with open(os.path.join(folder, name), encoding="utf-8") as f:
                found.append({"name": name, "code": f.read()})
    return found


FENCE = re.compile(r'^```zarvex(?: name=(\S+))?(?: args="([^"]*)")?\n(.*?)^```\n(?:\n```stdin\n(.*?)^```\n)?', re.S | re.M)
FILE_FENCE = re.compile(r"^```file (\S+)\n(.*?)^```\n", re.S | re.M)


def tutorial_programs(source):
    with open(os.path.join(source, "docs", "tutorial.md"), encoding="utf-8") as f:
        text = f.read()
    found = []
    for m in FENCE.finditer(text):
        heading = re.findall(r"^## (.*)$", text[: m.start()], re.M)
        section = heading[-1] if heading else "Tutorial"
        count = sum(1 for p in found if p["section"] == section) + 1
        name = m.group(1) or f"{section} {count}"
        if m.group(2):
            name += " " + m.group(2)
        files = {f.group(1): f.group(2) for f in FILE_FENCE.finditer(text, 0, m.start())}
        found.append({"section": section, "name": name, "code": m.group(3), "input": m.group(4) or "",
                      "args": m.group(2) or "", "files": files})
    return found


def data_files(source):
    files = {}
    folder = os.path.join(source, "examples", "data")
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            files[name] = f.read()
    files["numbers.txt"] = "".join(f"{n}\n" for n in (3, 14, 15, 92, 65, 35))
    files["notes.txt"] = "buy milk\ncall Ada\nwrite the report\n"
    return files


def page_link(m):
    """A link to another page of the manual, all of which (README.html
    too) stand in one folder here."""
    target = m.group(2)
    if target in ("README", "../README"):
        target = "README"
    elif target.startswith("docs/"):
        target = target[5:]
    elif "/" in target:
        return m.group(1)  # a file of the source tree that the playground does not hold
    return f'<a href="{target}.html{m.group(3) or ""}">{m.group(1)}</a>'


def inline(text):
    text = html.escape(text, quote=False)
    text = re.sub(r"`([^`]+)`", r"<code>\1</code>", text)
    text = re.sub(r"\[([^\]]+)\]\(([^)#]*?)\.md(#[^)]*)?\)", page_link, text)
    text = re.sub(r"\[([^\]]+)\]\(([^)]+)\)",
                  lambda m: f'<a href="{m.group(2)}">{m.group(1)}</a>' if m.group(2).startswith(("#", "http"))
                  else m.group(1), text)
    return re.sub(r"\*\*([^*]+)\*\*", r"<b>\1</b>", text)


def manual_page(markdown, title):
    """A plain reading of the manual's Markdown: headings, code blocks,
    tables and lists kept as they are written, paragraphs joined."""
    out, para, lines = [], [], markdown.split("\n")

    def end_para():
        if para:
            out.append("<p>" + inline(" ".join(para)) + "</p>")
            para.clear()

    k = 0
    while k < len(lines):
        line = lines[k]
        if line.startswith("```"):
            end_para()
            block = []
            k += 1
            while k < len(lines) and not lines[k].startswith("```"):
                block.append(lines[k])
                k += 1
            out.append("<pre>" + html.escape("\n".join(block)) + "</pre>")
        elif m := re.match(r"^(#{1,6}) (.*)$", line):
            end_para()
            level = len(m.group(1))
            anchor = re.sub(r"[^a-z0-9 -]", "", m.group(2).lower()).replace(" ", "-")
            out.append(f'<h{level} id="{anchor}">{inline(m.group(2))}</h{level}>')
        elif line.startswith(("|", "- ", "* ", "    ")) or re.match(r"^\d+\. ", line):
            end_para()
            out.append("<pre class=\"md\">" + inline(line) + "</pre>")
        elif not line.strip():
            end_para()
        else:
            para.append(line)
        k += 1
    end_para()
    return ("<!doctype html><meta charset=\"utf-8\"><title>" + html.escape(title) + "</title>"
            "<link rel=\"stylesheet\" href=\"../style.css\"><body class=\"manual\">"
            "<p><a href=\"../index.html\">Playground</a> &middot; <a href=\"index.html\">Manual</a></p>"
            + "\n".join(out) + "</body>")


def write_manual(source, out):
    docs = os.path.join(source, "docs")
    folder = os.path.join(out, "manual")
    os.makedirs(folder, exist_ok=True)
    names = sorted(n for n in os.listdir(docs) if n.endswith(".md"))
    for name in names:
        with open(os.path.join(docs, name), encoding="utf-8") as f:
            page = manual_page(f.read(), name[:-3])
        with open(os.path.join(folder, name[:-3] + ".html"), "w", encoding="utf-8") as f:
            f.write(page)
    top = ["README.md", "CHANGELOG.md"]  # the pages of the sources' own folder
    for name in top:
        with open(os.path.join(source, name), encoding="utf-8") as f:
            page = manual_page(f.read(), name[:-3])
        with open(os.path.join(folder, name[:-3] + ".html"), "w", encoding="utf-8") as f:
            f.write(page)
    index = "\n".join(f"- [{n[:-3]}]({n})" for n in top + names)
    with open(os.path.join(folder, "index.html"), "w", encoding="utf-8") as f:
        f.write(manual_page("# The Zarvex manual\n\n" + index, "Manual"))


def main():
    source, wasm_build, out = sys.argv[1:4]
    os.makedirs(out, exist_ok=True)
    here = os.path.dirname(os.path.abspath(__file__))
    for name in PAGE_FILES:
        shutil.copyfile(os.path.join(here, name), os.path.join(out, name))
    for name in ["zarvex.js", "zarvex.wasm"]:
        shutil.copyfile(os.path.join(wasm_build, name), os.path.join(out, name))
    catalog = {
        "words": predefined_words(source),
        "examples": examples(source),
        "tutorial": tutorial_programs(source),
        "files": data_files(source),
    }
    with open(os.path.join(out, "catalog.js"), "w", encoding="utf-8") as f:
        f.write("// Made by playground/build.py.\nself.ZARVEX_CATALOG = " + json.dumps(catalog, indent=1) + ";\n")
    write_manual(source, out)
    print(f"playground: {out}")


if __name__ == "__main__":
    main()
