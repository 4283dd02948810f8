// What each item does for the in-place analysis; how the blocks of a list
// nest comes from its block tree (block_tree.cpp).
#include <unordered_map>

#include "core/state.hpp"
#include "executor/executor.hpp"
#include "executor/update_analysis.hpp"
#include "executor/word_table.hpp"

namespace zarvex::updates {

// ---- what an item does ----

// A word's facts for the analysis, from its row of the word table.
const WordInfo& infoOf(WordHandler h) {
    // Built once, on the first call, and only looked up afterwards. Should two rows share a
    // handler, emplace keeps the facts of the first.
    static const std::unordered_map<WordHandler, WordInfo> table = [] {
        std::unordered_map<WordHandler, WordInfo> t;
        for (size_t k = 0; k < PredefinedWordCount; ++k) {
            const WordRow& w = PredefinedWords[k];
            WordInfo info;
            switch (w.move) {
                case WordMove::FIXED: info.shuffle = Shuffle::Fixed; break;
                case WordMove::SWAP: info.shuffle = Shuffle::Swap; break;
                case WordMove::ROT: info.shuffle = Shuffle::Rot; break;
                case WordMove::OVER: info.shuffle = Shuffle::Over; break;
                case WordMove::DUP: info.shuffle = Shuffle::Dup; break;
                case WordMove::NIP: info.shuffle = Shuffle::Nip; break;
                case WordMove::DROP: info.shuffle = Shuffle::Drop; break;
                case WordMove::SET: info.shuffle = Shuffle::Set; break;
                case WordMove::UNKNOWN: break;
                case WordMove::STORE: info.role = STORE; break;
                case WordMove::BARRIER: info.role = BARRIER; break;
                case WordMove::IF: info.role = IF; break;
                case WordMove::ELSE: info.role = ELSE; break;
                case WordMove::ENDIF: info.role = ENDIF; break;
                case WordMove::WHILE: info.role = WHILE; break;
                case WordMove::ENDWHILE: info.role = ENDWHILE; break;
                case WordMove::FOR: info.role = FOR; break;
                case WordMove::ENDFOR: info.role = ENDFOR; break;
            }
            // Stack counts are copied only for words whose move is a known shuffle; a row that
            // gives a role, or UNKNOWN, leaves them at their defaults.
            if (info.shuffle != Shuffle::Unknown) {
                info.pops = w.in;
                info.pushes = w.out;
            }
            t.emplace(w.handler, info);
        }
        return t;
    }();
    // A handler without a row gets the default facts. Both results are static, so the returned
    // reference stays valid.
    static const WordInfo other;
    auto found = table.find(h);
    return found == table.end() ? other : found->second;
}

// ---- the block structure of a list ----

Shape shapeOf(const std::vector<Item>& list, const BlockTree& blocks) {
    const size_t n = list.size();
    Shape sh;
    // Only the address is kept: the tree must outlive the Shape.
    sh.blocks = &blocks;
    // A tree whose size differs from the list's cannot describe it, so the shape then counts as
    // irregular.
    sh.regular = blocks.regular && blocks.size() == int32_t(n);
    sh.role.assign(n, PLAIN);
    for (size_t i = 0; i < n; ++i) {
        const Item& it = list[i];
        // A variable met here is a read, since the name after a store is passed over below.
        if (it.kind == VARIABLE) {
            sh.role[i] = READ;
            continue;
        }
        if (it.kind == MYWORD) {
            sh.role[i] = CALL;
            continue;
        }
        if (it.kind != WORD) {
            if (it.kind != NUMBER && it.kind != STRING) sh.role[i] = BARRIER;
            continue;
        }
        Role r = infoOf(it.handler).role;
        if (r == STORE) {
            // The name is consumed together with its store, so it never counts as a read. For 5,
            // setvar, variable 7 the roles are PLAIN, STORE, TARGET, and the backward scan makes 7
            // dead at the TARGET.
            if (i + 1 < n && list[i + 1].kind == VARIABLE) {
                sh.role[i] = STORE;
                sh.role[++i] = TARGET;
            } else {
                sh.role[i] = BARRIER;  // fails
            }
            continue;
        }
        sh.role[i] = r;
        // getid takes the next item as data and does not run it. Left as a CALL, that user word
        // would have its summary applied to the variables.
        if (it.handler == getid && i + 1 < n) sh.role[++i] = SKIPPED;
    }
    return sh;
}

}  // namespace zarvex::updates
