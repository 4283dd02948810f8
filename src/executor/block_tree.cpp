// The block tree of a list (see block_tree.hpp).
#include "executor/block_tree.hpp"

#include "executor/executor.hpp"

namespace zarvex {

namespace {

BlockWord closerOf(BlockWord opener) {
    return opener == BlockWord::If ? BlockWord::EndIf : opener == BlockWord::While ? BlockWord::EndWhile : BlockWord::EndFor;
}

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

void nestBlocks(BlockTree& t) {
    const size_t n = t.word.size();
    t.regular = true;
    t.partner.assign(n, -1);
    t.firstElse.assign(n, -1);
    t.lastElse.assign(n, -1);
    std::vector<int32_t> open;
    for (size_t k = 0; k < n; ++k) {
        BlockWord w = t.word[k];
        int32_t i = int32_t(k);
        if (w == BlockWord::None) continue;
        if (opensBlock(w)) {
            open.push_back(i);
            continue;
        }
        if (open.empty()) {
            t.regular = false;
            return;
        }
        int32_t o = open.back();
        BlockWord opener = t.word[size_t(o)];
        if (w == BlockWord::Else) {
            if (opener != BlockWord::If) {
                t.regular = false;
                return;
            }
            if (t.firstElse[size_t(o)] < 0) t.firstElse[size_t(o)] = i;
            t.lastElse[size_t(o)] = i;
            t.partner[k] = o;
            continue;
        }
        if (closerOf(opener) != w) {
            t.regular = false;
            return;
        }
        open.pop_back();
        t.partner[size_t(o)] = i;
        t.partner[k] = o;
    }
    if (!open.empty()) t.regular = false;
}

BlockTree blockTreeOf(const std::vector<Item>& list) {
    BlockTree t;
    const size_t n = list.size();
    t.word.assign(n, BlockWord::None);
    for (size_t k = 0; k < n; ++k) {
        if (list[k].kind == WORD && list[k].handler == getid) {
            ++k;  // the name it pushes the identifier of
            continue;
        }
        t.word[k] = blockWordOf(list[k]);
    }
    nestBlocks(t);
    for (size_t o = 0; o < n && t.regular; ++o) {
        BlockWord w = t.word[o];
        if (w != BlockWord::If && w != BlockWord::While) continue;
        const Item& it = list[o];
        int32_t last = t.lastElse[o];
        if (!it.linked || it.endOffset != t.partner[o] - int32_t(o) || it.elseOffset != (last < 0 ? 0 : last - int32_t(o)))
            t.regular = false;
    }
    return t;
}

const BlockTree& ListTrees::of(const std::vector<Item>& list) {
    auto found = trees_.find(&list);
    if (found != trees_.end()) return found->second;
    return trees_.emplace(&list, blockTreeOf(list)).first->second;
}

}  // namespace zarvex
