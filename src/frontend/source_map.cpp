/*
 * Ties token numbers to the places they were read from. recordTokenOrigins appends one entry for
 * each token to tokenOrigins, working from the line table sourceLines; the queries then look
 * tokens up through originOf and follow includedFrom in sourceFiles from an included file to its
 * root. tokenLine goes the other way, from an origin back to the text. The entries must stay in
 * step with the tokens, since a token's number is its only key.
 */
#include "frontend/source_map.hpp"

#include <algorithm>

namespace zarvex {

void recordTokenOrigins(const std::vector<size_t>& offsets) {
    // Never moves back, so the offsets must ascend, as splitText produces them; one pass then
    // serves all tokens.
    size_t line = 0;
    for (size_t offset : offsets) {
        while (line + 1 < sourceLines.size() && sourceLines[line + 1].offset <= offset) ++line;
        TokenOrigin o;
        if (line < sourceLines.size() && sourceLines[line].offset <= offset) {
            o.file = sourceLines[line].file;
            o.line = sourceLines[line].line;
            // With a line at offset 10, a token at offset 13 gets column 3.
            o.column = int32_t(offset - sourceLines[line].offset);  // the line's leading space is column 0
        }
        // Pushed even when no line was found, or every later token would get its neighbour's
        // origin.
        tokenOrigins.push_back(o);
    }
}

namespace {

const TokenOrigin* originOf(int32_t token) {
    // Tokens count from 1, so token 1 is entry 0, and 0 or less means no token. The pointer
    // returned leads into tokenOrigins and does not outlive growth of that vector.
    if (token < 1 || size_t(token) > tokenOrigins.size()) return nullptr;
    const TokenOrigin& o = tokenOrigins[token - 1];
    if (o.file < 0 || size_t(o.file) >= sourceFiles.size()) return nullptr;
    return &o;
}

// The file a token's text starts from: its file, or the outermost file
// that includes it; -1 when unknown.
int32_t rootFile(int32_t token) {
    const TokenOrigin* o = originOf(token);
    if (!o) return -1;
    int32_t f = o->file;
    while (sourceFiles[f].includedFrom >= 0) f = sourceFiles[f].includedFrom;
    return f;
}

}  // namespace

// Two tokens of unknown origin both give -1 and compare equal.
bool sameText(int32_t a, int32_t b) { return rootFile(a) == rootFile(b); }

std::string tokenPlace(int32_t token) {
    const TokenOrigin* o = originOf(token);
    if (!o) return "";
    return sourceFiles[o->file].path + ":" + std::to_string(o->line) + ":" + std::to_string(o->column);
}

bool tokenLine(int32_t token, std::string& line) {
    const TokenOrigin* o = originOf(token);
    if (!o) return false;
    for (size_t k = 0; k < sourceLines.size(); ++k) {
        const SourceLine& l = sourceLines[k];
        // The offset test also keeps the start given to substr below, l.offset + 1, within the
        // text.
        if (l.file != o->file || l.line != o->line || l.offset >= sourceText.size()) continue;
        // The line ends at its line feed, or where the next line's text
        // starts (the last line of an included file may have none).
        size_t end = std::min(sourceText.find('\n', l.offset), sourceText.size());
        if (k + 1 < sourceLines.size()) end = std::min(end, sourceLines[k + 1].offset);
        // Skips the line's leading space: offset 10 with the line feed at 15 gives the 4 bytes
        // from 11 to 14.
        line = sourceText.substr(l.offset + 1, end - l.offset - 1);
        return true;
    }
    return false;
}

std::vector<std::string> includedFrom(int32_t token) {
    std::vector<std::string> places;
    const TokenOrigin* o = originOf(token);
    if (!o) return places;
    // Stops at the file that nothing includes, so a token of the main program gives an empty list.
    for (int32_t f = o->file; sourceFiles[f].includedFrom >= 0; f = sourceFiles[f].includedFrom) {
        const SourceFile& file = sourceFiles[f];
        places.push_back(sourceFiles[file.includedFrom].path + ":" + std::to_string(file.includedAtLine));
    }
    return places;
}

std::string describeToken(int32_t token) {
    const TokenOrigin* o = originOf(token);
    if (!o) return "";
    std::string s = sourceFiles[o->file].path + ":" + std::to_string(o->line);
    for (const std::string& place : includedFrom(token)) s += " (included from " + place + ")";
    return s;
}

}  // namespace zarvex
