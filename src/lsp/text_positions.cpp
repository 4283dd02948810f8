#include "lsp/text_positions.hpp"

#include <algorithm>

namespace zarvex::lsp {

std::pair<size_t, int> characterAt(const std::string& s, size_t k, size_t end) {
    unsigned char c = (unsigned char)s[k];
    size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
    if (n > 1) {
        if (k + n > end) return {1, 1};
        for (size_t j = 1; j < n; ++j)
            if (((unsigned char)s[k + j] & 0xC0) != 0x80) return {1, 1};
    }
    return {n, n == 4 ? 2 : 1};
}

Lines::Lines(const std::string& text) : text_(text) {
    starts_.push_back(0);
    for (size_t k = text.find('\n'); k != std::string::npos; k = text.find('\n', k + 1)) starts_.push_back(k + 1);
}

std::pair<size_t, size_t> Lines::line(size_t k) const {
    size_t b = starts_[k];
    size_t e = k + 1 < starts_.size() ? starts_[k + 1] - 1 : text_.size();
    if (e > b && text_[e - 1] == '\r') --e;
    return {b, e};
}

size_t Lines::offset(Position p, Encoding e) const {
    if (p.line < 0) return 0;
    if (size_t(p.line) >= starts_.size()) return text_.size();
    auto [b, end] = line(size_t(p.line));
    int64_t units = 0;
    size_t k = b;
    while (k < end && units < p.character) {
        auto [n, u] = characterAt(text_, k, end);
        units += e == Encoding::Utf8 ? int64_t(n) : u;
        k += n;
    }
    return k;
}

std::pair<int32_t, int32_t> Lines::place(size_t offset) const {
    offset = std::min(offset, text_.size());
    size_t k = size_t(std::upper_bound(starts_.begin(), starts_.end(), offset) - starts_.begin()) - 1;
    int32_t column = 1;
    for (size_t j = starts_[k]; j < offset; ++j) column += text_[j] != '\r';
    return {int32_t(k + 1), column};
}

Position PositionWriter::at(int32_t line, int32_t column) {
    int64_t k = int64_t(line) - 1;
    if (k < 0) return {0, 0};
    if (size_t(k) >= lines_.count()) k = int64_t(lines_.count()) - 1;
    auto [b, end] = lines_.line(size_t(k));
    if (k != line_ || column < column_) {
        line_ = k;
        byte_ = b;
        column_ = 1;
        units_ = 0;
    }
    const std::string& s = lines_.text();
    while (byte_ < end && column_ < column) {
        if (s[byte_] == '\r') {  // not in the checker's columns
            ++byte_;
            ++units_;
            continue;
        }
        auto [n, u] = characterAt(s, byte_, end);
        byte_ += n;
        column_ += int64_t(n);
        units_ += encoding_ == Encoding::Utf8 ? int64_t(n) : u;
    }
    return {k, units_};
}

}  // namespace zarvex::lsp
