\ A counting loop summing its counter into a float.
: main ( -- )
  0e 25000001 1 do i s>f f+ loop
  1000000e f/ f>d d>s 0 .r cr ;

main
bye
