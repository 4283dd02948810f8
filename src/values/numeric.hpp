// Number arithmetic shared by the words and the executor.
#pragma once

#include "driver/failure.hpp"
#include "values/value.hpp"

namespace zarvex {

// a + b by the rules of "+": exact for integers, a float outside the
// integer range, failure 14 ("add") for a string or list.
inline Value addValues(const Value& a, const Value& b) {
    if (a.isSeq() || b.isSeq()) failSequenceOp("add");
    if (a.isInt() && b.isInt()) return Value::number64(int64_t(a.i) + int64_t(b.i));
    return Value::number(a.asDouble() + b.asDouble());
}

// a - b by the rules of "-".
inline Value subValues(const Value& a, const Value& b) {
    if (a.isSeq() || b.isSeq()) failSequenceOp("sub");
    if (a.isInt() && b.isInt()) return Value::number64(int64_t(a.i) - int64_t(b.i));
    return Value::number(a.asDouble() - b.asDouble());
}

}  // namespace zarvex
