// The execution loop.
//
// The loop walks the running list with a local position and a local copy
// of the stack's top pointer, and runs the hot predefined words (integer
// arithmetic and comparison, dup, drop, swap, over, if, endif, endfor)
// inline in their common case. Whenever anything else runs (a handler, a
// user-word call) the loop hands its place over through the globals items,
// itemCount, pitem and stack.top, which handlers read and move, and takes
// it back afterwards. A user-word call saves the caller's place on
// callStack instead of recursing, so calls never nest on the C++ stack.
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

inline bool bothInts(const Value* sp) {
    return sp - stack.base >= 2 && sp[-2].kind == Kind::Int && sp[-1].kind == Kind::Int;
}

inline bool bothNumbers(const Value* sp) {
    return sp - stack.base >= 2 && sp[-2].isNumber() && sp[-1].isNumber();
}

// a op b for numbers by the rules of "+", "-" and "*": integers exactly (a
// float when the result leaves the range), otherwise in doubles.
template <class IntOp, class FloatOp>
inline bool arithmetic(Value*& sp, IntOp intOp, FloatOp floatOp) {
    if (!bothNumbers(sp)) return false;
    Value& a = sp[-2];
    const Value& b = sp[-1];
    Value r = a.kind == Kind::Int && b.kind == Kind::Int ? Value::number64(intOp(int64_t(a.i), int64_t(b.i)))
                                                         : Value::number(floatOp(a.asDouble(), b.asDouble()));
    a.kind = r.kind;  // numbers only: no reference counts to keep
    a.d = r.d;
    --sp;  // b is a number: nothing to release
    return true;
}

template <class Test>
inline bool comparison(Value*& sp, Test test) {
    if (!bothInts(sp)) return false;
    sp[-2].i = test(sp[-2].i, sp[-1].i);
    --sp;
    return true;
}

// The common case of a hot word. Returns false to leave the item to its
// handler, which handles every case, failures included, the same way.
inline bool runInline(const Item& it, int32_t& pc, Value*& sp) {
    switch (it.op) {
        case OP_ADD:
            return arithmetic(sp, [](int64_t x, int64_t y) { return x + y; }, [](double x, double y) { return x + y; });
        case OP_SUB:
            return arithmetic(sp, [](int64_t x, int64_t y) { return x - y; }, [](double x, double y) { return x - y; });
        case OP_MUL:
            return arithmetic(sp, [](int64_t x, int64_t y) { return x * y; }, [](double x, double y) { return x * y; });
        case OP_LT: return comparison(sp, [](int32_t x, int32_t y) { return x < y; });
        case OP_GT: return comparison(sp, [](int32_t x, int32_t y) { return x > y; });
        case OP_LE: return comparison(sp, [](int32_t x, int32_t y) { return x <= y; });
        case OP_GE: return comparison(sp, [](int32_t x, int32_t y) { return x >= y; });
        case OP_EQ: return comparison(sp, [](int32_t x, int32_t y) { return x == y; });
        case OP_NE: return comparison(sp, [](int32_t x, int32_t y) { return x != y; });
        case OP_DUP:
            if (sp == stack.base || sp == stack.limit) return false;
            new (sp) Value(sp[-1]);
            ++sp;
            return true;
        case OP_OVER:
            if (sp - stack.base < 2 || sp == stack.limit) return false;
            new (sp) Value(sp[-2]);
            ++sp;
            return true;
        case OP_DROP:
            if (sp == stack.base) return false;
            (--sp)->~Value();
            return true;
        case OP_SWAP:
            if (sp - stack.base < 2) return false;
            std::swap(sp[-2], sp[-1]);
            return true;
        case OP_IF: {
            if (!it.linked || sp == stack.base) return false;
            ifstack.push_back(BlockFrame{pc, it.elseOffset, it.endOffset});
            --sp;
            if (!isTrue(*sp)) pc += it.elseOffset != 0 ? it.elseOffset : it.endOffset - 1;
            sp->~Value();
            return true;
        }
        case OP_ENDIF:
            if (ifstack.empty()) return false;
            ifstack.pop_back();
            return true;
        case OP_ENDFOR: {
            if (rstack.empty() || sp == stack.limit) return false;
            ForFrame& f = rstack.back();
            if (f.counter.kind != Kind::Int || f.step.kind != Kind::Int || f.limit.kind != Kind::Int) return false;
            int64_t next = int64_t(f.counter.i) + f.step.i;
            if (next < MIN_INT || next > MAX_INT) return false;
            bool goOn = f.step.i > 0 ? next <= f.limit.i : (f.step.i < 0 ? f.limit.i <= next : false);
            if (goOn) {
                f.counter.i = int32_t(next);
                pc = f.position;
                new (sp++) Value(Value::integer(int32_t(next)));
            } else {
                rstack.pop_back();
            }
            return true;
        }
        default:
            return false;
    }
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
    const Item* list = items;
    int32_t count = itemCount;
    int32_t pc = 1;
    Value* sp = stack.top;
    bool handedOver = false;  // the globals hold the place (a handler runs)
#ifdef ZARVEX_FUZZ
    long steps = 0;
#endif
    // Hands the place to the globals before anything but the loop runs.
    auto handOver = [&] {
        pitem = pc;
        stack.top = sp;
        handedOver = true;
    };
    auto takeBack = [&] {
        pc = pitem;
        sp = stack.top;
        list = items;
        count = itemCount;
        handedOver = false;
    };
    try {
        for (;;) {
#ifdef ZARVEX_FUZZ
            if (++steps > FUZZ_STEP_BUDGET) {
                handOver();
                platform::exitProcess(0);
            }
#endif
            // A jump may leave the list (a block that crossed a definition,
            // an "endfor" of another list): that ends the list like running
            // off its end.
            if (pc < 1 || pc > count) {
                if (callStack.size() == base) {
                    handOver();
                    return;
                }
                const CallFrame& f = callStack.back();
                items = list = f.items;
                itemCount = count = f.count;
                pc = f.pitem + 1;
                callStack.pop_back();
                continue;
            }
            const Item& it = list[pc - 1];
            switch (it.kind) {
                case WORD:
                    if (it.op != OP_CALL && runInline(it, pc, sp)) break;
                    handOver();
                    it.handler();
                    takeBack();
                    break;
                case VARIABLE:
                case NUMBER:
                case STRING: {
                    const Value& v = it.kind == VARIABLE ? varTable[it.number - 1] : it.payload;
                    if (sp == stack.limit) {
                        handOver();
                        stack.grow();
                        takeBack();
                    }
                    new (sp++) Value(v);
                    break;
                }
                case MYWORD:
                    handOver();
                    enterUserWord(it.number);
                    takeBack();
                    break;
                default:
                    handOver();
                    notRecognizedItem(it);
            }
            ++pc;
        }
    } catch (...) {
        if (!handedOver) handOver();
        throw;
    }
}

}  // namespace zarvex
