\ Printing a million integers, one per line.
: main ( -- ) 1000001 1 do i 0 .r cr loop ;

main
bye
