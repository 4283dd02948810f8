// Finding a byte string in a text in time linear in the text, whatever the
// two hold.
//
// Needles of up to SHORT_NEEDLE bytes are found by scanning for their
// first byte and comparing the rest (at most SHORT_NEEDLE byte comparisons
// per position, and fast in the usual case); longer ones by the two-way
// algorithm (a critical factorization of the needle, a right-to-left table
// of last occurrences to skip ahead, and a memory of the period matched so
// far), which compares each byte of the text a bounded number of times.
#pragma once

#include <cstddef>
#include <string_view>

namespace zarvex {

class TextSearch {
public:
    static constexpr size_t SHORT_NEEDLE = 32;

    // The needle must outlive the search.
    explicit TextSearch(std::string_view needle);

    // The position of the first occurrence of the needle in text at or
    // after from, or std::string_view::npos. An empty needle is found
    // nowhere.
    size_t find(std::string_view text, size_t from = 0) const;

private:
    size_t findLong(std::string_view text, size_t from) const;

    std::string_view needle_;
    size_t suffix_ = 0;     // where the critical factorization cuts the needle
    size_t period_ = 0;     // the period of the needle, or a bound for it
    bool periodic_ = false; // the left part repeats in the right one
    size_t skip_[256];      // distance from each byte's last occurrence to the end
};

}  // namespace zarvex
