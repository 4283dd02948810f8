// What the native code needs to read and update lists: where a list's
// fields lie, and the two routines its rare paths call.
//
// The code reads a list in place: its elements (a vector of Values, or of
// 4-byte integers while packed), the room at the front and whether it is
// packed. The offsets come from a list made here and are checked against
// it once; where the library lays a vector out otherwise than as three
// pointers (first, end, end of storage) the list forms are not compiled.
#pragma once

#include <cstdint>

namespace zarvex::native {

struct ListLayout {
    bool usable = false;
    int32_t itemsBegin = 0, itemsEnd = 0;    // the vector of Values
    int32_t packedBegin = 0, packedEnd = 0;  // the vector of integers
    int32_t isPacked = 0;                     // a bool
    int32_t front = 0;                        // a size_t
};
const ListLayout& listLayout();

// The code takes a list that only its variable holds without lending it:
// it reads it where the variable keeps it and changes its numbers in place,
// and the variable is stored into before anything else can look at it.
// Where the code leaves between that read and the store, the interpreter
// must find the loan as its own read would have made it: lendAtExit makes
// it then (the list unchanged since, apart from the copies of it the code
// wrote to the stack). slot is 1-based; plain as the read's loan.
void lendAtExit(int32_t slot, int32_t plain) noexcept;

// Whether the journal could be forgotten now (no loan and no element
// handed out is open): then it is, so that the lists it kept have a count
// of 1 again. The code calls this when a list it would take is only held
// by its variable but still carries the journal's mark.
bool forgetJournal() noexcept;

}  // namespace zarvex::native
