// How the tools name an item: where it came from and how the program
// wrote it (the tracer and the listing).
#pragma once

#include <cstddef>
#include <string>

#include "core/item.hpp"
#include "values/value.hpp"

namespace zarvex::tools {

// The token at a 1-based position of oitems, or "?".
std::string tokenText(int32_t token);
// "FILE:LINE" of an item's token, or "?".
std::string itemPlace(const Item& it);
// A value's text as the tools show it: formatted, cut to limit bytes.
std::string shortValueText(const Value& v, size_t limit);

}  // namespace zarvex::tools
