\ Sorting pseudo-random integers from a linear congruential generator,
\ then a position-weighted checksum of the sorted list. Forth has no
\ sort of its own: this is a plain quicksort over a cell array.
2000000 constant n
variable data
n cells allocate throw data !

: item ( k -- addr ) 1- cells data @ + ;     \ 1-based element address

: fill-data ( -- )
  42 n 1+ 1 do 1021 * 12345 + 1000003 mod dup i item ! loop drop ;

: cell- ( a -- a' ) 1 cells - ;

: exch ( a1 a2 -- ) dup @ >r over @ swap ! r> swap ! ;

\ Sorts the cells from address lo to address hi, both included.
: qsort ( lo hi -- )
  2dup >= if 2drop exit then
  2dup over - 2/ 1 cells negate and + @ >r     \ pivot: the middle cell
  2dup                                          ( lo hi l r )
  begin
    swap begin dup @ r@ < while cell+ repeat
    swap begin r@ over @ < while cell- repeat
    2dup <= if 2dup exch >r cell+ r> cell- then
  2dup > until
  r> drop                                       ( lo hi l r )
  swap rot recurse                              \ sort l .. hi
  recurse ;                                     \ sort lo .. r

: show ( k -- ) item @ 0 .r cr ;

: main ( -- )
  fill-data
  1 item n item qsort
  1 show 2 show 3 show n 4 / show n 2 / show n 3 * 4 / show n 1- show n show
  0 n 1+ 1 do i item @ i 1000 mod * + 1000003 mod loop 0 .r cr ;

main
bye
