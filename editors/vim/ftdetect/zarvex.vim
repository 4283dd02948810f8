" Zarvex programs: *.zvx, or a first line "#!... zarvex"
autocmd BufNewFile,BufRead *.zvx setfiletype zarvex
autocmd BufNewFile,BufRead * if getline(1) =~# '^#!.*\<zarvex\>' | setfiletype zarvex | endif
