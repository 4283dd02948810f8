// The listing of --dump. Each line is
//
//   POSITION  FILE:LINE  OPERATION  OPERANDS  [-> TARGET]
//
// POSITION counts from 1 in its list; OPERATION is the name of the item's
// row in core/operations.hpp; OPERANDS is how the program wrote the item,
// and for a fused operation the items it stands for between « and »
// (they follow it in the list, each with its own operation, which runs
// when the fused one's fast path does not apply). A block's jump shows
// the position it goes to; a read or "get" the in-place analysis marked
// says so.
#include "tools/listing.hpp"

#include <algorithm>
#include <cstring>

#include "core/operation_table.hpp"
#include "core/state.hpp"
#include "platform/platform.hpp"
#include "tools/item_text.hpp"

namespace zarvex::tools {

namespace {

constexpr size_t LITERAL_BYTES = 40;

std::string itemText(const Item& it) {
    if (it.kind == NUMBER || it.kind == STRING) return shortValueText(it.payload, LITERAL_BYTES);
    if (it.kind == END_OF_LIST) return "";
    return tokenText(it.token);
}

void pad(std::string& s, size_t width) { s.resize(std::max(width, s.size() + 1), ' '); }

// Where the item's jump goes (0-based), or -1: a static block's, or a
// variable's comparison's through the literal after it.
int64_t jumpTarget(const Item* list, int32_t count, int32_t k) {
    const Item& it = list[k];
    if ((it.op == OP_VAR_LIT_CMP_IF_STATIC || it.op == OP_VAR_LIT_CMP_ENDWHILE_STATIC) && k + 1 < count)
        return int64_t(k) + 1 + list[k + 1].jump;
    // The other operations of static blocks, named so, have their own.
    if (it.jump != 0 && std::strstr(opName(it.op), "static") != nullptr) return int64_t(k) + it.jump;
    return -1;
}

}  // namespace

std::string listItems(const Item* list, int32_t count) {
    size_t placeWidth = 0, opWidth = 0;
    for (int32_t k = 0; k <= count; ++k) {
        placeWidth = std::max(placeWidth, itemPlace(list[k]).size());
        opWidth = std::max(opWidth, std::strlen(opName(list[k].op)));
    }
    std::string out;
    for (int32_t k = 0; k <= count; ++k) {
        const Item& it = list[k];
        std::string line = std::to_string(k + 1);
        line.insert(0, line.size() < 4 ? 4 - line.size() : 0, ' ');
        line += "  ";
        line += it.kind == END_OF_LIST ? "" : itemPlace(it);
        pad(line, 6 + placeWidth + 2);
        line += opName(it.op);
        pad(line, 6 + placeWidth + 2 + opWidth + 2);
        int n = opItems(it.op);
        if (n > 1 && k + n <= count) {
            line += "\u00ab";
            for (int m = 0; m < n; ++m) {
                if (m > 0) line += ' ';
                line += itemText(list[k + m]);
            }
            line += "\u00bb";
        } else {
            line += itemText(it);
        }
        int64_t target = jumpTarget(list, count, k);
        if (target >= 0) line += "  -> " + std::to_string(target + 1);
        if (it.linked && target < 0) {
            if (it.elseOffset != 0) line += "  else " + std::to_string(k + 1 + it.elseOffset);
            line += "  end " + std::to_string(k + 1 + it.endOffset);
        }
        if (it.op == OP_TAKEVAR || it.op == OP_TAKEVAR_COPY || it.op == OP_VAR_UPDATE || it.op == OP_TAKE_GET)
            line += it.unjournaled ? "  (may move, no journal)" : "  (may move)";
        else if (it.op == OP_VAR_TAKEVAR && it.unjournaled)
            line += "  (no journal)";
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line + "\n";
    }
    return out;
}

void dumpProgram() {
    platform::out("program:\n" + listItems(items, itemCount));
    for (const UserWord& w : userWords) {
        if (!w.hasBody || !w.bodyItems) continue;
        platform::out("\nword " + w.name + ":\n" + listItems(w.bodyItems, w.bodyCount));
    }
    platform::flushOut();
    // A program cut short at a token the front end did not know is listed
    // as far as it goes, and ends as its run would.
    platform::exitProcess(unrecognizedToken != 0 ? 1 : 0);
}

}  // namespace zarvex::tools
