// Places in a text two ways: the editor's (a line from 0 and a character
// from 0, counted in UTF-16 code units or in bytes, as the editor and the
// server agreed) and the checker's (a line from 1 and a column from 1,
// counting the line's bytes without carriage returns).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zarvex::lsp {

enum class Encoding { Utf16, Utf8 };

struct Position {
    int64_t line = 0;
    int64_t character = 0;
};

// Where a walk along a line is: its byte, the checker's column there and
// the UTF-16 code units before it (in UTF-8 they are the bytes).
struct Mark {
    size_t byte = 0;
    int64_t column = 1;
    int64_t units16 = 0;
};

class Lines {
public:
    explicit Lines(const std::string& text);
    size_t count() const { return starts_.size(); }
    // The byte offset of an editor position; a position past the end of
    // its line is the line's end, past the last line the text's end.
    size_t offset(Position p, Encoding e) const;
    // The checker's line and column of an offset.
    std::pair<int32_t, int32_t> place(size_t offset) const;
    // The byte of the checker's column on line k (from 0): the first whose
    // column is at least the one asked, or the line's end.
    size_t byteOfColumn(size_t k, int64_t column) const;
    // The bytes of line k (from 0), without its line end.
    std::pair<size_t, size_t> line(size_t k) const;
    const std::string& text() const { return text_; }

    // A place of line k (from 0) as far along as is known before what is
    // asked: the last one before the column, the code units, or at or
    // before the byte. On a long line it is one of the places kept every
    // few kilobytes of a walk along it, so that no place asked about costs
    // a walk from the line's start.
    Mark beforeColumn(size_t k, int64_t column) const;
    Mark beforeUnits(size_t k, int64_t units, Encoding e) const;
    Mark atOrBefore(size_t k, size_t byte) const;

private:
    const std::string& text_;
    std::vector<size_t> starts_;
    mutable std::unordered_map<size_t, std::vector<Mark>> marks_;  // of the long lines asked about, by line

    const std::vector<Mark>* marksOf(size_t k) const;
};

// The editor's positions of checker places, quick for places in the order
// of the text (each one walks on from the one before on the same line, or
// from the place a long line keeps before it).
class PositionWriter {
public:
    PositionWriter(const Lines& lines, Encoding e) : lines_(lines), encoding_(e) {}
    Position at(int32_t line, int32_t column);

private:
    const Lines& lines_;
    Encoding encoding_;
    int64_t line_ = -1;  // the line walked last (from 0)
    size_t byte_ = 0;    // where the walk is in the text
    int64_t column_ = 1;
    int64_t units_ = 0;
};

// The bytes of one character at s[k] (1 for a byte that starts none) and
// the UTF-16 code units it takes.
std::pair<size_t, int> characterAt(const std::string& s, size_t k, size_t end);

}  // namespace zarvex::lsp
