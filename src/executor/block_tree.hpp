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
    struct Place {
        BlockWord word = BlockWord::None;
        int32_t partner = -1;    // opener <-> closer, an "else" -> its "if"
        int32_t firstElse = -1;  // of an "if": its first and last "else"
        int32_t lastElse = -1;
    };
    // Whether the blocks nest: every "else" stands in an "if", every closer
    // closes the innermost open block and is of its kind, and every block
    // closes within the list. The places hold only when they do.
    bool regular = true;
    int32_t length = 0;
    std::vector<Place> places;  // empty when the list has no block word

    int32_t size() const { return length; }
    BlockWord word(int32_t k) const { return places.empty() ? BlockWord::None : places[size_t(k)].word; }
    bool opens(int32_t k) const { return opensBlock(word(k)); }
    int32_t partner(int32_t k) const { return places.empty() ? -1 : places[size_t(k)].partner; }
    int32_t firstElse(int32_t k) const { return places.empty() ? -1 : places[size_t(k)].firstElse; }
    int32_t lastElse(int32_t k) const { return places.empty() ? -1 : places[size_t(k)].lastElse; }
    // The end of the part of the opener at o that runs first (the body of a
    // loop, the part of an "if" before its first "else"), and the start of
    // the part after the last "else" (its closer when it has none).
    int32_t firstPartEnd(int32_t o) const { return firstElse(o) >= 0 ? firstElse(o) : partner(o); }
    int32_t secondPartStart(int32_t o) const { return lastElse(o) >= 0 ? lastElse(o) + 1 : partner(o); }
};

// Fills in the partners and elses of the places, and regular, from the
// block words of the places (places empty: a list without blocks).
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
