// The peephole optimizer: which items of a readied list run as one fused
// operation. Its rules are the patterns of core/operations.hpp; there is
// no rule here beyond them and the conditions they name.
//
// The list is matched from its last item to its first. At each item every
// pattern whose first token names the item's own operation is tried,
// longest first (in items; the table's order among equals), and the first
// that matches gives the item its operation. A later token names the
// operation the item at its place has been given already, fused or not,
// and covers that operation's items: so a pattern builds on the shorter
// ones («pushvar:read offset_get_nip» on «pushvar:read lit_add get_nip» on
// «push:int add» and «get nip»). Only the first item of a match changes:
// the ones after it keep their own operations, which run when the fused
// one's fast path does not apply (its fallback goes on with the next item
// as readied).
//
// Linear in the length of the list; allocates nothing.
#include "core/operation_table.hpp"
#include "core/state.hpp"
#include "executor/executor.hpp"
#include "words/conversions.hpp"
#include "words/numeric.hpp"

namespace zarvex {

namespace {

// The fused operations by the operation their first token names, longest
// first, each with the operations its second token names as bits (most
// rules fail there: one test instead of a walk through the pattern).
struct RuleIndex {
    static constexpr int MOST = 48;
    static constexpr int WORDS = (OP_COUNT + 63) / 64;  // a bit for every operation
    Op rules[OP_COUNT][MOST] = {};
    uint64_t second[OP_COUNT][MOST][WORDS] = {};
    uint8_t count[OP_COUNT] = {};
};

constexpr RuleIndex buildIndex() {
    RuleIndex index;
    for (int items = 8; items >= 1; --items) {
        for (int op = 0; op < OP_COUNT; ++op) {
            const OpPattern& p = opPattern(Op(op));
            if (p.count == 0 || p.items != items) continue;
            const OpToken& first = p.tokens[0];
            for (int a = 0; a < first.count; ++a) {
                Op on = first.alternatives[a];
                if (index.count[on] == RuleIndex::MOST) detail::badPattern("too many rules on one operation");
                int r = index.count[on]++;
                index.rules[on][r] = Op(op);
                for (int m = 0; m < RuleIndex::WORDS; ++m) index.second[on][r][m] = p.count == 1 ? ~uint64_t(0) : 0;
                for (int b = 0; p.count > 1 && b < p.tokens[1].count; ++b) {
                    Op s = p.tokens[1].alternatives[b];
                    index.second[on][r][s / 64] |= uint64_t(1) << (s % 64);
                }
            }
        }
    }
    return index;
}

constexpr RuleIndex Rules = buildIndex();

// The first item of the body of the structured "endfor" at k.
const Item* bodyStart(const std::vector<Item>& list, size_t k) {
    int64_t first = int64_t(k) + list[k].jump;
    return first >= 0 && first < int64_t(k) ? &list[size_t(first)] : nullptr;
}

bool holds(OpCondition c, const std::vector<Item>& list, size_t k) {
    const Item& it = list[k];
    switch (c) {
        case OpCondition::None: return true;
        case OpCondition::Int: return it.kind == NUMBER && it.payload.isInt();
        case OpCondition::PosInt: return it.kind == NUMBER && it.payload.isInt() && it.payload.i > 0;
        case OpCondition::Num: return it.kind == NUMBER && it.payload.isNumber();
        case OpCondition::Float: return it.kind == NUMBER && it.payload.isNumber() && !it.payload.isInt();
        case OpCondition::Lit: return it.kind == NUMBER;
        case OpCondition::Read:
            return it.kind == VARIABLE && !(k > 0 && list[k - 1].kind == WORD && list[k - 1].handler == setvar);
        case OpCondition::Linked: return it.linked;
        case OpCondition::Var: return it.kind == WORD && it.handler == setvar;
        case OpCondition::Slot: {
            // The «var j» the body begins with, as it will be readied.
            const Item* first = bodyStart(list, k);
            return first && first->kind == WORD && first->handler == setvar && first + 1 < list.data() + list.size() &&
                   first[1].kind == VARIABLE;
        }
        case OpCondition::Dropped: {
            const Item* first = bodyStart(list, k);
            return first && first->op == OP_DROP;
        }
        case OpCondition::ToList: return it.kind == WORD && it.handler == tolist;
        case OpCondition::For: return it.kind == WORD && it.handler == myfor;
        case OpCondition::Added: {
            const Item* first = bodyStart(list, k);
            return first && first->op == OP_ADD;
        }
    }
    return false;
}

bool matches(const std::vector<Item>& list, size_t k, const OpPattern& p) {
    size_t at = k;
    for (int t = 0; t < p.count; ++t) {
        if (at >= list.size()) return false;
        const OpToken& token = p.tokens[t];
        Op op = list[at].op;
        bool named = false;
        for (int a = 0; a < token.count; ++a) named |= token.alternatives[a] == op;
        if (!named || !holds(token.condition, list, at)) return false;
        at += t == 0 ? 1 : size_t(opItems(op));
    }
    return true;
}

// What a fused operation keeps in its item, from the items it stands for.
void setOperands(std::vector<Item>& list, size_t k) {
    Item& it = list[k];
    switch (it.op) {
        case OP_LIT_CMP_IF:
        case OP_LIT_CMP_IF_STATIC:
        case OP_LIT_CMP_ENDWHILE:
        case OP_LIT_CMP_ENDWHILE_STATIC: {
            RangeTest t = rangeTest(list[k + 1].op, it.payload.i);
            it.range.low = t.low;
            it.range.span = t.span;
            it.jump = 2 + list[k + 2].jump;
            break;
        }
        case OP_DUP_LIT_CMP_IF_STATIC: it.jump = 1 + list[k + 1].jump; break;
        case OP_LIT_MOD: {
            FixedDivisor d = fixedDivisor(it.payload.i);
            it.divisorMagic = d.magic;
            it.number = int32_t(d.bias);
            break;
        }
        // The literal as added, for the positions «i 1 +» and «i 1 -» (31
        // bits: its negation fits).
        case OP_LIT_ADD: it.number = it.payload.i; break;
        case OP_LIT_SUB: it.number = -it.payload.i; break;
        case OP_SETVAR:
            it.number = list[k + 1].number;
            it.varOffset = list[k + 1].varOffset;
            break;
        default: break;
    }
}

}  // namespace

void fuseItems(std::vector<Item>& list) {
    for (size_t k = list.size(); k-- > 0;) {
        Op own = list[k].op;
        Op next = k + 1 < list.size() ? list[k + 1].op : OP_END;
        for (int r = 0; r < Rules.count[own]; ++r) {
            if (!(Rules.second[own][r][next / 64] >> (next % 64) & 1)) continue;
            Op fused = Rules.rules[own][r];
            if (!matches(list, k, opPattern(fused))) continue;
            list[k].op = fused;
            setOperands(list, k);
            break;
        }
    }
}

}  // namespace zarvex
