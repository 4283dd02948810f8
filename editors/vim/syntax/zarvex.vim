" Vim syntax file
" Language:    Zarvex
" Filenames:   *.zvx
"
" Tokens are separated by white space and nothing else, so every printable
" character counts as part of a keyword here: "dup" is a word, "dup2" is not.
" Words fold case, so highlighting ignores it.

if exists("b:current_syntax")
  finish
endif

syn case ignore
syn iskeyword 33-255

" The predefined words; the words of blocks have groups of their own, and
" "var" is listed with its name below.
syn keyword zarvexWord != * + - . / < <= == > >= _platform _version abs and
syn keyword zarvexWord arccos arcsin arctan argument bit>int bitand bitnot
syn keyword zarvexWord bitor bitxor chain clear cls cmd cos date del drop dup
syn keyword zarvexWord exec false fclose fgets find flatten flush fopen fputs
syn keyword zarvexWord get getid head inf input int int>bit len log lower max
syn keyword zarvexWord min mod msec nan neg nip nl not number? or over pi
syn keyword zarvexWord power print pstack put quit rand repeat reverse rot set
syn keyword zarvexWord sign sin sleep slice sort split sqrt stklen string?
syn keyword zarvexWord subst sum swap tail tan time tochar tolist tonum tostr
syn keyword zarvexWord trim true upper xor
" Blocks: the conditional, the loops and the end of a definition.
syn keyword zarvexConditional if else endif
syn keyword zarvexRepeat while endwhile for endfor exitfor
syn keyword zarvexWord var nextgroup=zarvexVarName skipwhite skipnl
syn match zarvexVarName /\S\+/ contained

" def NAME ... enddef
syn keyword zarvexDefine def nextgroup=zarvexDefName skipwhite skipnl
syn keyword zarvexDefine enddef
syn match zarvexDefName /\S\+/ contained

" Literals. A token that begins with a number is a number whatever follows
" ("12abc" is 12), but "1e" and "2else" are none.
syn match zarvexNumber /\%(^\|\s\)\@<=[-+]\=\%(#[0-9A-F]\+\|\%(\d\+\%(\.\d*\)\=\|\.\d\+\)\%([eE][-+]\=\d\+\|[eE]\@!\)\)\S*/
syn match zarvexList /\%(^\|\s\)\@<={\S*/
syn match zarvexCharacter /\%(^\|\s\)\@<='\%([^'\\]\|\\[ntr\\"']\)'\S*/

" A string that spans several tokens ends at the first token ending in a
" quote; written as one token it may hold escapes and end before its end.
syn region zarvexString start=/\%(^\|\s\)\@<="/ end=/"\%(\s\|$\)\@=/
syn match zarvexString /\%(^\|\s\)\@<="\%([^"\\[:space:]]\|\\[ntr\\"']\)*"\S*/ contains=zarvexEscape
syn match zarvexEscape /\\[ntr\\"']/ contained

" Comments nest; their markers are whole tokens.
syn region zarvexComment start=/\%(^\|\s\)\@<=\/#\%(\s\|$\)\@=/ end=/\%(^\|\s\)\@<=#\/\%(\s\|$\)\@=/ contains=zarvexComment,zarvexTodo
syn keyword zarvexTodo TODO FIXME XXX contained

" include FILE, at the start of a line; a first line "#!..."
syn match zarvexInclude /^include.*$/
syn match zarvexShebang /\%^#!.*$/

hi def link zarvexWord      Statement
hi def link zarvexConditional Conditional
hi def link zarvexRepeat    Repeat
hi def link zarvexDefine    Define
hi def link zarvexDefName   Function
hi def link zarvexVarName   Identifier
hi def link zarvexNumber    Number
hi def link zarvexList      Constant
hi def link zarvexCharacter Character
hi def link zarvexString    String
hi def link zarvexEscape    SpecialChar
hi def link zarvexComment   Comment
hi def link zarvexTodo      Todo
hi def link zarvexInclude   Include
hi def link zarvexShebang   PreProc

let b:current_syntax = "zarvex"
