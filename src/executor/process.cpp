// The execution loop.
#include <string>

#include "driver/failure.hpp"
#include "driver/state.hpp"
#include "executor/executor.hpp"
#include "frontend/frontend.hpp"
#include "platform/platform.hpp"

namespace zarvex {

namespace {

// An item no rule can execute (a definition header left inside a body).
[[noreturn]] void notRecognizedItem(const Item& it) {
    platform::out(notRecognizedLine(it.payload, "is not recognized?"));
    platform::exitProcess(1);
}

}  // namespace

void enterUserWord(int32_t id) {
    int32_t index = userWordIndex(id);
    if (id < 1 || (id - 1) % 5 != 0 || size_t(index) >= userWords.size() || !userWords[index].hasBody)
        failTypeCheck("word", Value::integer(id));
    if (callStack.size() >= MAX_CALL_DEPTH)
        raiseFailure(FAIL_OUT_OF_MEMORY, "user-word calls nested deeper than " + std::to_string(MAX_CALL_DEPTH));
    const std::vector<Item>& body = *userWords[index].body;
    callStack.push_back(CallFrame{items, itemCount, pitem});
    items = body.data();
    itemCount = int32_t(body.size());
    pitem = 0;
}

#ifdef ZARVEX_FUZZ
// Fuzzing bounds the run time of every input by a budget of items.
constexpr long FUZZ_STEP_BUDGET = 200000;
#endif

void process() {
    const size_t base = callStack.size();
    pitem = 1;
#ifdef ZARVEX_FUZZ
    long steps = 0;
#endif
    for (;;) {
#ifdef ZARVEX_FUZZ
        if (++steps > FUZZ_STEP_BUDGET) platform::exitProcess(0);
#endif
        // A jump may leave the list (a block that crossed a definition, an
        // "endfor" of another list): that ends the list like running off it.
        if (pitem < 1 || pitem > itemCount) {
            if (callStack.size() == base) return;
            const CallFrame& f = callStack.back();
            items = f.items;
            itemCount = f.count;
            pitem = f.pitem + 1;
            callStack.pop_back();
            continue;
        }
        const Item& it = items[pitem - 1];
        switch (it.kind) {
            case WORD:
                it.handler();
                break;
            case VARIABLE:
                stack.push_back(varTable[it.number - 1]);
                break;
            case NUMBER:
            case STRING:
                stack.push_back(it.payload);
                break;
            case MYWORD:
                enterUserWord(it.number);
                break;
            default:
                notRecognizedItem(it);
        }
        ++pitem;
    }
}

}  // namespace zarvex
