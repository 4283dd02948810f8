// Operations on sequences (strings and lists) shared by the list, string,
// conversion and file words: reading and replacing one element, slicing,
// joining, adding at either end, repeating and measuring.
//
// Positions are 1-based; a negative position counts from the end (-1 is the
// last element). Fractional positions are first floored. Each operation
// decides whether its result is a string or a list, and raises the failure
// of a bad position itself.
//
// Changing a sequence in place: the operations that produce a changed
// sequence take it as an rvalue (`Value&&`), so a word can hand over a
// stack slot with std::move(slot). Every check that can fail happens before
// anything is touched, so a failing operation leaves the slot as it was (the
// error report shows the stack unchanged); only a successful one moves out
// of it. When nothing else holds the object (refcount 1) the change happens
// in place, which makes appending, or changing the last element,
// amortized O(1). The `const Value&` overloads work on a copy and leave the
// operand alone. The joining operations never fail and take their operands
// by value.
#pragma once

#include <cstdint>
#include <vector>

#include "values/value.hpp"

namespace zarvex {

// The 0-based position of element `index` (1..n, or -n..-1 from the end)
// in a sequence of length n, or -1 when there is no such element.
inline int64_t elementPosition(int64_t index, size_t length) {
    int64_t n = int64_t(length);
    if (index >= 1 && index <= n) return index - 1;
    if (index <= -1 && index >= -n) return n + index;
    return -1;
}

// A position or bound as an integer: floored toward minus infinity. Values
// beyond the 64-bit range are clamped; a NaN counts as 0.
int64_t floorIndex(double position);
int64_t floorIndex(const Value& number);

// Element `index` of seq (a character code for a string). Failure 4 when seq
// is a number, 106 when the position does not exist (0 included).
Value readElement(const Value& seq, int64_t index);
Value readElement(const Value& seq, const Value& index);

// seq with element `index` replaced by v. A string stays a string when v is
// a character code 0..255; otherwise it becomes the list of its codes with
// v in place. Failure 4 for a number, 6 for a position that does not exist.
Value writeElement(Value&& seq, int64_t index, Value v);
Value writeElement(const Value& seq, int64_t index, Value v);

// The resolved bounds of a slice first..last of a sequence of length n, as
// 0-based [begin, end). Raises the slice failures: 10 when first is beyond
// n+1 or before -n, 11 when last is beyond n or before -(n+1), 9 when the
// resolved last lies below first-1.
struct SliceBounds {
    size_t begin;
    size_t end;
};
SliceBounds resolveSlice(size_t n, int64_t first, int64_t last);

// Elements first..last of seq, of the kind of seq. Failure 4 for a number.
Value sliceRange(Value&& seq, int64_t first, int64_t last);
Value sliceRange(const Value& seq, int64_t first, int64_t last);
Value sliceRange(const Value& seq, const Value& first, const Value& last);

// a joined with b: a sequence and a number add the number at that end; two
// numbers make a two-element string when both are codes 0..255, else a
// list; two sequences: an empty one gives the other unchanged, two strings a
// string, otherwise a list of the elements of both.
Value concatPair(Value a, Value b);

// a, b and c joined: each sequence gives its elements, each number itself.
// The result is a string exactly when every operand is a string or a code
// 0..255, otherwise a list.
Value concatMany(Value a, Value b, Value c);

// seq with v added as one element at the end / at the front. A string stays
// a string when v is a code 0..255, otherwise it becomes a list of its codes
// and v. seq must be a sequence.
Value appendItem(Value seq, Value v);
Value prependItem(Value seq, Value v);
// The same rule for v inserted before 0-based position k (k <= length).
// The elements after k move up in one block.
Value insertItem(Value seq, size_t k, Value v);

// Removes the elements at 0-based positions begin..end-1 of the sequence
// seq (end <= length), in place when nothing else holds it; the elements
// after them move down in one block, and the kind stays.
void eraseElements(Value& seq, size_t begin, size_t end);

// The same on the items of a list: v inserted before position k, or the
// items begin..end-1 removed, the items after them moved in one block
// (values are relocatable).
void insertValue(std::vector<Value>& items, size_t k, Value v);
void eraseValues(std::vector<Value>& items, size_t begin, size_t end);

// count copies of x: a string for x a code 7..255, a list otherwise.
// Failure 52 unless count is an integer of 0 or more.
Value repeatItem(const Value& x, const Value& count);

// The number of elements of seq; failure 36 for a number.
int64_t sequenceLength(const Value& seq);

// The list of the elements of a sequence (a string gives its codes); the
// object itself when seq is already a list.
Value toCodeList(Value seq);

}  // namespace zarvex
