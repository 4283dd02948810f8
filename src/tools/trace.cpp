// The tracer: one line on standard error for every item the run executes,
// "FILE:LINE: ITEM  [STACK]", the item indented by the depth of user-word
// calls and the stack as it is after the item, shortened to its top.
// Standard output is flushed before every line, so the program's own
// output stands where it happened.
#include <algorithm>

#include "core/failure.hpp"
#include "core/stack.hpp"
#include "core/state.hpp"
#include "executor/executor.hpp"
#include "platform/platform.hpp"
#include "values/fold.hpp"
#include "values/text.hpp"
#include "tools/item_text.hpp"
#include "tools/watch.hpp"

namespace zarvex::tools {

std::string traceWords;

namespace {

constexpr size_t SHOWN_VALUES = 8;   // of the stack, from the top
constexpr size_t VALUE_BYTES = 40;   // of each value's text
constexpr size_t INDENTED_DEPTH = 30;  // deeper calls show their depth instead

std::string indent(size_t depth) {
    std::string s(2 * std::min(depth, INDENTED_DEPTH), ' ');
    if (depth > INDENTED_DEPTH) {
        s += '(';
        s += std::to_string(depth);
        s += ") ";
    }
    return s;
}

std::string valueText(const Value& v) { return shortValueText(v, VALUE_BYTES); }

std::string stackText() {
    size_t n = stack.size();
    std::string s = "[";
    size_t first = n > SHOWN_VALUES ? n - SHOWN_VALUES : 0;
    if (first > 0) s += ".. " + std::to_string(first) + " more, ";
    for (size_t k = first; k < n; ++k) {
        if (k > first) s += ", ";
        s += valueText(stack[k]);
    }
    return s + "]";
}

// The item as the program wrote it; "var" and "getid" with the name they take.
std::string itemText(const Item& it, const Item* list, int32_t count, int32_t position) {
    if (it.kind == NUMBER || it.kind == STRING) return valueText(it.payload);
    std::string s = tokenText(it.token);
    if (it.kind == WORD && (it.handler == setvar || it.handler == getid) && position < count) {
        s += ' ';
        s += tokenText(list[position].token);
    }
    return s;
}

struct Tracer {
    std::vector<char> watched;  // by word index: a word --trace named
    bool everything = true;
    int32_t inside = 0;         // calls of watched words running
    std::vector<int32_t> frames;
    const Item* caller = nullptr;  // the item about to run, and where it stands
    const Item* callerList = nullptr;
    int32_t callerCount = 0, callerPosition = 0;

    bool on() const { return everything || inside > 0; }

    void line(const Item& it, size_t depth, const std::string& note) {
        std::string s = itemPlace(it);
        s += ": ";
        s += indent(depth);
        s += itemText(it, callerList, callerCount, callerPosition);
        s += note;
        s += "  ";
        s += stackText();
        s += '\n';
        platform::err(s);
    }

    void before(const Item& it) {
        caller = &it;
        callerList = items;
        callerCount = itemCount;
        callerPosition = pitem;
    }
    void after(const Item& it) {
        if (on()) line(it, frames.size(), "");
    }
    void entered(int32_t w) {
        bool was = on();
        frames.push_back(w);
        if (w >= 0 && watched[size_t(w)]) ++inside;
        if (was || on()) line(*caller, frames.size() - 1, "");
    }
    void left() {
        int32_t w = frames.back();
        frames.pop_back();
        if (w >= 0 && watched[size_t(w)]) --inside;
    }
    void failed(const Item& it) {
        if (on()) line(it, frames.size(), " fails");
    }
    void ending(const Item& it) {
        if (on()) line(it, frames.size(), it.kind == WORD ? " ends the run" : " cannot run");
    }
};

// Runs the program's list like process(), one item at a time and always
// through the globals (items, pitem, callStack, stack), with the same
// handlers, so that the tracer sees every item the fast loop would fuse
// with its neighbours. A plain run never comes here.
void tracedRun(Tracer& w) {
    const size_t base = callStack.size();
    pitem = 1;
    for (;;) {
        if (pitem < 1 || pitem > itemCount) {
            if (callStack.size() == base) return;
            const CallFrame f = callStack.back();
            callStack.pop_back();
            items = f.items;
            itemCount = f.count;
            pitem = f.pitem + 1;
            w.left();
            continue;
        }
        const Item& it = items[pitem - 1];
        w.before(it);
        const size_t depth = callStack.size();
        // The word a call enters: named by the item, or by the id "exec" takes.
        int32_t callee = -1;
        if (it.kind == MYWORD) callee = userWordIndex(it.number);
        else if (it.kind == WORD && it.handler == myexec && !stack.empty() && stack.back().isInt())
            callee = userWordIndex(stack.back().i);
        try {
            switch (it.kind) {
                case NUMBER:
                case STRING: pile(it.payload); break;
                case VARIABLE: pile(varTable[size_t(it.number - 1)]); break;
                case MYWORD: enterUserWord(it.number); break;
                case WORD:
                    if (it.handler == ended) w.ending(it);
                    it.handler();
                    break;
                default:
                    w.ending(it);
                    platform::out(notRecognizedLine(it.payload, "is not recognized?"));
                    platform::exitProcess(1);
            }
        } catch (...) {
            w.failed(it);
            throw;
        }
        ++pitem;
        if (callStack.size() > depth) w.entered(callee);
        else w.after(it);
    }
}

}  // namespace

void runTraced() {
    Tracer t;
    t.watched.assign(userWords.size(), 0);
    size_t from = 0;
    while (from < traceWords.size()) {
        size_t comma = traceWords.find(',', from);
        if (comma == std::string::npos) comma = traceWords.size();
        std::string name = foldText(traceWords.substr(from, comma - from));
        from = comma + 1;
        if (name.empty()) continue;
        auto w = myWordDictionary.find(name);
        if (w == myWordDictionary.end()) {
            platform::err("zarvex: --trace: the program defines no word '" + name + "'\n");
            platform::exitProcess(2);
        }
        t.watched[size_t(userWordIndex(w->second))] = 1;
        t.everything = false;
    }
    tracedRun(t);
}

}  // namespace zarvex::tools
