// One program as the language server sees it: the checker's picture of it
// (tokens, items, words, variables, findings, depths, effects), with the
// text of every file it was read from, so that places can be given in the
// editor's terms.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lsp/text_positions.hpp"
#include "tools/check_model.hpp"

namespace zarvex::lsp {

// A path made absolute against the current folder, without "." and "..".
std::string absolutePath(const std::string& path);

struct FileText {
    std::string path;                         // as the program names it
    std::string absolute;                     // made absolute; for a document with no file, its name
    std::shared_ptr<const std::string> text;  // the bytes that were read
    std::shared_ptr<const Lines> lines;
    std::vector<int32_t> tokens;              // its tokens, in the order of the text
    struct Include {
        int32_t line;
        int32_t file;  // the file the directive brought in
    };
    std::vector<Include> includes;
};

struct Analysis {
    std::string root;  // the program's path
    tools::Program program;
    std::vector<FileText> files;            // parallel to program.files
    std::vector<int32_t> itemOfToken;       // -1 for tokens that are no item (comments, the rest of strings)
    std::vector<std::string> effects;       // per definition: "( 1 -- 1 )", "" when it does not run
    std::vector<std::vector<int32_t>> findingsOf;  // per file: its findings, in the program's order

    // The token of file f at the checker's line and column (one past its
    // end included), -1 when there is none.
    int32_t tokenAt(int32_t file, int32_t line, int32_t column) const;
    // The first token of file f at the given line and column exactly.
    int32_t tokenStarting(int32_t file, int32_t line, int32_t column) const;
    // The files of the program with this absolute path (one file may be
    // included more than once).
    std::vector<int32_t> filesAt(const std::string& absolute) const;
    // The running effect of a user word.
    const std::string& effectOfWord(int32_t word) const;
    // The comment just above a definition, or right after its name, without
    // its markers; "" when there is none.
    std::string commentOf(int32_t definition) const;
};

// The editor's text of a file, by its absolute path; nullptr to read the
// disk.
using OpenText = std::function<const std::string*(const std::string& absolute)>;

// Reads and checks the program at path (absolute, or the name of an open
// document with no file) with the open texts in place of the files.
std::unique_ptr<Analysis> analyse(const std::string& path, const OpenText& open);

}  // namespace zarvex::lsp
