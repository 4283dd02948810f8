// Run-time failures. Every failure of the language, in the front end or in
// a word, goes through raiseFailure(): it never returns. The failure travels
// up to the driver, which writes the crash log, shows the report and ends
// the run with the failure's number as exit status.
#pragma once

#include <cstdint>
#include <string>

#include "values/value.hpp"

namespace zarvex {

struct Failure {
    int number;
    std::string message;  // placeholders filled, without the final line feed
};

[[noreturn]] void raiseFailure(int number, std::string message);

// The failures shared by many words, with their numbers and messages.
[[noreturn]] void failReading(int64_t index, int64_t length);    // 106
[[noreturn]] void failAssigning(int64_t index, int64_t length);  // 6
// "type check failure, %s is %s": number 1, 110 or 120 ("for loop error, ...").
[[noreturn]] void failTypeCheck(const char* operand, const Value& value, int number = 1);
[[noreturn]] void failLoopCount(const char* operand, const Value& value);  // 120
[[noreturn]] void failSequenceOp(const char* operation);                  // 14
[[noreturn]] void failDivideByZero();                                     // 2
[[noreturn]] void failCondition();                                        // 3
[[noreturn]] void failSubscriptAtom();                                    // 4
[[noreturn]] void failAtomLength();                                       // 36
[[noreturn]] void failRepeatCount();                                      // 52

// A message template with two "%lld" placeholders, filled.
std::string formatMessage(const char* fmt, long long a, long long b);

// A value written into a failure message, shortened when it is long.
std::string messageValue(const Value& v);

// The line that names a token nothing can run, in the message form of
// {token, tail}: {"foo","is not recognized--"} and a line feed.
std::string notRecognizedLine(const Value& what, const char* tail);

// Failures of our own, for conditions the language has no number for.
constexpr int FAIL_OUT_OF_MEMORY = 7;  // memory or the call-depth limit exhausted

}  // namespace zarvex
