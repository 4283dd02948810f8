" Vim filetype plugin for Zarvex
if exists("b:did_ftplugin")
  finish
endif
let b:did_ftplugin = 1

" Comments are /# ... #/ (they nest); their markers are whole tokens.
setlocal comments=s:/#,m:\ ,e:#/
setlocal commentstring=/#\ %s\ #/
" Names may hold any printable character ("int>bit", "number?", "my-word").
setlocal iskeyword=33-255
setlocal expandtab shiftwidth=2 softtabstop=2
setlocal formatoptions-=t formatoptions+=croql

let b:undo_ftplugin = "setlocal comments< commentstring< iskeyword< expandtab< shiftwidth< softtabstop< formatoptions<"
