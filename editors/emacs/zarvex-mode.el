;;; zarvex-mode.el --- major mode for the Zarvex stack language  -*- lexical-binding: t -*-

;; Copyright (c) 2026 The Zarvex developers
;; License: MIT (see the file LICENSE of the Zarvex sources)
;; Version: 1.3
;; Keywords: languages

;;; Commentary:

;; Highlighting of the predefined words, numbers, list literals, strings,
;; character literals, comments (which nest), "def NAME", "var NAME" and
;; include lines, and comment settings for M-; and friends.
;;
;; Put this file in a folder of `load-path' (make install puts it in
;; PREFIX/share/emacs/site-lisp) and add to your init file:
;;
;;   (autoload 'zarvex-mode "zarvex-mode" "Major mode for Zarvex." t)
;;   (add-to-list 'auto-mode-alist '("\\.zvx\\'" . zarvex-mode))
;;
;; Tokens are separated by white space and nothing else, so every other
;; character is a symbol constituent here: "int>bit" and "my-word" are
;; each one symbol.  The comment markers /# and #/ and the quotes that
;; open and close strings count only as whole tokens, which the syntax
;; table alone cannot say; `zarvex-syntax-propertize' marks them.

;;; Code:

(defgroup zarvex nil
  "Editing Zarvex programs."
  :group 'languages)

(defcustom zarvex-indent-offset 2
  "Columns of indentation inside blocks and definitions."
  :type 'integer)

(defconst zarvex-predefined-words
  '(
    "!=" "*" "+" "-" "." "/" "<" "<=" "==" ">" ">=" "_platform" "_version"
    "abs" "and" "arccos" "arcsin" "arctan" "argument" "bit>int" "bitand"
    "bitnot" "bitor" "bitxor" "chain" "clear" "cls" "cmd" "cos" "date" "del"
    "drop" "dup" "else" "enddef" "endfor" "endif" "endwhile" "exec"
    "exitfor" "false" "fclose" "fgets" "find" "flatten" "flush" "fopen"
    "for" "fputs" "get" "getid" "head" "if" "inf" "input" "int" "int>bit"
    "len" "log" "lower" "max" "min" "mod" "msec" "nan" "neg" "nip" "nl"
    "not" "number?" "or" "over" "pi" "power" "print" "pstack" "put" "quit"
    "rand" "repeat" "reverse" "rot" "set" "sign" "sin" "sleep" "slice"
    "sort" "split" "sqrt" "stklen" "string?" "subst" "sum" "swap" "tail"
    "tan" "time" "tochar" "tolist" "tonum" "tostr" "trim" "true" "upper"
    "var" "while" "xor"
   )
  "The predefined words of Zarvex.")

(defvar zarvex-mode-syntax-table
  (let ((table (make-syntax-table)))
    (dotimes (c 256)
      (modify-syntax-entry c "_" table))
    (dolist (c '(?\s ?\t ?\n ?\r ?\f))
      (modify-syntax-entry c " " table))
    table)
  "Syntax table of `zarvex-mode': white space, and symbols.")

(defconst zarvex--string-one-token
  "\"\\(?:[^\"\\\\ \t\n]\\|\\\\[ntr\\\\\"']\\)*\""
  "A string literal written as one token, up to its closing quote.")

(defun zarvex--string-end (open)
  "Position of the quote that closes the string opened at OPEN, or nil.
Written as one token the string ends at its first unescaped quote;
otherwise at the first later token that ends with a quote."
  (save-excursion
    (goto-char open)
    (if (looking-at zarvex--string-one-token)
        (1- (match-end 0))
      (goto-char (1+ open))
      (when (re-search-forward "\"\\(?:[ \t\n]\\|\\'\\)" nil t)
        (match-beginning 0)))))

(defun zarvex--mark-string (open)
  "Marks the string opened at OPEN; returns where scanning goes on."
  (let ((close (zarvex--string-end open)))
    (put-text-property open (1+ open) 'syntax-table (string-to-syntax "|"))
    (if (not close)
        (point-max)
      (put-text-property close (1+ close) 'syntax-table (string-to-syntax "|"))
      (1+ close))))

(defun zarvex-syntax-propertize (start end)
  "Marks the whole-token comment markers and string quotes from START to END."
  (goto-char start)
  ;; A string still open at START lost its closing mark with the old
  ;; properties: find it again.
  (let ((state (syntax-ppss)))
    (when (nth 3 state)
      (let ((close (zarvex--string-end (nth 8 state))))
        (when close
          (put-text-property close (1+ close) 'syntax-table (string-to-syntax "|"))
          (goto-char (1+ close))))))
  (while (and (< (point) end)
              (re-search-forward "\\_<\\(?:/#\\_>\\|#/\\_>\\|\"\\)" end t))
    (let* ((mb (match-beginning 0))
           (state (save-excursion (syntax-ppss mb))))
      (cond
       ((nth 3 state))                  ; inside a string: nothing counts
       ((eq (char-after mb) ?\")
        (unless (nth 4 state)
          (goto-char (zarvex--mark-string mb))))
       ((eq (char-after mb) ?/)
        (put-text-property mb (1+ mb) 'syntax-table (string-to-syntax ". 1n"))
        (put-text-property (1+ mb) (+ mb 2) 'syntax-table (string-to-syntax ". 2n")))
       (t
        (put-text-property mb (1+ mb) 'syntax-table (string-to-syntax ". 3n"))
        (put-text-property (1+ mb) (+ mb 2) 'syntax-table (string-to-syntax ". 4n")))))))

(defconst zarvex-font-lock-keywords
  `(("\\`#!.*$" . font-lock-preprocessor-face)
    ("^\\(include\\)\\(.*\\)$"
     (1 font-lock-preprocessor-face) (2 font-lock-string-face))
    ("\\_<\\(def\\)[ \t\n]+\\(\\_<\\S-+\\)"
     (1 font-lock-keyword-face) (2 font-lock-function-name-face))
    ("\\_<\\(var\\)[ \t\n]+\\(\\_<\\S-+\\)"
     (1 font-lock-builtin-face) (2 font-lock-variable-name-face))
    ;; The words of blocks stand out from the other predefined words.
    (,(regexp-opt '("if" "else" "endif" "while" "endwhile" "for" "endfor" "exitfor" "enddef") 'symbols)
     . font-lock-keyword-face)
    (,(regexp-opt zarvex-predefined-words 'symbols) . font-lock-builtin-face)
    ("\\_<'\\(?:[^'\\\\]\\|\\\\[ntr\\\\\"']\\)'\\S-*" . font-lock-constant-face)
    ("\\_<{\\S-*" . font-lock-constant-face)
    ("\\_<[-+]?\\(?:#[0-9A-F]+\\|\\(?:[0-9]+\\(?:\\.[0-9]*\\)?\\|\\.[0-9]+\\)\\(?:[eE][-+]?[0-9]+\\)?\\)\\S-*"
     . font-lock-constant-face))
  "What `zarvex-mode' highlights outside strings and comments.")

(defun zarvex-indent-line ()
  "Indents the line by the blocks and definitions open before it."
  (interactive)
  (let ((depth 0)
        (bol (line-beginning-position))
        (openers "\\_<\\(?:def\\|if\\|while\\|for\\)\\_>")
        (closers "\\_<\\(?:enddef\\|endif\\|endwhile\\|endfor\\)\\_>"))
    (save-excursion
      (goto-char (point-min))
      (let ((case-fold-search t))
        (while (re-search-forward (concat openers "\\|" closers) bol t)
          (unless (nth 8 (syntax-ppss))
            (setq depth (+ depth (if (string-match-p "\\`end" (match-string 0)) -1 1)))))))
    (save-excursion
      (back-to-indentation)
      (let ((case-fold-search t))
        (when (looking-at (concat closers "\\|\\_<else\\_>"))
          (setq depth (1- depth)))))
    (let ((offset (- (current-column) (current-indentation))))
      (indent-line-to (* zarvex-indent-offset (max depth 0)))
      (when (> offset 0) (forward-char offset)))))

;;;###autoload
(define-derived-mode zarvex-mode prog-mode "Zarvex"
  "Major mode for editing programs in Zarvex, a stack-based language."
  :syntax-table zarvex-mode-syntax-table
  (setq-local syntax-propertize-function #'zarvex-syntax-propertize)
  (setq-local parse-sexp-lookup-properties t)
  (setq-local comment-start "/# ")
  (setq-local comment-end " #/")
  (setq-local comment-start-skip "/#[ \t]*")
  (setq-local comment-end-skip "[ \t]*#/")
  (setq-local comment-use-syntax t)
  (setq-local indent-line-function #'zarvex-indent-line)
  (setq-local font-lock-defaults '(zarvex-font-lock-keywords nil t)))

;;;###autoload
(add-to-list 'auto-mode-alist '("\\.zvx\\'" . zarvex-mode))
;;;###autoload
(add-to-list 'interpreter-mode-alist '("zarvex" . zarvex-mode))

(provide 'zarvex-mode)
;;; zarvex-mode.el ends here
