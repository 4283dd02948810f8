// The constants, the clock and calendar, "sleep", "cmd" and the type tests.
#include "words/system_time.hpp"

#include <cmath>
#include <string>
#include <vector>

#include "core/failure.hpp"
#include "core/state.hpp"
#include "platform/platform.hpp"
#include "core/stack.hpp"

namespace zarvex {

namespace {

// The longest pause: 2^31 - 1 milliseconds; longer ones are cut to it.
[[maybe_unused]] constexpr double MAX_SLEEP_MS = 2147483647.0;

Value integers(std::initializer_list<int> values) {
    std::vector<Value> items;
    for (int v : values) items.push_back(Value::integer(v));
    return Value::list(std::move(items));
}

}  // namespace

void consTrue() { pile(Value::integer(1)); }
void consFalse() { pile(Value::integer(0)); }
void consINF() { pile(Value::rawFloat(INF)); }
void consNAN() { pile(Value::rawFloat(NAN)); }
void version() { pile(Value::number(VERSION)); }
void thePlatform() { pile(Value::str("linux")); }

void mytime() {
    platform::LocalTime t = platform::localTime();
    pile(integers({t.hour, t.minute, t.second}));
}

void mydate() {
    platform::LocalTime t = platform::localTime();
    pile(integers({t.year, t.month, t.day, t.weekday, t.yearDay}));
}

// Whole milliseconds of the monotonic clock since start-up, in seconds.
void millisec() { pile(Value::number(std::floor(platform::monotonicMs()) / 1000.0)); }

// s -- : pauses floor(s * 1000) ms after writing out pending output; a
// negative or NaN duration returns at once, one beyond 2^31 - 1 ms is cut
// to that. The fuzzing build never pauses.
void mysleep() {
    const Value& s = top();
    if (!s.isNumber()) raiseFailure(115, "argument to sleep() must be atom");
    double ms = std::floor(s.asDouble() * 1000.0);
    stack.pop_back();
    platform::flushOut();
#ifdef ZARVEX_FUZZ
    (void)ms;
#else
    if (ms > 0) platform::sleepMs(int64_t(ms > MAX_SLEEP_MS ? MAX_SLEEP_MS : ms));
#endif
}

// command -- code : runs a string or list of character codes as a command
// line and leaves its exit code, or -1 when it cannot be started (always
// in the fuzzing build, which starts nothing).
void sysCommand() {
    Value& command = top();
    if (command.isNumber()) failTypeCheck("s", command);
    std::string text;
    if (command.isStr()) {
        text = command.strBytes();
    } else {
        for (const Value& e : command.listItems()) {
            if (!e.isByte()) failTypeCheck("s", command);
            text += char(e.i);
        }
    }
    command = Value::number64(platform::commandsAllowed() ? platform::runCommand(text) : -1);
}

void isANumber() { pile(Value::integer(top().isNumber() ? 1 : 0)); }
void isAString() { pile(Value::integer(top().isStr() ? 1 : 0)); }

}  // namespace zarvex
