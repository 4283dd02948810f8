// Updating a variable in place. The idiom «flags 0 i set var flags» reads a
// list out of a variable, changes it and stores it back. A plain read
// shares the list with the variable, so "set" would have to copy all of it
// on every update. When nothing between the read and the store can look at
// the variable, the read may instead take the value out of its slot, and
// "set" then changes the only copy in place.
//
// The pattern, in one straight run of items: a read of variable x; then
// literals, reads of other variables and arithmetic words whose operands
// all lie above the value read; then one of "set", "put", "del" or
// "chain" working on that value; then «var x». If a word of the run fails,
// it has not changed the stack (every word computes before it writes), so
// the failure path puts the value back into x from the stack before the
// report, and nothing of the move can be seen.
#include "core/state.hpp"
#include "executor/executor.hpp"
#include "words/arithmetic.hpp"
#include "words/lists_strings.hpp"

namespace zarvex {

namespace {

bool isWord(const Item& it, WordHandler h) { return it.kind == WORD && it.handler == h; }

// How many values above the value read a word needs and leaves, or false.
bool arithmeticEffect(const Item& it, int& height) {
    if (it.kind != WORD) return false;
    WordHandler h = it.handler;
    if (h == suma || h == sub || h == mul || h == div || h == modulus) {
        if (height < 2) return false;
        --height;
        return true;
    }
    if (h == negate) return height >= 1;
    return false;
}

// The values above the read value that the updating word takes with it
// (s x p for "set" and "put", s p for "del", a b for "chain"), or -1.
int updateOperands(const Item& it) {
    if (isWord(it, lset) || isWord(it, lput)) return 2;
    if (isWord(it, ldel) || isWord(it, chain)) return 1;
    return -1;
}

bool movableRead(const std::vector<Item>& list, size_t k) {
    const Item& read = list[k];
    if (read.kind != VARIABLE || (k > 0 && isWord(list[k - 1], setvar))) return false;
    int height = 0;
    for (size_t j = k + 1; j < list.size(); ++j) {
        const Item& it = list[j];
        if (it.kind == NUMBER || it.kind == STRING || (it.kind == VARIABLE && it.number != read.number)) {
            ++height;
            continue;
        }
        if (arithmeticEffect(it, height)) continue;
        int operands = updateOperands(it);
        return operands == height && j + 2 < list.size() && isWord(list[j + 1], setvar) &&
               list[j + 2].kind == VARIABLE && list[j + 2].number == read.number;
    }
    return false;
}

}  // namespace

// «v a b set var v», a and b each a literal or a read of another variable.
bool updateInVariable(const std::vector<Item>& list, size_t k) {
    if (k + 5 >= list.size()) return false;
    const Item& v = list[k];
    auto operand = [&](const Item& it) {
        return it.kind == NUMBER || it.kind == STRING || (it.kind == VARIABLE && it.number != v.number);
    };
    return operand(list[k + 1]) && operand(list[k + 2]) && isWord(list[k + 3], lset) &&
           isWord(list[k + 4], setvar) && list[k + 5].kind == VARIABLE && list[k + 5].number == v.number;
}

void markVariableMoves(std::vector<Item>& list) {
    for (size_t k = 0; k < list.size(); ++k) {
        if (list[k].op != OP_PUSHVAR || !movableRead(list, k)) continue;
        list[k].op = updateInVariable(list, k) ? OP_VAR_UPDATE : OP_TAKEVAR;
    }
}

void returnLoanedVariable() {
    if (variableLoan.slot == 0) return;
    if (variableLoan.depth < stack.size()) varTable[variableLoan.slot - 1] = stack[variableLoan.depth];
    variableLoan.slot = 0;
}

}  // namespace zarvex
