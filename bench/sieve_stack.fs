\ Sieve of Eratosthenes over a byte array of flags (index 0 unused);
\ the array's address is kept on the data stack throughout.
15000000 constant n

: sieve ( flags -- flags )
  n 1+ 0 do 1 over i + c! loop
  0 over c!  0 over 1+ c!
  n 1+ 2 do
    i i * n > if leave then
    dup i + c@ if
      n 1+ i i * do 0 over i + c! j +loop
    then
  loop ;

: tally ( flags -- flags tally )
  0 n 1+ 0 do over i + c@ + loop ;

: largest ( flags -- k )
  n begin 2dup + c@ 0= while 1- repeat nip ;

: main ( -- )
  n 1+ allocate throw
  sieve tally 0 .r cr
  largest 0 .r cr ;

main
bye
