\ A counting loop summing its counter, modulo 1000003.
: main ( -- )
  0 25000001 1 do i + 1000003 mod loop
  0 .r cr ;

main
bye
