// Raising failures, and the messages of the shared ones.
#include "core/failure.hpp"

#include <cstdio>

#include "values/text.hpp"

namespace zarvex {

std::string formatMessage(const char* fmt, long long a, long long b) {
    char buf[160];
    // fmt must hold exactly two conversions for long long, in the order a, b. A result over 159
    // characters is cut to fit buf.
    std::snprintf(buf, sizeof buf, fmt, a, b);
    return buf;
}

void raiseFailure(int number, std::string message) { throw Failure{number, std::move(message)}; }

void failReading(int64_t index, int64_t length) {
    // The index is shown as the caller counts it: at(-3) on a stack of two values reports "index
    // -3 out of bounds, reading sequence length 2".
    raiseFailure(106, formatMessage("index %lld out of bounds, reading sequence length %lld", index, length));
}

void failAssigning(int64_t index, int64_t length) {
    raiseFailure(6, formatMessage("index %lld out of bounds, assigning to sequence length %lld", index, length));
}

std::string messageValue(const Value& v) {
    constexpr size_t LIMIT = 200;
    std::string s = literalForm(v, LIMIT);
    // A form of exactly 200 bytes stays whole; a longer one keeps its first 200 and gains "...",
    // 203 in all.
    if (s.size() > LIMIT) {
        s.resize(LIMIT);
        s += "...";
    }
    return s;
}

void failTypeCheck(const char* operand, const Value& value, int number) {
    raiseFailure(number, std::string("type check failure, ") + operand + " is " + messageValue(value));
}

void failLoopCount(const char* operand, const Value& value) {
    raiseFailure(120, std::string("for loop error, ") + operand + " is " + messageValue(value));
}

void failSequenceOp(const char* operation) {
    // The operation's name goes in twice, so it must also read well after "sq_": "add" gives
    // "sequence op (add) attempted (use sq_add?)".
    raiseFailure(14, std::string("sequence op (") + operation + ") attempted (use sq_" + operation + "?)");
}

std::string notRecognizedLine(const Value& what, const char* tail) {
    return literalForm(Value::list({what, Value::str(tail)})) + "\n";
}

void failDivideByZero() { raiseFailure(2, "attempt to divide by 0"); }
void failCondition() { raiseFailure(3, "true/false condition must be an ATOM"); }
void failSubscriptAtom() { raiseFailure(4, "attempt to subscript an atom"); }
void failAtomLength() { raiseFailure(36, "length of an atom is not defined"); }
void failRepeatCount() { raiseFailure(52, "repeat count must be non negative integer"); }

}  // namespace zarvex
