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
    // Both are numbers, so a is overwritten without reference counting.
    if (a.kind == Kind::Int && b.kind == Kind::Int) {
        int64_t r = intOp(int64_t(a.i), int64_t(b.i));
        if (r >= MIN_INT && r <= MAX_INT) {
            a.i = int32_t(r);
        } else {
            a.kind = Kind::Float;
            a.d = double(r);
        }
    } else {
        double r = floatOp(a.asDouble(), b.asDouble());
        if (fitsInt(r)) {
            a.kind = Kind::Int;
            a.i = int32_t(r);
        } else {
            a.kind = Kind::Float;
            a.d = r;
        }
    }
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
template <Op O>
[[gnu::always_inline]] inline bool runInline(const Item& it, int32_t& pc, Value*& sp) {
    switch (O) {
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
        case OP_ELSE: {
            if (ifstack.empty()) return false;
            const BlockFrame& f = ifstack.back();
            pc = f.opener + f.endOffset - 1;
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

// Threaded dispatch: every operation ends with its own jump to the next
// item's operation (labels as values), which branch predictors follow far
// better than one shared switch.
void process() {
    const size_t base = callStack.size();
    const Item* list = items;
    int32_t count = itemCount;
    int32_t pc = 1;
    Value* sp = stack.top;
    const Item* it = nullptr;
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
    static void* const labels[] = {
        &&op_call, &&op_push, &&op_pushvar, &&op_user, &&op_bad,
        &&op_add,  &&op_sub,  &&op_mul,     &&op_lt,   &&op_gt,  &&op_le, &&op_ge, &&op_eq, &&op_ne,
        &&op_dup,  &&op_drop, &&op_swap,    &&op_over, &&op_if,  &&op_else, &&op_endif, &&op_endfor,
        &&op_takevar,
    };
    static_assert(sizeof labels / sizeof labels[0] == OP_TAKEVAR + 1, "one label per operation");

#ifdef ZARVEX_FUZZ
#define BUDGET()                                \
    if (++steps > FUZZ_STEP_BUDGET) {           \
        handOver();                             \
        platform::exitProcess(0);               \
    }
#else
#define BUDGET()
#endif
#define DISPATCH()                                                   \
    do {                                                             \
        BUDGET()                                                     \
        if (uint32_t(pc - 1) >= uint32_t(count)) goto end_of_list;  \
        it = &list[pc - 1];                                          \
        goto* labels[it->op];                                        \
    } while (0)
#define NEXT()        \
    do {              \
        ++pc;         \
        DISPATCH();   \
    } while (0)
#define INLINE(op, label)                                   \
    label:                                                  \
    if (runInline<op>(*it, pc, sp)) NEXT();                 \
    goto op_call;

    try {
        DISPATCH();

    // A jump may leave the list (a block that crossed a definition, an
    // "endfor" of another list): that ends the list like running off it.
    end_of_list:
        if (callStack.size() == base) {
            handOver();
            return;
        }
        {
            const CallFrame& f = callStack.back();
            items = list = f.items;
            itemCount = count = f.count;
            pc = f.pitem + 1;
            callStack.pop_back();
        }
        DISPATCH();

    op_push:
        if (sp == stack.limit) {
            handOver();
            stack.grow();
            takeBack();
        }
        new (sp++) Value(it->payload);
        NEXT();

    op_pushvar:
        if (sp == stack.limit) {
            handOver();
            stack.grow();
            takeBack();
        }
        new (sp++) Value(varTable[it->number - 1]);
        NEXT();

    op_takevar:
        if (sp == stack.limit) {
            handOver();
            stack.grow();
            takeBack();
        }
        variableLoan.slot = it->number;
        variableLoan.depth = size_t(sp - stack.base);
        new (sp++) Value(std::move(varTable[it->number - 1]));
        NEXT();

    op_user: {
        // The common case inline: a defined word, and room for a frame.
        size_t index = size_t(userWordIndex(it->number));
        if (index < userWords.size() && userWords[index].hasBody && callStack.size() < MAX_CALL_DEPTH &&
            callStack.size() < callStack.capacity()) {
            const std::vector<Item>& body = *userWords[index].body;
            callStack.push_back(CallFrame{list, count, pc});
            items = list = body.data();
            itemCount = count = int32_t(body.size());
            pc = 1;
            DISPATCH();
        }
        handOver();
        enterUserWord(it->number);
        takeBack();
        NEXT();
    }

    op_bad:
        handOver();
        notRecognizedItem(*it);

    op_call:
        handOver();
        it->handler();
        takeBack();
        NEXT();

        INLINE(OP_ADD, op_add)
        INLINE(OP_SUB, op_sub)
        INLINE(OP_MUL, op_mul)
        INLINE(OP_LT, op_lt)
        INLINE(OP_GT, op_gt)
        INLINE(OP_LE, op_le)
        INLINE(OP_GE, op_ge)
        INLINE(OP_EQ, op_eq)
        INLINE(OP_NE, op_ne)
        INLINE(OP_DUP, op_dup)
        INLINE(OP_DROP, op_drop)
        INLINE(OP_SWAP, op_swap)
        INLINE(OP_OVER, op_over)
        INLINE(OP_IF, op_if)
        INLINE(OP_ELSE, op_else)
        INLINE(OP_ENDIF, op_endif)
        INLINE(OP_ENDFOR, op_endfor)
    } catch (...) {
        if (!handedOver) handOver();
        throw;
    }
#undef INLINE
#undef NEXT
#undef DISPATCH
#undef BUDGET
}

}  // namespace zarvex
