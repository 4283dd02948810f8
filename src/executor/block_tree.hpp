// How the blocks of one item list nest. The tree is worked out once per
// list, in one pass over its items with a stack of the blocks still open
// (no recursion, linear in the list's length), and read by everything that
// needs the structure: the static blocks and the in-place analysis of the
// executor, and the checker's stack analysis.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/item.hpp"

namespace zarvex {

enum class BlockWord : uint8_t { None, If, Else, EndIf, While, EndWhile, For, EndFor };

inline bool opensBlock(BlockWord w) { return w == BlockWord::If || w == BlockWord::While || w == BlockWord::For; }

struct BlockTree {
    // Whether the blocks nest: every "else" stands in an "if", every closer
    // closes the innermost open block and is of its kind, and every block
    // closes within the list. The tables below hold only when they do.
    bool regular = true;
    std::vector<BlockWord> word;     // the block word at each position
    std::vector<int32_t> partner;    // opener <-> closer, an "else" -> its "if"; -1 elsewhere
    std::vector<int32_t> firstElse;  // of an "if": its first and last "else" (-1: none)
    std::vector<int32_t> lastElse;

    int32_t size() const { return int32_t(word.size()); }
    bool opens(int32_t k) const { return opensBlock(word[size_t(k)]); }
    // The end of the part of the opener at o that runs first (the body of a
    // loop, the part of an "if" before its first "else"), and the start of
    // the part after the last "else" (its closer when it has none).
    int32_t firstPartEnd(int32_t o) const {
        return firstElse[size_t(o)] >= 0 ? firstElse[size_t(o)] : partner[size_t(o)];
    }
    int32_t secondPartStart(int32_t o) const {
        return lastElse[size_t(o)] >= 0 ? lastElse[size_t(o)] + 1 : partner[size_t(o)];
    }
};

// Fills in partner, firstElse, lastElse and regular from word.
void nestBlocks(BlockTree& tree);

// The tree of a list of the front end's items. The name after "getid" is
// no block word, and the links the front end gave each "if" and "while"
// must agree with the tree for the list to be regular.
BlockTree blockTreeOf(const std::vector<Item>& list);

// The trees of the lists being readied, each built at its first use.
class ListTrees {
public:
    const BlockTree& of(const std::vector<Item>& list);

private:
    std::unordered_map<const std::vector<Item>*, BlockTree> trees_;
};

}  // namespace zarvex
