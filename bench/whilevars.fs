\ A while loop over variables: Fibonacci numbers modulo 1000003, counted down.
variable va
variable vb
variable vc
variable vn

: main ( -- )
  0 va !  1 vb !  10000000 vn !
  begin vn @ 0 > while
    va @ vb @ + 1000003 mod vc !
    vb @ va !
    vc @ vb !
    vn @ 1- vn !
  repeat
  va @ 0 .r cr ;

main
bye
