\ A while loop over global variables.
variable ci
variable cs

: main ( -- )
  0 ci !  0 cs !
  begin ci @ 10000000 < while
    ci @ 1+ ci !
    cs @ ci @ + 1000003 mod cs !
  repeat
  ci @ 0 .r cr
  cs @ 0 .r cr ;

main
bye
