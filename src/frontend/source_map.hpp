// Where every token of the program came from: file, line, and the chain of
// includes that brought the file in. The crash log names these places.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zarvex {

struct SourceFile {
    std::string path;
    int32_t includedFrom;    // index of the including file, or -1
    int32_t includedAtLine;  // line of the directive in that file
};

// A line of the loaded text: where it starts and which file line it is.
struct SourceLine {
    size_t offset;
    int32_t file;
    int32_t line;
};

struct TokenOrigin {
    int32_t file = -1;
    int32_t line = 0;
};

extern std::vector<SourceFile> sourceFiles;
extern std::vector<SourceLine> sourceLines;   // of the text loaded last
extern std::vector<TokenOrigin> tokenOrigins;  // parallel to oitems

// Records the origins of tokens that start at the given offsets of the
// text loaded last.
void recordTokenOrigins(const std::vector<size_t>& offsets);

// "a.zvx:3", followed by " (included from main.zvx:2)" for included files;
// "" when the token's origin is unknown.
std::string describeToken(int32_t token);

void resetSourceMap();

}  // namespace zarvex
