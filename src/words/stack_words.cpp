// The stack words, "print" and "pstack".
#include "words/stack_words.hpp"

#include <charconv>
#include <string>
#include <utility>

#include "platform/platform.hpp"
#include "core/stack.hpp"
#include "values/text.hpp"

namespace zarvex {

// x --
void drop() {
    if (stack.empty()) raiseFailure(11, "slice end(-2) less than negative length(0)");
    stack.pop_back();
}

// any --
void clear() { stack.clear(); }

// x -- x x
void duplicate() {
    Value x = at(-1);
    pile(std::move(x));
}

// a b -- b a
void swap() {
    Value& a = at(-2);
    Value& b = at(-1);
    std::swap(a, b);
}

// a b c -- b c a
void rotate() {
    Value held = std::move(at(-3));
    size_t n = stack.size();
    stack[n - 3] = std::move(stack[n - 2]);
    stack[n - 2] = std::move(stack[n - 1]);
    stack[n - 1] = std::move(held);
}

// a b -- b
void nip() {
    Value& b = at(-1);
    Value& a = atForWrite(-2);
    a = std::move(b);
    stack.pop_back();
}

// a b -- a b a
void over() {
    Value a = at(-2);
    pile(std::move(a));
}

// -- n : the depth before the push.
void stklen() { pile(Value::integer(int32_t(stack.size()))); }

std::string stackText(size_t limit) {
    std::string text = "\n[";
    for (size_t k = 0; k < stack.size() && text.size() <= limit; ++k) {
        if (k) text += ", ";
        appendValueText(text, stack[k], true, limit);
    }
    text += "]\n";
    return text;
}

std::string shortValueText(const Value& v, size_t limit) {
    std::string text;
    if (v.isStr() && v.strBytes().size() > limit) text = '"' + v.strBytes().substr(0, limit);
    else appendValueText(text, v, true, limit);
    if (text.size() > limit) {
        text.resize(limit);
        text += "...";
    }
    return text;
}

std::string shortStackText(size_t count, size_t limit) {
    std::string text = "[";
    size_t n = stack.size(), first = n > count ? n - count : 0;
    if (first > 0) text += "... " + std::to_string(first) + " more, ";
    for (size_t k = first; k < n; ++k) {
        if (k > first) text += ", ";
        text += shortValueText(stack[k], limit);
    }
    return text + "]";
}

// Writes the whole stack, bottom first; the stack is not changed.
void pstack() { platform::out(stackText()); }

// x -- : writes x (a string without quotes) and drops it.
void printItemStack() {
    const Value& x = at(-1);
    if (x.isInt()) {
        char digits[16];
        char* end = std::to_chars(digits, digits + sizeof digits, x.i).ptr;
        platform::out(digits, size_t(end - digits));
    } else if (x.isStr()) {
        platform::out(x.strBytes());
    } else {
        std::string text;
        appendValueText(text, x, false);
        platform::out(text);
    }
    stack.pop_back();
}

}  // namespace zarvex
