// The answers of the language server, each from one analysis of the
// program the document belongs to: hover, completion, definitions,
// references, the document's symbols and its diagnostics.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "lsp/analysis.hpp"

namespace zarvex::lsp {

using json = nlohmann::json;

// What the editor can take, from its capabilities.
struct ClientFeatures {
    Encoding encoding = Encoding::Utf16;
    bool snippets = false;
    bool hierarchicalSymbols = false;
    bool markdown = true;
};

// The analysis and the files of it that are the document the editor asks
// about, with the document's text.
struct Where {
    const Analysis& analysis;
    std::vector<int32_t> files;  // the document in the analysis
    const std::string& uri;
    const ClientFeatures& client;
    // The URI of a file of the analysis.
    std::string (*uriOf)(const Analysis& a, int32_t file);
};

// A position from the editor in the checker's terms: line from 1, column from 1.
std::pair<int32_t, int32_t> placeOf(const Where& w, Position p);

json hover(const Where& w, Position p);
json completion(const Where& w, Position p);
json definition(const Where& w, Position p);
json references(const Where& w, Position p, bool withDefinitions);
json documentSymbols(const Where& w);
// The stack depth at the end of each line from `from` to `to`, where the
// checker knows it: after the line's last word whose depth it knows.
json inlayHints(const Where& w, Position from, Position to);

// The diagnostics of file f of an analysis, at most `limit` of them (a
// last one then says how many more there are).
json diagnostics(const Analysis& a, int32_t f, Encoding e, size_t limit);

}  // namespace zarvex::lsp
