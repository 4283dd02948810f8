// Block linking: while the tokenizer runs, every "if" and "while" item
// learns how far its "else" and its "endif"/"endwhile" are.
#pragma once

#include <string>
#include <vector>

#include "core/item.hpp"

namespace zarvex {

class BlockLinker {
public:
    // Called for a block word just before its item is appended to list.
    void link(const std::string& word, std::vector<Item>& list);
    // The tokens of the openers still open, in the order of the list.
    std::vector<int32_t> openTokens(const std::vector<Item>& list) const;

private:
    struct Record {
        int32_t opener = 0;
        int32_t elseOffset = 0;
        int32_t endOffset = 0;
    };
    std::vector<Record> ifBlocks;
    std::vector<Record> whileBlocks;
    static Record& topOf(std::vector<Record>& blocks);
    static void close(std::vector<Record>& blocks, std::vector<Item>& list, int32_t position);
};

}  // namespace zarvex
