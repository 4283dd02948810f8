// The listing of --dump: the item lists as the loop runs them.
#pragma once

#include <string>
#include <vector>

#include "core/item.hpp"

namespace zarvex::tools {

// The text of a readied list, one line an item: its position, its place
// (FILE:LINE), its operation and what it works on; a fused operation with
// the items it stands for, a block's jump with the position it goes to.
std::string listItems(const Item* list, int32_t count);

// Writes the program's readied list and the body of every user word on
// standard output, and ends the process without running anything (in
// place of process()): status 0, or 1 when the front end cut the program
// short at a token it did not recognize.
[[noreturn]] void dumpProgram();

}  // namespace zarvex::tools
