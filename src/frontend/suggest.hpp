// Names close to a mistyped one, for "did you mean ...".
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace zarvex {

// The number of edits (a byte inserted, removed or replaced, or two
// neighbouring bytes exchanged) that turn a into b, both compared folded.
size_t editDistance(const std::string& a, const std::string& b);

// The candidates nearest to token (all at the smallest distance found,
// alphabetically), at most limit of them, each once. A candidate qualifies when it is
// within 1 edit of a token of up to 3 bytes, 2 edits up to 6 bytes and
// 3 beyond, and fewer edits than the token has bytes (so a one-byte token
// is never "near" every other one-byte word).
std::vector<std::string> nearestNames(const std::string& token, const std::vector<std::string>& candidates,
                                      size_t limit = 3);

// What Zarvex calls a word or mark that other languages use (help, exit,
// .s, cr, emit, print(), # and -- comments, : and ; of definitions...),
// as a short sentence; "" for a token that is no such habit. A habit gets
// this hint in place of "did you mean", whose nearest names would mislead.
// In the interactive mode (interactive set) the hint names its commands.
std::string habitHint(const std::string& token, bool interactive = false);

}  // namespace zarvex
