// The two-way search of long needles (see text_search.hpp).
#include "words/text_search.hpp"

#include <algorithm>
#include <cstring>

namespace zarvex {

namespace {

using Byte = unsigned char;

// The start of the maximal suffix of x under the byte order (reversed when
// `reversed`), and the period of that suffix. Positions are unsigned:
// the start "before the first byte" is SIZE_MAX and comes back to 0 by
// wrapping, as the arithmetic below expects.
size_t maximalSuffix(const Byte* x, size_t m, bool reversed, size_t& period) {
    size_t ms = size_t(-1), j = 0, k = 1, p = 1;
    while (j + k < m) {
        Byte a = x[j + k], b = x[ms + k];
        if (reversed ? b < a : a < b) {
            j += k;
            k = 1;
            p = j - ms;
        } else if (a == b) {
            if (k != p) {
                ++k;
            } else {
                j += p;
                k = 1;
            }
        } else {
            ms = j++;
            k = p = 1;
        }
    }
    period = p;
    return ms;
}

}  // namespace

TextSearch::TextSearch(std::string_view needle) : needle_(needle) {
    const size_t m = needle.size();
    if (m <= SHORT_NEEDLE) return;
    const Byte* x = reinterpret_cast<const Byte*>(needle.data());
    // The critical factorization: the later of the two maximal suffixes.
    size_t p1, p2;
    size_t s1 = maximalSuffix(x, m, false, p1);
    size_t s2 = maximalSuffix(x, m, true, p2);
    if (s2 + 1 < s1 + 1) {
        suffix_ = s1 + 1;
        period_ = p1;
    } else {
        suffix_ = s2 + 1;
        period_ = p2;
    }
    periodic_ = std::memcmp(x, x + period_, suffix_) == 0;
    if (!periodic_) period_ = std::max(suffix_, m - suffix_) + 1;
    std::fill(std::begin(skip_), std::end(skip_), m);
    for (size_t i = 0; i < m; ++i) skip_[x[i]] = m - i - 1;
}

size_t TextSearch::find(std::string_view text, size_t from) const {
    if (needle_.empty() || from > text.size()) return std::string_view::npos;
    if (needle_.size() <= SHORT_NEEDLE) return text.find(needle_, from);
    return findLong(text, from);
}

// The text at j is tried when its byte under the needle's last byte is that
// byte (skip 0); the right part of the needle is compared from the cut
// forward, then the left part backward. A mismatch in the right part moves
// the needle past it; a full right part then a mismatch on the left moves
// it by the period, and for a periodic needle the part already matched is
// remembered and not compared again.
size_t TextSearch::findLong(std::string_view text, size_t from) const {
    const Byte* x = reinterpret_cast<const Byte*>(needle_.data());
    const Byte* y = reinterpret_cast<const Byte*>(text.data());
    const size_t m = needle_.size(), n = text.size();
    if (n - from < m) return std::string_view::npos;
    const size_t last = n - m;  // the last position the needle fits at
    size_t j = from;
    if (periodic_) {
        size_t memory = 0;
        while (j <= last) {
            size_t shift = skip_[y[j + m - 1]];
            if (shift > 0) {
                // With the period remembered, a byte out of place in the
                // last period rules out every match before it.
                if (memory && shift < period_) shift = m - period_;
                memory = 0;
                j += shift;
                continue;
            }
            size_t i = std::max(suffix_, memory);
            while (i < m - 1 && x[i] == y[i + j]) ++i;
            if (i >= m - 1) {
                i = suffix_ - 1;
                while (memory < i + 1 && x[i] == y[i + j]) --i;
                if (i + 1 < memory + 1) return j;
                j += period_;
                memory = m - period_;
            } else {
                j += i - suffix_ + 1;
                memory = 0;
            }
        }
    } else {
        while (j <= last) {
            size_t shift = skip_[y[j + m - 1]];
            if (shift > 0) {
                j += shift;
                continue;
            }
            size_t i = suffix_;
            while (i < m - 1 && x[i] == y[i + j]) ++i;
            if (i >= m - 1) {
                i = suffix_ - 1;
                while (i != size_t(-1) && x[i] == y[i + j]) --i;
                if (i == size_t(-1)) return j;
                j += period_;
            } else {
                j += i - suffix_ + 1;
            }
        }
    }
    return std::string_view::npos;
}

}  // namespace zarvex
