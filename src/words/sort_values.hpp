// Sorting the elements of a sequence into ascending order.
//
// The order is the one a shell sort gives (gap n/10+1, then
// floor(gap/3.5)+1 down to 1, an element moving down only past strictly
// greater ones). Where equal elements cannot be told apart (all strings,
// all numbers without NaN, lists of numbers...) every correct sort gives
// that result, and a natural merge sort gives it in O(n log n) comparisons
// and in linear time on sorted or reversed input (integers not in runs go
// to a radix sort). Elsewhere (a NaN, which
// compares less in both orders; a string next to the list of its codes; an
// integral float beside the equal integer) the shell sort itself runs, on
// precomputed keys that settle most comparisons without touching the
// elements.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "values/value.hpp"

namespace zarvex {

void sortValues(std::vector<Value>& items);
void sortIntegers(std::vector<int32_t>& items);
void sortBytes(std::string& bytes);

}  // namespace zarvex
