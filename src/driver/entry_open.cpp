// Whether an entry of the interactive mode is complete.
#include <string>
#include <vector>

#include "driver/session.hpp"
#include "values/fold.hpp"
#include "frontend/frontend.hpp"

namespace zarvex {

// Reads the tokens once. The order of the branches gives the precedence: inside a comment or a
// string, block words do not count.
bool entryIsOpen(const std::string& text) {
    int comment = 0;
    bool inString = false, inDefinition = false, nameNext = false;
    int ifs = 0, whiles = 0, fors = 0;  // blocks open
    auto close = [](int& open) {
        // A closer without an opener is ignored, so "endif if" still leaves one block open.
        if (open > 0) --open;
    };
    std::vector<std::string> tokens;
    splitText(text, tokens);
    for (const std::string& tok : tokens) {
        if (comment > 0) {
            if (tok == "/#") ++comment;
            else if (tok == "#/") --comment;
        } else if (inString) {
            if (tok.back() == '"') inString = false;
        } else if (nameNext) {
            // The token after "def" is a name whatever it looks like, so "def if" opens no "if"
            // block.
            nameNext = false;
        } else if (readLiteral(tok)) {
        } else if (tok[0] == '"') {
            // A lone quote opens a string but cannot also end it, hence the size test.
            inString = tok.size() < 2 || tok.back() != '"';
        } else if (tok == "/#") {
            comment = 1;
        } else {
            std::string f = foldText(tok);
            if (f == "def") inDefinition = nameNext = true;
            else if (f == "enddef") inDefinition = false;
            else if (f == "if") ++ifs;
            else if (f == "endif") close(ifs);
            else if (f == "while") ++whiles;
            else if (f == "endwhile") close(whiles);
            else if (f == "for") ++fors;
            else if (f == "endfor") close(fors);
        }
    }
    // nameNext covers an entry that ends right after "def".
    return comment > 0 || inString || inDefinition || nameNext || ifs > 0 || whiles > 0 || fors > 0;
}

}  // namespace zarvex
