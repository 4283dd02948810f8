\ Sieve of Eratosthenes over a byte array of flags (index 0 unused);
\ the array's address is kept in a variable and fetched at every use.
15000000 constant n
variable flags

: sieve ( -- )
  n 1+ 0 do 1 flags @ i + c! loop
  0 flags @ c!  0 flags @ 1+ c!
  n 1+ 2 do
    i i * n > if leave then
    flags @ i + c@ if
      n 1+ i i * do 0 flags @ i + c! j +loop
    then
  loop ;

: tally ( -- tally )
  0 n 1+ 0 do flags @ i + c@ + loop ;

: largest ( -- k )
  n begin flags @ over + c@ 0= while 1- repeat ;

: main ( -- )
  n 1+ allocate throw flags !
  sieve tally 0 .r cr
  largest 0 .r cr ;

main
bye
