/*
 * Converts between byte offsets, the checker's places and the editor's positions. The checker
 * counts lines and columns from 1, a column being a byte other than a carriage return; the editor
 * counts from 0, in bytes or UTF-16 units. Lines finds where lines start and walks along one to
 * convert, beginning on long lines from a stored mark near the goal. PositionWriter also remembers
 * where its last walk ended.
 */
#include "lsp/text_positions.hpp"

#include <algorithm>

namespace zarvex::lsp {

// Gives the length in bytes and in UTF-16 units: 2 and 1 for é, 4 and 2 for an emoji. A malformed
// or cut-off sequence counts as one byte and one unit, so a walk still moves on.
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

// The end leaves out the newline and one carriage return before it; the last line has no newline
// and runs to the end of the text.
std::pair<size_t, size_t> Lines::line(size_t k) const {
    size_t b = starts_[k];
    size_t e = k + 1 < starts_.size() ? starts_[k + 1] - 1 : text_.size();
    if (e > b && text_[e - 1] == '\r') --e;
    return {b, e};
}

namespace {

// A long line keeps a place every this many bytes.
constexpr size_t SPACING = 2048;

// The next character of the walk: a carriage return is no column of the
// checker's but one code unit.
void stepOver(const std::string& s, size_t end, Mark& m) {
    if (s[m.byte] == '\r') {
        ++m.byte;
        ++m.units16;
        return;
    }
    auto [n, u] = characterAt(s, m.byte, end);
    m.byte += n;
    m.column += int64_t(n);
    m.units16 += u;
}

// The last of marks for which before holds (they hold for a first run of
// them), or the first mark.
template <typename Before>
Mark lastBefore(const std::vector<Mark>& marks, Before before) {
    // The marks must not be empty. The first is the start of the line, so falling back to it is a
    // valid place to begin.
    auto after = std::partition_point(marks.begin(), marks.end(), before);
    return after == marks.begin() ? marks.front() : *(after - 1);
}

}  // namespace

// Null for a line of at most SPACING bytes, which is walked from its start. Marks are made on
// first use and kept: an ASCII line of 5000 bytes gets them at 0, 2048 and 4096.
const std::vector<Mark>* Lines::marksOf(size_t k) const {
    auto [b, e] = line(k);
    if (e - b <= SPACING) return nullptr;
    auto known = marks_.find(k);
    if (known != marks_.end()) return &known->second;
    std::vector<Mark>& marks = marks_[k];
    Mark m{b, 1, 0};
    marks.push_back(m);
    while (m.byte < e) {
        stepOver(text_, e, m);
        if (m.byte - marks.back().byte >= SPACING && m.byte < e) marks.push_back(m);
    }
    return &marks;
}

Mark Lines::beforeColumn(size_t k, int64_t column) const {
    const std::vector<Mark>* marks = marksOf(k);
    if (!marks) return {line(k).first, 1, 0};
    return lastBefore(*marks, [&](const Mark& m) { return m.column < column; });
}

Mark Lines::beforeUnits(size_t k, int64_t units, Encoding e) const {
    const std::vector<Mark>* marks = marksOf(k);
    size_t b = line(k).first;
    if (!marks) return {b, 1, 0};
    return lastBefore(*marks, [&](const Mark& m) { return (e == Encoding::Utf8 ? int64_t(m.byte - b) : m.units16) < units; });
}

Mark Lines::atOrBefore(size_t k, size_t byte) const {
    const std::vector<Mark>* marks = marksOf(k);
    if (!marks) return {line(k).first, 1, 0};
    return lastBefore(*marks, [&](const Mark& m) { return m.byte <= byte; });
}

// A line below 0 gives 0, one past the last gives the end of the text, and a character past the
// line gives the line's end. A position inside a surrogate pair lands after the whole character.
size_t Lines::offset(Position p, Encoding e) const {
    if (p.line < 0) return 0;
    if (size_t(p.line) >= starts_.size()) return text_.size();
    auto [b, end] = line(size_t(p.line));
    Mark m = beforeUnits(size_t(p.line), p.character, e);
    int64_t units = e == Encoding::Utf8 ? int64_t(m.byte - b) : m.units16;
    size_t k = m.byte;
    while (k < end && units < p.character) {
        auto [n, u] = characterAt(text_, k, end);
        units += e == Encoding::Utf8 ? int64_t(n) : u;
        k += n;
    }
    return k;
}

std::pair<int32_t, int32_t> Lines::place(size_t offset) const {
    offset = std::min(offset, text_.size());
    // The first start is 0, so upper_bound passes at least that one and the subtraction cannot
    // wrap.
    size_t k = size_t(std::upper_bound(starts_.begin(), starts_.end(), offset) - starts_.begin()) - 1;
    Mark m = atOrBefore(k, offset);
    int64_t column = m.column;
    for (size_t j = m.byte; j < offset; ++j) column += text_[j] != '\r';
    return {int32_t(k + 1), int32_t(column)};
}

size_t Lines::byteOfColumn(size_t k, int64_t column) const {
    auto [b, e] = line(k);
    Mark m = beforeColumn(k, column);
    size_t at = m.byte;
    for (int64_t col = m.column; at < e && col < column; ++at) col += text_[at] != '\r';
    return at;
}

// The place is kept between calls, so rising columns on one line share a single walk.
Position PositionWriter::at(int32_t line, int32_t column) {
    int64_t k = int64_t(line) - 1;
    if (k < 0) return {0, 0};
    if (size_t(k) >= lines_.count()) k = int64_t(lines_.count()) - 1;
    auto [b, end] = lines_.line(size_t(k));
    // Walk on from here, or from the last place known before the column
    // when that is further on or the walk would have to go back.
    Mark known = lines_.beforeColumn(size_t(k), column);
    if (k != line_ || column < column_ || known.byte > byte_) {
        line_ = k;
        byte_ = known.byte;
        column_ = known.column;
        units_ = encoding_ == Encoding::Utf8 ? int64_t(known.byte - b) : known.units16;
    }
    const std::string& s = lines_.text();
    while (byte_ < end && column_ < column) {
        // The units start at 0 here, so after the step they are this character's alone.
        Mark m{byte_, column_, 0};
        stepOver(s, end, m);
        units_ += encoding_ == Encoding::Utf8 ? int64_t(m.byte - byte_) : m.units16;
        byte_ = m.byte;
        column_ = m.column;
    }
    return {k, units_};
}

}  // namespace zarvex::lsp
