// The word reference (docs/words.md) built into the binary: the entry of
// every predefined word, for help on one word and for hovers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zarvex::tools {

struct WordDoc {
    std::string_view name;         // the word as its heading writes it: "dup"
    std::string_view stackEffect;  // "x -- x x" (without the backticks), or ""
    std::string_view summary;      // the first paragraph of the description
    std::string_view entry;        // the whole entry in Markdown, heading first
};

// The entry of a word in any case ("DUP" finds "dup"), or null when the
// reference has none.
const WordDoc* findWordDoc(std::string_view word);

// Every entry, in the order of the reference.
const std::vector<WordDoc>& wordDocs();

// An entry as text for a terminal: the name and stack effect on the first
// line, then the description; examples indented under "example:",
// "output:" and "failures:". Ends with a line feed.
std::string wordHelpText(const WordDoc& doc);

}  // namespace zarvex::tools
