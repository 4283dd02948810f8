// The data stack. The top is the last element; positions are negative from
// the top (-1 is the top). A word reads its operands in a fixed order and
// the first read that finds no value decides the failure it reports.
#pragma once

#include "core/failure.hpp"
#include "core/state.hpp"

namespace zarvex {

// The value at negative position pos; failure 106 when the stack is shorter.
inline Value& at(int pos) {
    size_t depth = stack.size();
    if (depth < size_t(-pos)) failReading(pos, int64_t(depth));
    return stack[depth + pos];
}

// The value at negative position pos for writing; failure 6 when absent.
inline Value& atForWrite(int pos) {
    size_t depth = stack.size();
    if (depth < size_t(-pos)) failAssigning(pos, int64_t(depth));
    return stack[depth + pos];
}

inline Value& top() { return at(-1); }

inline void pile(Value v) { stack.push_back(std::move(v)); }

// Removes the top ("." and "drop"); on an empty stack, failure 11.
void drop();

// Two-operand words: the result replaces a at -2, then b is dropped.
inline void replaceTwo(Value result) {
    stack[stack.size() - 2] = std::move(result);
    stack.pop_back();
}

}  // namespace zarvex
