// What each item does for the in-place analysis, and how the blocks of a
// list nest.
#include <unordered_map>

#include "core/state.hpp"
#include "executor/executor.hpp"
#include "executor/update_analysis.hpp"
#include "words/arithmetic.hpp"
#include "words/compare_bits.hpp"
#include "words/console_files.hpp"
#include "words/conversions.hpp"
#include "words/lists_strings.hpp"
#include "words/stack_words.hpp"
#include "words/system_time.hpp"

namespace zarvex::updates {

// ---- what an item does ----

const WordInfo& infoOf(WordHandler h) {
    // Built at the first call and kept from then on, so the references handed out stay valid.
    static const std::unordered_map<WordHandler, WordInfo> table = [] {
        std::unordered_map<WordHandler, WordInfo> t;
        // Gives all the listed words the same counts: values taken from the stack, then values
        // left in their place.
        auto fixed = [&](std::initializer_list<WordHandler> hs, int pops, int pushes) {
            for (WordHandler w : hs) t[w] = WordInfo{PLAIN, Shuffle::Fixed, int8_t(pops), int8_t(pushes)};
        };
        fixed({suma, sub, mul, div, modulus, mypower, less, greater, isEqual, notEqual, lessOrEqual,
               greaterOrEqual, isAnd, isOr, isXor, bitand_, bitor_, bitxor, inttobits, repe, chain, ldel,
               fopen},
              2, 1);
        fixed({negate, absolute, mysum, mysqrt, mysin, myarcsin, mycos, myarccos, mytan, myarctan, mylog,
               mysign, myint, tonum, tochar, tostr, isNot, bitnot, bitstoint, lflush, rever, flat, mysplit,
               mytrim, mysort, myupper, mylower, fgets, sysCommand},
              1, 1);
        fixed({myrnd, mypi, stklen, consTrue, consFalse, consINF, consNAN, version, thePlatform, mytime,
               mydate, millisec, argument},
              0, 1);
        // These leave their operand under the result, hence 1 to 2.
        fixed({len, headItem, tailItem, isANumber, isAString}, 1, 2);
        // "get" likewise keeps the list and replaces only the position by the element: 2 to 2.
        fixed({lget, myfind}, 2, 2);
        fixed({lput, mysubst}, 3, 1);
        fixed({slice}, 3, 2);
        fixed({printItemStack, mysleep, fclose}, 1, 0);
        fixed({fputs}, 2, 0);
        fixed({newLine, clearscreen, void_}, 0, 0);
        // From here on counts alone don't suffice: "swap" and "get" are both 2 to 2, so the
        // Shuffle kind tells what becomes of each value.
        t[lset] = WordInfo{PLAIN, Shuffle::Set, 3, 1};
        t[swap] = WordInfo{PLAIN, Shuffle::Swap, 2, 2};
        t[rotate] = WordInfo{PLAIN, Shuffle::Rot, 3, 3};
        t[over] = WordInfo{PLAIN, Shuffle::Over, 2, 3};
        t[duplicate] = WordInfo{PLAIN, Shuffle::Dup, 1, 2};
        t[nip] = WordInfo{PLAIN, Shuffle::Nip, 2, 1};
        t[drop] = WordInfo{PLAIN, Shuffle::Drop, 1, 0};
        // Words whose stack effect depends on what they find: max, min,
        // tolist, input, clear, pstack (the defaults: plain, unknown).
        t[setvar] = WordInfo{STORE};
        t[getid] = WordInfo{BARRIER};
        // Which body "exec" enters depends on a number found on the stack at run time, so the list
        // alone can't tell its effect.
        t[myexec] = WordInfo{BARRIER};
        t[ended] = WordInfo{BARRIER};
        t[myif] = WordInfo{IF};
        t[myelse] = WordInfo{ELSE};
        t[myendif] = WordInfo{ENDIF};
        t[mywhile] = WordInfo{WHILE};
        t[myendwhile] = WordInfo{ENDWHILE};
        t[myfor] = WordInfo{FOR};
        t[myendfor] = WordInfo{ENDFOR};
        return t;
    }();
    // Static because a reference to it is returned.
    static const WordInfo other;
    auto found = table.find(h);
    return found == table.end() ? other : found->second;
}

// ---- the block structure of a list ----

// The links the front end gave an opener agree with the blocks as nested.
bool linksAgree(const std::vector<Item>& list, const Shape& sh, int32_t o, int32_t close) {
    // Offsets count from the opener. With "if" at 2, "else" at 5 and "endif" at 8, elseOffset must
    // be 3 and endOffset 6; without an "else", elseOffset must be 0. A "for" passes unchecked,
    // since myfor uses no link fields.
    const Item& op = list[size_t(o)];
    if (sh.role[size_t(o)] == FOR) return true;
    if (!op.linked || op.endOffset != close - o) return false;
    if (sh.role[size_t(o)] == IF) return op.elseOffset == (sh.lastElse[size_t(o)] < 0 ? 0 : sh.lastElse[size_t(o)] - o);
    return true;
}

// Expects IF, WHILE or FOR; any other role would come out as ENDFOR. shapeOf puts only those three
// on its stack of open blocks.
Role closerOf(uint8_t opener) { return opener == IF ? ENDIF : opener == WHILE ? ENDWHILE : ENDFOR; }

// Walks the list once, with the indices of the blocks still open on a stack. An opener's partner
// is its closer, while an "else" and a closer both point back to the opener; -1 means none. At the
// first block that doesn't nest it gives up, and the roles after that point stay PLAIN, so regular
// has to be looked at before the rest.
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
            // Literals keep the PLAIN set at the start; a kind not handled here counts as a
            // barrier.
            if (it.kind != NUMBER && it.kind != STRING) sh.role[size_t(i)] = BARRIER;
            continue;
        }
        Role r = infoOf(it.handler).role;
        if (r == STORE) {
            if (i + 1 < n && list[size_t(i) + 1].kind == VARIABLE) {
                sh.role[size_t(i)] = STORE;
                // The increment steps over the name, which would otherwise be taken for a READ at
                // the next turn.
                sh.role[size_t(++i)] = TARGET;
            } else {
                sh.role[size_t(i)] = BARRIER;  // fails
            }
            continue;
        }
        sh.role[size_t(i)] = r;
        if (it.handler == getid) {
            // "getid" uses up the next item as a name. Left to the loop, a user word there would
            // count as a CALL although it doesn't run.
            if (i + 1 < n) sh.role[size_t(++i)] = SKIPPED;
        } else if (r == IF || r == WHILE || r == FOR) {
            open.push_back(i);
        } else if (r == ELSE) {
            // An "else" belongs to the innermost open block, which must be an "if": one directly
            // inside a "while" makes the list irregular.
            if (open.empty() || sh.role[size_t(open.back())] != IF) return irregular();
            int32_t o = open.back();
            // An "if" may have several "else" items. The first stays recorded and the last moves
            // on; linksAgree compares elseOffset with the last.
            if (sh.firstElse[size_t(o)] < 0) sh.firstElse[size_t(o)] = i;
            sh.lastElse[size_t(o)] = i;
            sh.partner[size_t(i)] = o;
        } else if (r == ENDIF || r == ENDWHILE || r == ENDFOR) {
            // A closer must fit the innermost opener, so "if while endif" is irregular.
            if (open.empty() || closerOf(sh.role[size_t(open.back())]) != r) return irregular();
            int32_t o = open.back();
            open.pop_back();
            // Checked only at the closer, because lastElse is final by then.
            if (!linksAgree(list, sh, o, i)) return irregular();
            sh.partner[size_t(o)] = i;
            sh.partner[size_t(i)] = o;
        }
    }
    // An opener that was never closed is still on the stack here.
    if (!open.empty()) return irregular();
    return sh;
}

}  // namespace zarvex::updates
