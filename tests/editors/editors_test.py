#!/usr/bin/env python3
"""The editor files of editors/ against the interpreter.

usage: editors_test.py ZARVEX EDITORS_DIR

1. Every word list in the Vim, Emacs, VS Code and nano files is exactly
   the list of predefined words that `zarvex --words` prints.
2. The VS Code files are valid JSON that point at each other, and the
   grammar's token patterns accept and refuse the right tokens.
3. Vim and Emacs, run headless on a sample program, give each token the
   highlight group it should have (skipped with a message when the editor
   is not installed).
4. The Vim recipe of editors/README.md works in a stock Vim with its
   defaults (a new home without a vimrc).
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL " + what)


def compare(where, got, words):
    dups = sorted({w for w in got if got.count(w) > 1})
    check(not dups, f"{where}: words listed twice: {dups}")
    check(set(got) == set(words),
          f"{where}: missing {sorted(set(words) - set(got))}, not predefined {sorted(set(got) - set(words))}")


def alternatives(group):
    """The words of a regular-expression alternation like a|\\+|b>c."""
    return [re.sub(r"\\(.)", r"\1", w) for w in re.split(r"(?<!\\)\|", group)]


def word_lists(editors):
    """(where, words) for every word list of every editor file."""
    lists = []
    vim = open(os.path.join(editors, "vim/syntax/zarvex.vim")).read()
    vim_words = []
    for line in vim.splitlines():
        # The predefined words, those of blocks in groups of their own; "def"
        # is no predefined word but the start of a definition.
        if re.match(r"syn keyword zarvex(Word|Conditional|Repeat|Define) ", line):
            vim_words += [w for w in line.split()[3:]
                          if not re.match(r"nextgroup=|skip(white|nl|empty)$|contained$|def$", w)]
    lists.append(("vim/syntax/zarvex.vim", vim_words))

    el = open(os.path.join(editors, "emacs/zarvex-mode.el")).read()
    m = re.search(r"\(defconst zarvex-predefined-words\s+'\((.*?)\)\s", el, re.S)
    el_words = re.findall(r'"((?:[^"\\]|\\.)*)"', m.group(1)) if m else []
    lists.append(("emacs/zarvex-mode.el", [re.sub(r"\\(.)", r"\1", w) for w in el_words]))

    grammar = json.load(open(os.path.join(editors, "vscode/syntaxes/zarvex.tmLanguage.json")))
    m = re.fullmatch(r"\(\?<!\\S\)\(\?i:(.*)\)\(\?!\\S\)", grammar["repository"]["predefined-words"]["match"])
    lists.append(("vscode grammar", alternatives(m.group(1)) if m else []))

    nano = open(os.path.join(editors, "nano/zarvex.nanorc")).read()
    groups = re.findall(r"^icolor \w+ \"\(\^\|\[\[:space:\]\]\)\((.*?)\)(?:\[\^\[:space:\]\]\+)?\"$", nano, re.M)
    groups = [g for g in groups if g.count("|") > 50]
    check(len(groups) == 2, f"nano: {len(groups)} rules with the word list, want 2")
    for k, g in enumerate(groups):
        lists.append((f"nano rule {k + 1}", alternatives(g)))
    return lists


def vscode(editors):
    folder = os.path.join(editors, "vscode")
    package = json.load(open(os.path.join(folder, "package.json")))
    json.load(open(os.path.join(folder, "language-configuration.json")))
    language = package["contributes"]["languages"][0]
    grammar_entry = package["contributes"]["grammars"][0]
    check(".zvx" in language["extensions"], "package.json: the .zvx extension")
    for rel in (language["configuration"], grammar_entry["path"]):
        check(os.path.isfile(os.path.join(folder, rel)), f"package.json names {rel}, which is missing")
    # The language client: its script, which starts zarvex --lsp, is valid JavaScript.
    main = os.path.join(folder, package["main"])
    check(os.path.isfile(main), f"package.json names {package['main']}, which is missing")
    check("vscode-languageclient" in package.get("dependencies", {}), "package.json: the language client dependency")
    check("onLanguage:zarvex" in package.get("activationEvents", []), "package.json: started for Zarvex files")
    check(package.get("license") == "MIT" and package.get("repository", {}).get("url"),
          "package.json: the licence and repository fields")
    licence = os.path.join(os.path.dirname(editors), "LICENSE")
    check(os.path.isfile(os.path.join(folder, "LICENSE"))
          and open(os.path.join(folder, "LICENSE")).read() == open(licence).read(),
          "the extension's LICENSE is the project's")
    if shutil.which("node") and os.path.isfile(main):
        r = subprocess.run(["node", "--check", main], capture_output=True, text=True)
        check(r.returncode == 0, f"{package['main']} is no valid JavaScript: {r.stderr.strip()}")
        check("'--lsp'" in open(main).read(), f"{package['main']} starts the server with --lsp")
    grammar = json.load(open(os.path.join(folder, grammar_entry["path"])))
    check(grammar["scopeName"] == grammar_entry["scopeName"], "the grammar's scopeName")
    repo = grammar["repository"]

    def whole(rule, token):
        return re.fullmatch(repo[rule]["match"], token) is not None

    # (rule, tokens it must match whole, tokens it must not)
    table = [
        ("predefined-words", ["dup", "DUP", "int>bit", "number?", "+", ".", "<="], ["dupx", "+x", "def", "xdup"]),
        ("number", ["12", "-5", "+5", ".5", "1.e2", "2.5E-2", "12abc", "#FF", "-#10", "1e3"],
         ["-", ".", "+", "1e", "2else", "#ff", "abc", "e5"]),
        ("list", ["{}", "{1,{2,3},'a'}", '{"a","b"}'], ["x{1}"]),
        ("character", ["'a'", "'\\n'", "'\"'"], ["''", "'ab'"]),
        ("definition", ["def square", "DEF x"], ["define x", "xdef y"]),
        ("variable", ["var x", "VAR total"], ["vars x"]),
        ("control-words", ["if", "ELSE", "endif", "while", "endwhile", "for", "endfor", "exitfor", "enddef"],
         ["iffy", "def", "dup", "xfor"]),
    ]
    for rule, good, bad in table:
        for token in good:
            check(whole(rule, token), f"grammar rule {rule} refuses {token!r}")
        for token in bad:
            check(not whole(rule, token), f"grammar rule {rule} accepts {token!r}")
    order = [p.get("include") for p in grammar["patterns"]]
    check("#control-words" in order and "#predefined-words" in order
          and order.index("#control-words") < order.index("#predefined-words"),
          "the control words come before the other predefined words")
    check(repo["control-words"]["name"].startswith("keyword.control."), "control words are keyword.control")
    one_token = repo["string"]["patterns"][0]["match"]
    for token in ['"abc"', '"a\\tb"', '""', '"abc"def']:
        check(re.fullmatch(one_token, token), f"the one-token string pattern refuses {token!r}")
    for token in ['"abc', 'x"abc"']:
        check(not re.fullmatch(one_token, token), f"the one-token string pattern accepts {token!r}")
    comment = repo["comment"]
    check(re.search(comment["begin"], "1 /# x") and not re.search(comment["begin"], "/#x"),
          "comments begin at a whole /# token")
    check(any(p.get("include") == "#comment" for p in comment["patterns"]), "comments nest")


# A sample program, and the highlight each editor must give to the tokens
# on its lines (token, occurrence on the line counted from 1, group).
SAMPLE = [
    '/# a /# nested #/ still a comment #/ dup',
    'def square dup * enddef',
    '5 var x "a string" "x\\ty" \'"\' {1,"a",{2}} 12abc 2else DUP dupx + +x',
    '"one /# two', 'three" swap #/ drop',
    'include lib.zvx',
    'x 0 > IF 3 for drop endfor else 1 while 0 endwhile endif',
]
EXPECT = [
    # line, token, occurrence, vim group, emacs face
    (1, "/#", 2, "zarvexComment", "font-lock-comment-face"),
    (1, "still", 1, "zarvexComment", "font-lock-comment-face"),
    (1, "dup", 1, "zarvexWord", "font-lock-builtin-face"),
    (2, "def", 1, "zarvexDefine", "font-lock-keyword-face"),
    (2, "square", 1, "zarvexDefName", "font-lock-function-name-face"),
    (2, "*", 1, "zarvexWord", "font-lock-builtin-face"),
    (2, "enddef", 1, "zarvexDefine", "font-lock-keyword-face"),
    (3, "5", 1, "zarvexNumber", "font-lock-constant-face"),
    (3, "var", 1, "zarvexWord", "font-lock-builtin-face"),
    (3, "x", 1, "zarvexVarName", "font-lock-variable-name-face"),
    (3, "string", 1, "zarvexString", "font-lock-string-face"),
    (3, "\\t", 1, "zarvexEscape", "font-lock-string-face"),
    (3, "'\"'", 1, "zarvexCharacter", "font-lock-constant-face"),
    (3, "{1,", 1, "zarvexList", "font-lock-constant-face"),
    (3, "12abc", 1, "zarvexNumber", "font-lock-constant-face"),
    # Emacs's regexps cannot look ahead, so it takes "2else" for a number.
    (3, "2else", 1, "", "any"),
    (3, "DUP", 1, "zarvexWord", "font-lock-builtin-face"),
    (3, "dupx", 1, "", None),
    (3, "+", 1, "zarvexWord", "font-lock-builtin-face"),
    (3, "+x", 1, "", None),
    (4, "/#", 1, "zarvexString", "font-lock-string-face"),
    (5, "three", 1, "zarvexString", "font-lock-string-face"),
    (5, "swap", 1, "zarvexWord", "font-lock-builtin-face"),
    (5, "#/", 1, "", None),
    (6, "include", 1, "zarvexInclude", "font-lock-preprocessor-face"),
    (7, "IF", 1, "zarvexConditional", "font-lock-keyword-face"),
    (7, "for", 1, "zarvexRepeat", "font-lock-keyword-face"),
    (7, "drop", 1, "zarvexWord", "font-lock-builtin-face"),
    (7, "endfor", 1, "zarvexRepeat", "font-lock-keyword-face"),
    (7, "else", 1, "zarvexConditional", "font-lock-keyword-face"),
    (7, "while", 1, "zarvexRepeat", "font-lock-keyword-face"),
    (7, "endif", 1, "zarvexConditional", "font-lock-keyword-face"),
]


def column(line, token, occurrence):
    """1-based column of the occurrence-th whole token on the line."""
    starts = [m.start() for m in re.finditer(r"\S+", line)]
    ends = [m.end() for m in re.finditer(r"\S+", line)]
    found = [s for s, e in zip(starts, ends) if line[s:e] == token]
    if len(found) < occurrence:  # a piece inside a token, such as \t
        found = [m.start() for m in re.finditer(re.escape(token), line)]
    return found[occurrence - 1] + 1


def vim_check(editors, scratch):
    vim = shutil.which("vim")
    if not vim:
        print("vim is not installed (Debian package vim): Vim's highlighting is not tested")
        return
    sample = os.path.join(scratch, "sample.zvx")
    with open(sample, "w") as f:
        f.write("\n".join(SAMPLE) + "\n")
    probes = EXPECT
    positions = ", ".join(f"[{l}, {column(SAMPLE[l - 1], t, n)}]" for l, t, n, _, _ in probes)
    result = os.path.join(scratch, "vim.out")
    script = os.path.join(scratch, "probe.vim")
    with open(script, "w") as f:
        f.write(f"""set nocompatible
let &runtimepath = '{os.path.join(editors, 'vim')},' . &runtimepath
filetype plugin on
syntax on
edit {sample}
let out = [&filetype, &commentstring]
for [l, c] in [{positions}]
  call add(out, synIDattr(synID(l, c, 1), 'name'))
endfor
call writefile(out, '{result}')
qall!
""")
    subprocess.run([vim, "-N", "-u", "NONE", "-i", "NONE", "-es", "-S", script],
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
    if not os.path.exists(result):
        check(False, "vim wrote no result")
        return
    got = open(result).read().split("\n")
    check(got[0] == "zarvex", f"vim: filetype {got[0]!r}")
    check(got[1] == "/# %s #/", f"vim: commentstring {got[1]!r}")
    for (l, t, n, group, _), g in zip(probes, got[2:]):
        check(g == group, f"vim: {t!r} on line {l} is {g!r}, want {group!r}")


VIM_PACKAGE = "/usr/local/share/vim/vimfiles/pack/zarvex/start/zarvex"


def vim_recipe_check(editors, scratch):
    """The README's recipe for Vim, in a new home of a stock Vim: no vimrc, so
    Vim's defaults.vim turns filetype detection and syntax on by itself."""
    vim = shutil.which("vim")
    if not vim:
        return
    readme = open(os.path.join(editors, "README.md")).read()
    recipe = [l.strip() for l in readme.splitlines() if re.match(r"\s+(mkdir -p ~/\.vim|ln -s \S*/pack/zarvex)", l)]
    check(len(recipe) == 2 and VIM_PACKAGE in recipe[1], f"editors/README.md: the Vim recipe {recipe}")
    if len(recipe) != 2:
        return
    home = os.path.join(scratch, "home")
    os.mkdir(home)
    env = dict(os.environ, HOME=home)
    # The installed package folder is laid out as editors/vim.
    script = "\n".join(recipe).replace(VIM_PACKAGE, os.path.join(editors, "vim"))
    r = subprocess.run(["sh", "-ec", script], env=env, capture_output=True, text=True)
    check(r.returncode == 0, f"the Vim recipe fails: {r.stderr}")
    sample = os.path.join(scratch, "recipe.zvx")
    with open(sample, "w") as f:
        f.write("def square dup * enddef\n3 square if 1 endif\n")
    result = os.path.join(scratch, "recipe.out")
    probe = os.path.join(scratch, "recipe.vim")
    with open(probe, "w") as f:
        f.write(f"""let out = [&filetype, exists('g:syntax_on'), &commentstring]
for [l, c] in [[1, 12], [2, 10], [1, 1]]
  call add(out, synIDattr(synID(l, c, 1), 'name'))
endfor
call writefile(out, '{result}')
qall!
""")
    subprocess.run([vim, "--not-a-term", "-X", "-i", "NONE", "-S", probe, sample], env=env,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
    got = open(result).read().split("\n") if os.path.exists(result) else []
    check(got[:6] == ["zarvex", "1", "/# %s #/", "zarvexWord", "zarvexConditional", "zarvexDefine"],
          f"stock Vim after the README's recipe: {got}")


def emacs_check(editors, scratch):
    emacs = shutil.which("emacs")
    if not emacs:
        print("emacs is not installed (Debian package emacs-nox): Emacs's highlighting is not tested")
        return
    sample = os.path.join(scratch, "sample.zvx")
    with open(sample, "w") as f:
        f.write("\n".join(SAMPLE) + "\n")
    offsets = []
    starts = [0]
    for line in SAMPLE:
        starts.append(starts[-1] + len(line) + 1)
    for l, t, n, _, _ in EXPECT:
        offsets.append(starts[l - 1] + column(SAMPLE[l - 1], t, n))
    result = os.path.join(scratch, "emacs.out")
    lisp = f"""
(progn
  (load "{os.path.join(editors, 'emacs/zarvex-mode.el')}" nil t)
  (find-file "{sample}")
  (font-lock-ensure)
  (let ((faces (mapcar (lambda (p) (format "%s" (get-text-property p 'face))) '({' '.join(map(str, offsets))})))
        (mode major-mode)
        (start comment-start))
    (with-temp-file "{result}"
      (insert (format "%s\\n%s\\n" mode start))
      (dolist (f faces) (insert f "\\n")))))
"""
    subprocess.run([emacs, "--batch", "-Q", "--eval", lisp], stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
    if not os.path.exists(result):
        check(False, "emacs wrote no result")
        return
    got = open(result).read().split("\n")
    check(got[0] == "zarvex-mode", f"emacs: mode {got[0]!r}")
    check(got[1] == "/# ", f"emacs: comment-start {got[1]!r}")
    for (l, t, n, _, face), g in zip(EXPECT, got[2:]):
        want = "nil" if face is None else face
        check(face == "any" or g == want, f"emacs: {t!r} on line {l} is {g!r}, want {want!r}")


def main(argv):
    if len(argv) != 3:
        print(__doc__)
        return 2
    binary, editors = os.path.abspath(argv[1]), os.path.abspath(argv[2])
    words = subprocess.run([binary, "--words"], stdout=subprocess.PIPE, text=True).stdout.split("\n")[:-1]
    check(len(words) == 108 and words == sorted(words), f"zarvex --words gives {len(words)} words, sorted")
    for where, got in word_lists(editors):
        compare(where, got, words)
    vscode(editors)
    with tempfile.TemporaryDirectory() as scratch:
        vim_check(editors, scratch)
        vim_recipe_check(editors, scratch)
        emacs_check(editors, scratch)
    print(f"{len(failures)} failed" if failures else "editors: ok")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
