// The block tree of a list (see block_tree.hpp).
#include "executor/block_tree.hpp"

#include "executor/executor.hpp"

namespace zarvex {

namespace {

// Expects an opener: whatever is neither If nor While is answered with EndFor.
BlockWord closerOf(BlockWord opener) {
    return opener == BlockWord::If ? BlockWord::EndIf : opener == BlockWord::While ? BlockWord::EndWhile : BlockWord::EndFor;
}

// Goes by the handler, not by the word's spelling, so only WORD items can be block words.
BlockWord blockWordOf(const Item& it) {
    if (it.kind != WORD) return BlockWord::None;
    WordHandler h = it.handler;
    return h == myif         ? BlockWord::If
           : h == myelse     ? BlockWord::Else
           : h == myendif    ? BlockWord::EndIf
           : h == mywhile    ? BlockWord::While
           : h == myendwhile ? BlockWord::EndWhile
           : h == myfor      ? BlockWord::For
           : h == myendfor   ? BlockWord::EndFor
                             : BlockWord::None;
}

}  // namespace

// The stack open holds the indices of the blocks not yet closed, innermost last. An early return
// leaves the places partly filled, which is why readers must check regular first.
void nestBlocks(BlockTree& t) {
    t.regular = true;
    std::vector<int32_t> open;
    const int32_t n = int32_t(t.places.size());
    for (int32_t i = 0; i < n; ++i) {
        BlockTree::Place& at = t.places[size_t(i)];
        BlockWord w = at.word;
        if (w == BlockWord::None) continue;
        if (opensBlock(w)) {
            open.push_back(i);
            continue;
        }
        if (open.empty()) {
            t.regular = false;
            return;
        }
        BlockTree::Place& opener = t.places[size_t(open.back())];
        if (w == BlockWord::Else) {
            if (opener.word != BlockWord::If) {
                t.regular = false;
                return;
            }
            // An "if" may have several elses: the first is kept once, the last moves on with each.
            // The "if" stays open, since only its closer pops it.
            if (opener.firstElse < 0) opener.firstElse = i;
            opener.lastElse = i;
            at.partner = open.back();
            continue;
        }
        if (closerOf(opener.word) != w) {
            t.regular = false;
            return;
        }
        opener.partner = i;
        at.partner = open.back();
        open.pop_back();
    }
    // Whatever is still open here has no closer in the list.
    if (!open.empty()) t.regular = false;
}

BlockTree blockTreeOf(const std::vector<Item>& list) {
    BlockTree t;
    const size_t n = list.size();
    t.length = int32_t(n);
    for (size_t k = 0; k < n; ++k) {
        // The item after "getid" is a name even when its handler is that of a block word, so it is
        // stepped over and its place stays None.
        if (list[k].kind == WORD && list[k].handler == getid) {
            ++k;  // the name it pushes the identifier of
            continue;
        }
        BlockWord w = blockWordOf(list[k]);
        if (w == BlockWord::None) continue;
        // Made at the first block word and at full length, so places can be indexed like the list;
        // without block words it stays empty.
        if (t.places.empty()) t.places.resize(n);
        t.places[k].word = w;
    }
    nestBlocks(t);
    // Skipped when nesting already failed, as partners may then be missing. "for" carries no links
    // to compare.
    for (size_t o = 0; o < t.places.size() && t.regular; ++o) {
        const BlockTree::Place& at = t.places[o];
        if (at.word != BlockWord::If && at.word != BlockWord::While) continue;
        const Item& it = list[o];
        int32_t last = at.lastElse;
        // Offsets count from the opener: an "if" at 2 with its last "else" at 5 and "endif" at 8
        // needs elseOffset 3 and endOffset 6. Without an "else", elseOffset must be 0.
        if (!it.linked || it.endOffset != at.partner - int32_t(o) || it.elseOffset != (last < 0 ? 0 : last - int32_t(o)))
            t.regular = false;
    }
    return t;
}

// Keyed by the list's address, not its contents: a list changed after its first use still gets the
// old tree. References handed out stay valid as more trees are added, since unordered_map does not
// move its elements.
const BlockTree& ListTrees::of(const std::vector<Item>& list) {
    auto found = trees_.find(&list);
    if (found != trees_.end()) return found->second;
    return trees_.emplace(&list, blockTreeOf(list)).first->second;
}

}  // namespace zarvex
