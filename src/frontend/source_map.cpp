#include "frontend/source_map.hpp"

namespace zarvex {

void recordTokenOrigins(const std::vector<size_t>& offsets) {
    size_t line = 0;
    for (size_t offset : offsets) {
        while (line + 1 < sourceLines.size() && sourceLines[line + 1].offset <= offset) ++line;
        TokenOrigin o;
        if (line < sourceLines.size() && sourceLines[line].offset <= offset) {
            o.file = sourceLines[line].file;
            o.line = sourceLines[line].line;
        }
        tokenOrigins.push_back(o);
    }
}

std::string describeToken(int32_t token) {
    if (token < 1 || size_t(token) > tokenOrigins.size()) return "";
    const TokenOrigin& o = tokenOrigins[token - 1];
    if (o.file < 0 || size_t(o.file) >= sourceFiles.size()) return "";
    std::string s = sourceFiles[o.file].path + ":" + std::to_string(o.line);
    for (int32_t f = o.file; sourceFiles[f].includedFrom >= 0; f = sourceFiles[f].includedFrom) {
        const SourceFile& file = sourceFiles[f];
        s += " (included from " + sourceFiles[file.includedFrom].path + ":" + std::to_string(file.includedAtLine) + ")";
    }
    return s;
}

}  // namespace zarvex
