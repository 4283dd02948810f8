/*
 * Measures how far apart two names are, and answers words carried over from other languages with a
 * fixed hint. Both jobs fold their input first, so spellings that fold alike are treated alike.
 * The search for the nearest names is handed on to NameIndex, while the hints come from a table
 * scanned in order.
 */
#include "frontend/suggest.hpp"

#include <algorithm>
#include <utility>

#include "frontend/name_index.hpp"
#include "values/fold.hpp"

namespace zarvex {

namespace {

size_t foldedDistance(const std::string& a, const std::string& b) {
    // Three rows of the optimal-string-alignment table.
    size_t n = b.size();
    // row[j] is the distance between the first i bytes of a and the first j bytes of b; previous
    // and before hold the same for i - 1 and i - 2.
    std::vector<size_t> before(n + 1), previous(n + 1), row(n + 1);
    // From an empty prefix, j bytes take j insertions.
    for (size_t j = 0; j <= n; ++j) previous[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        row[0] = i;
        for (size_t j = 1; j <= n; ++j) {
            size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            // The three ways to get here: remove a byte of a, insert one of b, or replace one,
            // which is free when the two are equal.
            row[j] = std::min({previous[j] + 1, row[j - 1] + 1, previous[j - 1] + cost});
            // Two neighbours exchanged count as one edit. For "pirnt" and "print" at i = 3, j = 3,
            // before[1] is 0, so the cell becomes 1 where replacements alone would give 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                row[j] = std::min(row[j], before[j - 2] + 1);
        }
        // The order matters: after both swaps before has the old previous, previous the finished
        // row, and row the oldest storage, to be overwritten.
        std::swap(before, previous);
        std::swap(previous, row);
    }
    // The last finished row is in previous after the swap; with an empty a it is still the first
    // row, giving n.
    return previous[n];
}

}  // namespace

size_t editDistance(const std::string& a, const std::string& b) { return foldedDistance(foldText(a), foldText(b)); }

std::vector<std::string> nearestNames(const std::string& token, const std::vector<std::string>& candidates,
                                      size_t limit) {
    return NameIndex::nearestAmong(token, candidates, limit);
}

namespace {

// The token must be stored as foldText would give it, since only the user's side is folded when
// compared.
struct Habit {
    const char* token;  // folded
    const char* hint;
    const char* interactiveHint;  // or nullptr: the same
};

constexpr const char* COMMENT = "a comment is written /# ... #/, each mark a token of its own";
constexpr const char* ENDING = "quit ends a program with the exit status on the stack: 0 quit";
constexpr const char* LEAVING = ":quit (or Ctrl-D) leaves the interactive mode, and 0 quit ends a program";

const Habit HABITS[] = {
    {"help", "zarvex --help WORD shows the entry of a word (:help WORD in the interactive mode, zarvex -i)",
     ":help shows the commands and :help WORD the entry of a word"},
    {"exit", ENDING, LEAVING},
    {"exit()", ENDING, LEAVING},
    {"quit()", ENDING, LEAVING},
    {"bye", ENDING, LEAVING},
    {".s", "pstack shows the whole stack", nullptr},
    {"cr", "nl ends the line", nullptr},
    {"emit", "tochar print writes the character of a code: 65 tochar print", nullptr},
    {"print()", "print takes its value from the stack: \"hi\" print", nullptr},
    {"println", "print writes the top value and nl ends the line: \"hi\" print nl", nullptr},
    {"puts", "print writes the top value and nl ends the line: \"hi\" print nl", nullptr},
    {"echo", "print writes the top value and nl ends the line: \"hi\" print nl", nullptr},
    {"#", COMMENT, nullptr},
    {"--", COMMENT, nullptr},
    {"\\", COMMENT, nullptr},
    {"//", COMMENT, nullptr},
    {"(", COMMENT, nullptr},
    {":", "a definition is written def NAME ... enddef", nullptr},
    {";", "a definition ends with enddef: def NAME ... enddef", nullptr},
    {"=", "== compares two values, and var NAME stores one", nullptr},
    {"end", "blocks end with endif, endwhile or endfor, and definitions with enddef", nullptr},
};

}  // namespace

// Tokens are compared whole, so "exit" and "exit()" need an entry each. For "bye" the interactive
// mode gets LEAVING and a program ENDING; "cr", with a null interactiveHint, gets the same hint in
// both.
std::string habitHint(const std::string& token, bool interactive) {
    std::string folded = foldText(token);
    for (const Habit& h : HABITS)
        if (folded == h.token) return interactive && h.interactiveHint ? h.interactiveHint : h.hint;
    return "";
}

}  // namespace zarvex
