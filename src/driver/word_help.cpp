/*
 * Answers a request for help on one word by trying sources in order: the word reference, then a
 * small table of texts the reference does not cover, and last a message with similar names. The
 * output text is set on each of these paths, so a caller may print it whatever the result; the
 * result tells only whether an entry was found.
 */
#include "driver/word_help.hpp"

#include <vector>

#include "driver/predefined_words.hpp"
#include "frontend/suggest.hpp"
#include "tools/word_docs.hpp"
#include "values/fold.hpp"

namespace zarvex {

namespace {

// The texts the front end reads itself: they have no entry of their own.
struct Keyword {
    const char* name;
    const char* text;
};
// The comment marks are listed separately with the same text, so that asking for either one finds
// it.
const Keyword KEYWORDS[] = {
    {"def", "def NAME ... enddef    defines the user word NAME: its body is everything up to the enddef.\n"
            "A word can be used only after its def. See \"enddef\" and the language guide.\n"},
    {"include", "include FILE    at the very start of a line, puts the text of FILE (a path\n"
                "relative to the including file) in place of the line.\n"},
    {"/#", "/# ... #/    a comment; comments nest, and each /# needs its own #/.\n"},
    {"#/", "/# ... #/    a comment; comments nest, and each /# needs its own #/.\n"},
};

}  // namespace

bool wordHelp(const std::string& word, std::string& text) {
    if (const tools::WordDoc* d = tools::findWordDoc(word)) {
        text = tools::wordHelpText(*d);
        return true;
    }
    std::string folded = foldText(word);
    for (const Keyword& k : KEYWORDS)
        if (folded == k.name) {
            text = k.text;
            return true;
        }
    // The suggestions draw on both sources, so a mistyped keyword is recognised as well as a
    // mistyped word.
    std::vector<std::string> names;
    for (const tools::WordDoc& d : tools::wordDocs()) names.emplace_back(d.name);
    for (const Keyword& k : KEYWORDS) names.emplace_back(k.name);
    text = "zarvex: \"" + word + "\" is not a predefined word";
    std::vector<std::string> near = nearestNames(word, names);
    // The test for the first name comes before the one for the last, so a single name gets the
    // opening bracket: one name reads (did you mean "a"?), three read (did you mean "a", "b" or
    // "c"?).
    for (size_t k = 0; k < near.size(); ++k)
        text += (k == 0 ? " (did you mean \"" : k + 1 == near.size() ? " or \"" : ", \"") + near[k] + "\"";
    text += near.empty() ? "" : "?)";
    text += "; zarvex --words lists them all\n";
    return false;
}

}  // namespace zarvex
