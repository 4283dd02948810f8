/*
 * Builds the short strings that name tokens, places and values, checking token and file indexes
 * before each lookup.
 */
#include "tools/item_text.hpp"

#include "core/state.hpp"
#include "values/text.hpp"

namespace zarvex::tools {

std::string tokenText(int32_t token) {
    return token >= 1 && size_t(token) <= oitems.size() ? oitems[size_t(token - 1)] : "?";
}

std::string itemPlace(const Item& it) {
    if (it.token < 1 || size_t(it.token) > tokenOrigins.size()) return "?";
    const TokenOrigin& o = tokenOrigins[size_t(it.token - 1)];
    // File indexes count from 0; one out of range still keeps the line, as "?:12".
    std::string file = o.file >= 0 && size_t(o.file) < sourceFiles.size() ? sourceFiles[size_t(o.file)].path : "?";
    return file + ":" + std::to_string(o.line);
}

std::string shortValueText(const Value& v, size_t limit) {
    std::string s;
    appendValueText(s, v, true, limit);
    // At limit 40, 37 bytes and the dots remain; limit must be at least 3, the subtraction being
    // unsigned.
    if (s.size() > limit) s = s.substr(0, limit - 3) + "...";
    return s;
}

}  // namespace zarvex::tools
