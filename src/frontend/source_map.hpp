// Where every token of the program came from: file, line, and the chain of
// includes that brought the file in. The crash log names these places.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/state.hpp"

namespace zarvex {

// Records the origins of tokens that start at the given offsets of the
// text loaded last.
void recordTokenOrigins(const std::vector<size_t>& offsets);

// "a.zvx:3", followed by " (included from main.zvx:2)" for included files;
// "" when the token's origin is unknown.
std::string describeToken(int32_t token);

// The places of the include directives that brought the token's file in,
// innermost first: {"lib.zvx:4", "main.zvx:2"}.
std::vector<std::string> includedFrom(int32_t token);

// Whether two tokens come from the same text: the same program, or the
// same entry of the interactive mode (an included file counts as part of
// the text that includes it).
bool sameText(int32_t a, int32_t b);

// "a.zvx:3:7" (file, line, column), or "" when the token's origin is unknown.
std::string tokenPlace(int32_t token);

// The token's line, without its line feed, when it is a line of the text
// loaded last (the tokens of an earlier entry of the interactive mode are
// not); false otherwise.
bool tokenLine(int32_t token, std::string& line);

}  // namespace zarvex
