// "tonum", "tochar", "tostr" and "tolist".
#include "words/conversions.hpp"

#include <cmath>
#include <utility>
#include <vector>

#include "core/state.hpp"
#include "core/stack.hpp"
#include "values/text.hpp"
#include "words/sequence_ops.hpp"

namespace zarvex {

std::string numberToText(const Value& number) {
    if (number.isInt()) return std::to_string(number.i);
    std::string text;
    appendListFloatText(text, number.d);
    return text;
}

// t -- x : a string becomes its number, or nan; other values stay.
void tonum() {
    Value& t = top();
    if (!t.isStr()) return;
    std::optional<Value> x = textToNumber(t.strBytes());
    t = x ? *x : Value::rawFloat(NAN);
}

// c -- s : '' joined with c and '': a code 0..255 gives a one-character
// string, another number a one-element list, a sequence its own elements.
void tochar() {
    Value& c = top();
    c = concatMany(Value::str(""), std::move(c), Value::str(""));
}

// x -- t : a number becomes its text; strings and lists stay.
void tostr() {
    Value& x = top();
    if (x.isNumber()) x = Value::str(numberToText(x));
}

// x1 .. xk k -- [x1, .., xk] : a count that is not a number is left alone.
// Unlike the other words, the count is taken off first and the items one by
// one, so a failure shows the stack without them: a fractional count fails
// (120) with the count gone, a count beyond the stack fails (106) when the
// stack runs out, with the count and every item gone.
void tolist() {
    const Value& count = top();
    if (!count.isNumber()) return;
    double k = count.asDouble();
    Value held = std::move(stack.back());
    stack.pop_back();
    if (!(std::floor(k) == k)) failLoopCount("count", held);
    if (k <= 0) {
        pile(Value::list());
        return;
    }
    size_t depth = stack.size();
    if (k > double(depth)) {
        stack.clear();
        failReading(-1, 0);
    }
    size_t n = size_t(k);
    Value list = Value::movedList(stack.end() - ptrdiff_t(n), stack.end());
    stack.resize(depth - n);
    pile(std::move(list));
}

}  // namespace zarvex
