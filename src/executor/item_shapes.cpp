// What each item does for the in-place analysis, and how the blocks of a
// list nest.
#include <unordered_map>

#include "core/state.hpp"
#include "executor/executor.hpp"
#include "executor/update_analysis.hpp"
#include "executor/word_table.hpp"

namespace zarvex::updates {

// ---- what an item does ----

// A word's facts for the analysis, from its row of the word table.
const WordInfo& infoOf(WordHandler h) {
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
            if (info.shuffle != Shuffle::Unknown) {
                info.pops = w.in;
                info.pushes = w.out;
            }
            t.emplace(w.handler, info);
        }
        return t;
    }();
    static const WordInfo other;
    auto found = table.find(h);
    return found == table.end() ? other : found->second;
}

// ---- the block structure of a list ----

// The links the front end gave an opener agree with the blocks as nested.
bool linksAgree(const std::vector<Item>& list, const Shape& sh, int32_t o, int32_t close) {
    const Item& op = list[size_t(o)];
    if (sh.role[size_t(o)] == FOR) return true;
    if (!op.linked || op.endOffset != close - o) return false;
    if (sh.role[size_t(o)] == IF) return op.elseOffset == (sh.lastElse[size_t(o)] < 0 ? 0 : sh.lastElse[size_t(o)] - o);
    return true;
}

Role closerOf(uint8_t opener) { return opener == IF ? ENDIF : opener == WHILE ? ENDWHILE : ENDFOR; }

Shape shapeOf(const std::vector<Item>& list) {
    const int32_t n = int32_t(list.size());
    Shape sh;
    sh.role.assign(size_t(n), PLAIN);
    sh.partner.assign(size_t(n), -1);
    sh.firstElse.assign(size_t(n), -1);
    sh.lastElse.assign(size_t(n), -1);
    std::vector<int32_t> open;
    auto irregular = [&] {
        sh.regular = false;
        return sh;
    };
    for (int32_t i = 0; i < n; ++i) {
        const Item& it = list[size_t(i)];
        if (it.kind == VARIABLE) {
            sh.role[size_t(i)] = READ;
            continue;
        }
        if (it.kind == MYWORD) {
            sh.role[size_t(i)] = CALL;
            continue;
        }
        if (it.kind != WORD) {
            if (it.kind != NUMBER && it.kind != STRING) sh.role[size_t(i)] = BARRIER;
            continue;
        }
        Role r = infoOf(it.handler).role;
        if (r == STORE) {
            if (i + 1 < n && list[size_t(i) + 1].kind == VARIABLE) {
                sh.role[size_t(i)] = STORE;
                sh.role[size_t(++i)] = TARGET;
            } else {
                sh.role[size_t(i)] = BARRIER;  // fails
            }
            continue;
        }
        sh.role[size_t(i)] = r;
        if (it.handler == getid) {
            if (i + 1 < n) sh.role[size_t(++i)] = SKIPPED;
        } else if (r == IF || r == WHILE || r == FOR) {
            open.push_back(i);
        } else if (r == ELSE) {
            if (open.empty() || sh.role[size_t(open.back())] != IF) return irregular();
            int32_t o = open.back();
            if (sh.firstElse[size_t(o)] < 0) sh.firstElse[size_t(o)] = i;
            sh.lastElse[size_t(o)] = i;
            sh.partner[size_t(i)] = o;
        } else if (r == ENDIF || r == ENDWHILE || r == ENDFOR) {
            if (open.empty() || closerOf(sh.role[size_t(open.back())]) != r) return irregular();
            int32_t o = open.back();
            open.pop_back();
            if (!linksAgree(list, sh, o, i)) return irregular();
            sh.partner[size_t(o)] = i;
            sh.partner[size_t(i)] = o;
        }
    }
    if (!open.empty()) return irregular();
    return sh;
}

}  // namespace zarvex::updates
