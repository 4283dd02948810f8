// The list and string words that access, change, cut, join and sort
// sequences.
//
// A word that changes a sequence takes it out of its stack slot with
// std::move, so a string or list that nothing else holds keeps its
// refcount of 1 and is changed in place: "chain" onto the stack's own
// list, "set", and "put"/"del" at the end are amortized O(1); elsewhere
// "put" and "del" move the elements after the position in one block (a
// list of integers stays packed). Every check that can fail runs before
// the slot is touched, so a failing word leaves the stack as it was for
// the error report.
//
// A number where "put", "del", "tail" or "slice" expect a sequence is
// failure 4 "attempt to subscript an atom", the failure "get", "set" and
// "head" raise for it ("del" with position 0 asks for the length first and
// so raises 36, as "get" and "set" do).
#include "words/lists_strings.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "words/numeric.hpp"
#include "core/stack.hpp"
#include "words/sequence_ops.hpp"
#include "words/sort_values.hpp"

namespace zarvex {

namespace {

// The position operand of "get", "set", "put" and "del": an integer.
int64_t positionOperand(const Value& p) {
    if (!p.isInt()) failTypeCheck("p", p, 110);
    return p.i;
}

bool hasListElement(const Value& s) {
    if (!s.isList()) return false;
    for (const Value& e : s.listItems())
        if (e.isList()) return true;
    return false;
}

// The elements of s with nested lists spliced in at any depth, built with
// an explicit stack of levels so deep nesting cannot exhaust the C++ stack.
std::vector<Value> flattened(const Value& s) {
    struct Level {
        const std::vector<Value>* items;
        size_t next;
    };
    std::vector<Value> out;
    std::vector<Level> levels{{&s.listItems(), 0}};
    while (!levels.empty()) {
        Level& lv = levels.back();
        if (lv.next == lv.items->size()) {
            levels.pop_back();
            continue;
        }
        const Value& e = (*lv.items)[lv.next++];
        if (e.isList()) levels.push_back({&e.listItems(), 0});  // lv may move now
        else out.push_back(e);
    }
    return out;
}

}  // namespace

// ---- access and change ----

// s -- s n
void len() {
    int64_t n = sequenceLength(top());
    pile(Value::number64(n));
}

// s p -- s x : position 0 reads the last element.
void lget() {
    int64_t p = positionOperand(at(-1));
    const Value& s = at(-2);
    if (p == 0) p = sequenceLength(s);
    Value x = readElement(s, p);
    top() = std::move(x);
}

// s x p -- s' : position 0 replaces the last element.
void lset() {
    int64_t p = positionOperand(at(-1));
    Value& s = at(-3);
    if (p == 0) p = sequenceLength(s);
    Value x = at(-2);
    Value result = writeElement(std::move(s), p, std::move(x));
    s = std::move(result);
    stack.pop_back();
    stack.pop_back();
}

// s x p -- s' : x becomes element p; the joining of s[1..p-1], x and
// s[p..-1], with x inserted as one element.
void lput() {
    int64_t p = positionOperand(at(-1));
    Value& s = at(-3);
    const Value& x = at(-2);
    if (s.isNumber()) failSubscriptAtom();
    // The left part carries every bound failure; once it resolves, the
    // right part p..-1 always does and starts right after it.
    SliceBounds left = resolveSlice(s.seqLength(), 1, p - 1);
    Value result = insertItem(std::move(s), left.end, x);
    s = std::move(result);
    stack.pop_back();
    stack.pop_back();
}

// s p -- s' : the joining of s[1..p-1] and s[p+1..-1]; position 0 removes
// the last element (and leaves an empty sequence empty).
void ldel() {
    int64_t p = positionOperand(at(-1));
    Value& s = at(-2);
    if (p == 0) p = sequenceLength(s);
    if (s.isNumber()) failSubscriptAtom();
    const size_t n = s.seqLength();
    SliceBounds left = resolveSlice(n, 1, p - 1);
    SliceBounds right = resolveSlice(n, p + 1, -1);
    // Both parts resolved: they leave out at most the one element between them.
    eraseElements(s, left.end, right.begin);
    stack.pop_back();
}

// s -- e : the empty string or list; a number stays.
void lflush() {
    Value& s = top();
    if (s.isSeq()) s = Value::emptyLike(s);
}

// s -- s x
void headItem() {
    Value x = readElement(top(), 1);
    pile(std::move(x));
}

// s -- s t : all elements but the first.
void tailItem() {
    Value t = sliceRange(top(), 2, -1);
    pile(std::move(t));
}

// s i n -- s t : n elements from position i; the last bound i+n-1 follows
// the arithmetic of "+" and "-".
void slice() {
    const Value& s = at(-3);
    const Value& i = at(-2);
    const Value& n = at(-1);
    Value last = subValues(addValues(i, n), Value::integer(1));
    Value t = sliceRange(s, i, last);
    stack[stack.size() - 2] = std::move(t);
    stack.pop_back();
}

// ---- whole sequences ----

// x n -- s
void repe() {
    const Value& x = at(-2);
    const Value& n = at(-1);
    Value s = repeatItem(x, n);
    replaceTwo(std::move(s));
}

// s -- s' : top-level elements in reverse order.
void rever() {
    Value& s = top();
    if (s.isNumber()) failTypeCheck("src", s);
    if (s.isStr()) {
        std::string& b = s.mutStr();
        std::reverse(b.begin(), b.end());
    } else if (s.isPackedList()) {
        std::vector<int32_t>& ints = s.mutPacked();
        std::reverse(ints.begin(), ints.end());
    } else {
        std::vector<Value>& items = s.mutList();
        std::reverse(items.begin(), items.end());
    }
}

// s -- s' : nested lists spliced in; strings stay single elements.
void flat() {
    Value& s = top();
    if (s.isNumber()) failTypeCheck("p", s);
    if (!hasListElement(s)) return;
    Value result = Value::list(flattened(s));
    s = std::move(result);
}

// s -- s' : ascending order; a string stays a string.
void mysort() {
    Value& s = top();
    if (s.isNumber()) failTypeCheck("x", s);
    if (s.isStr()) sortBytes(s.mutStr());
    else if (s.isPackedList()) sortIntegers(s.mutPacked());
    else sortValues(s.mutList());
}

// a b -- c : a joined with b.
void chain() {
    Value& a = at(-2);
    Value& b = at(-1);
    Value c = concatPair(std::move(a), std::move(b));
    replaceTwo(std::move(c));
}

}  // namespace zarvex
