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
#include <algorithm>
#include <cstring>
#include <string>

#include "core/failure.hpp"
#include "core/state.hpp"
#include "executor/executor.hpp"
#include "platform/platform.hpp"
#include "values/journal.hpp"
#include "words/numeric.hpp"
#include "words/sequence_ops.hpp"

namespace zarvex {

namespace {

// An item no rule can execute (a definition header left inside a body).
[[noreturn]] void notRecognizedItem(const Item& it) {
    platform::out(notRecognizedLine(it.payload, "is not recognized?"));
    platform::exitProcess(1);
}

// Tests of the kinds of the top values need no test of the stack's depth:
// the guards below the stack are of no value kind (see DataStack).
inline bool bothInts(const Value* sp) { return (uint8_t(sp[-2].kind) | uint8_t(sp[-1].kind)) == 0; }

inline bool bothNumbers(const Value* sp) {
    static_assert(uint8_t(Kind::Int) == 0 && uint8_t(Kind::Float) == 1, "numbers are the kinds 0 and 1");
    return (uint8_t(sp[-2].kind) | uint8_t(sp[-1].kind)) <= 1;
}

inline bool topIsInt(const Value* sp) { return sp[-1].kind == Kind::Int; }

// a op b for numbers by the rules of "+", "-" and "*": integers exactly (a
// float when the result leaves the range), otherwise in doubles.
// Both integers: one test on the two kind bytes (Kind::Int is 0).
inline bool intPair(const Value& a, const Value& b) { return (uint8_t(a.kind) | uint8_t(b.kind)) == 0; }

template <class IntOp, class FloatOp>
inline bool arithmetic(Value*& sp, IntOp intOp, FloatOp floatOp) {
    Value& a = sp[-2];
    const Value& b = sp[-1];
    // Both are numbers, so a is overwritten without reference counting.
    if (intPair(a, b)) {
        int64_t r = intOp(int64_t(a.i), int64_t(b.i));
        if (r >= MIN_INT && r <= MAX_INT) {
            a.bits = uint32_t(int32_t(r));  // a stays an integer
        } else {
            a.kind = Kind::Float;
            a.d = double(r);
        }
    } else {
        if (!bothNumbers(sp)) return false;
        double r = floatOp(a.asDouble(), b.asDouble());
        if (fitsInt(r)) {
            a.setInt(int32_t(r));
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
    sp[-2].setInt(test(sp[-2].i, sp[-1].i));
    --sp;
    return true;
}

// Values are relocatable (a kind and a payload): swapping their bytes
// swaps them without touching reference counts.
inline void swapBytes(Value& a, Value& b) {
    alignas(Value) unsigned char t[sizeof(Value)];
    std::memcpy(t, static_cast<void*>(&a), sizeof(Value));
    std::memcpy(static_cast<void*>(&a), static_cast<void*>(&b), sizeof(Value));
    std::memcpy(static_cast<void*>(&b), t, sizeof(Value));
}

// The 0-based element a position of "get" or "set" names in s (0 the
// last), or -1 when there is none.
inline int64_t wordPosition(const Value& s, int32_t p) {
    size_t n = s.seqLength();
    return elementPosition(p == 0 ? int64_t(n) : p, n);
}

// "set" done in place: element p of a list (packed ones stay packed for
// an integer), or of a string when x is a character code, becomes x (moved
// from when given as an rvalue). False, with nothing changed, for any
// other case.
template <class X>
inline bool setInPlace(Value& s, int32_t p, X&& x) {
    if (s.journaled()) return setJournaled(s, p, x);
    if (s.kind == Kind::List && s.l->isPacked && x.isInt() && s.l->refs == 1) {
        std::vector<int32_t>& packed = s.l->packed;
        int64_t k = wordPosition(s, p);
        if (k < 0) return false;
        packed[size_t(k)] = x.i;
        return true;
    }
    if (!s.isList() && !(s.isStr() && x.isByte())) return false;
    int64_t k = wordPosition(s, p);
    if (k < 0) return false;
    if (s.isPackedList() && x.isInt()) s.mutPacked()[size_t(k)] = x.i;
    else if (s.isList()) s.mutList()[size_t(k)] = std::forward<X>(x);
    else s.mutStr()[size_t(k)] = char(x.i);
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
            swapBytes(sp[-2], sp[-1]);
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
        case OP_ENDWHILE: {
            if (sp == stack.base || ifstack.empty()) return false;
            --sp;
            bool goOn = isTrue(*sp);
            sp->~Value();
            if (goOn) pc = ifstack.back().opener;
            else ifstack.pop_back();
            return true;
        }
        case OP_MOD:
            if (!bothInts(sp) || sp[-1].i == 0) return false;
            sp[-2].setInt(flooredMod(sp[-2].i, sp[-1].i));
            --sp;
            return true;
        case OP_NOT:
            if (!sp[-1].isNumber()) return false;
            sp[-1].setInt(sp[-1].kind == Kind::Int && sp[-1].i == 0);
            sp[-1].kind = Kind::Int;
            return true;
        case OP_NIP:
            if (sp - stack.base < 2) return false;
            sp[-2] = std::move(sp[-1]);
            (--sp)->~Value();
            return true;
        case OP_GET: {
            // s p -- s x for a list or string and a position inside it.
            if (!topIsInt(sp) || !sp[-2].isSeq()) return false;
            int64_t k = wordPosition(sp[-2], sp[-1].i);
            if (k < 0) return false;
            sp[-1] = sp[-2].seqAt(size_t(k));
            return true;
        }
        case OP_SET:
            // s x p -- s' (with fewer than three values, s is a guard and no sequence)
            if (!topIsInt(sp) || !setInPlace(sp[-3], sp[-1].i, std::move(sp[-2])))
                return false;
            --sp;  // p is an integer
            (--sp)->~Value();
            return true;
        case OP_CHAIN: {
            // a b -- c when c is a appended with b and keeps a's kind.
            if (sp - stack.base < 2) return false;
            Value& a = sp[-2];
            Value& b = sp[-1];
            if (a.journaled() || b.journaled()) {
                if (!chainJournaled(sp)) return false;
            } else if (a.isList()) {
                if (b.isInt() && (a.isPackedList() || a.l->items.empty())) {
                    // Integers onto an empty list or a packed one stay packed.
                    if (!a.isPackedList()) a = Value::packedList(0, 0);
                    a.mutPacked().push_back(b.i);
                } else if (b.isNumber()) {
                    a.mutList().push_back(b);
                } else if (b.isList()) {
                    if (&a.listItems() == &b.listItems()) return false;
                    std::vector<Value>& items = a.mutList();
                    items.insert(items.end(), b.listItems().begin(), b.listItems().end());
                } else {
                    return false;
                }
            } else if (a.isStr()) {
                if (b.isByte()) a.mutStr().push_back(char(b.i));
                else if (b.isStr() && a.s != b.s) a.mutStr() += b.strBytes();
                else return false;
            } else {
                return false;
            }
            (--sp)->~Value();
            return true;
        }
        default:
            return false;
    }
}

static_assert(OP_LIT_NE - OP_LIT_LT == OP_NE - OP_LT && OP_LIT_LT - OP_LIT_ADD == OP_LT - OP_ADD,
              "the fused literal operations follow the order of the words they fuse");

inline bool compareWith(Op comparison, int32_t a, int32_t k) {
    switch (comparison) {
        case OP_LT: return a < k;
        case OP_GT: return a > k;
        case OP_LE: return a <= k;
        case OP_GE: return a >= k;
        case OP_EQ: return a == k;
        default: return a != k;
    }
}

// a op k for a fused literal operation on the literal item lit; false
// when the result leaves the integer range.
[[gnu::always_inline]] inline bool literalResult(Op op, int32_t a32, const Item& lit, int32_t& result) {
    const int32_t k = lit.payload.i;
    int64_t a = a32;
    int64_t r;
    switch (op) {
        case OP_LIT_ADD: r = a + k; break;
        case OP_LIT_SUB: r = a - k; break;
        case OP_LIT_MUL: r = a * k; break;
        case OP_LIT_LT:
        case OP_LIT_GT:
        case OP_LIT_LE:
        case OP_LIT_GE:
        case OP_LIT_EQ:
        case OP_LIT_NE:
            r = compareWith(Op(op - OP_LIT_LT + OP_LT), a32, k);
            break;
        case OP_LIT_MOD:  // always in range
            result = fixedMod(a32, lit.divisorMagic, uint32_t(lit.number), k);
            return true;
        default: return false;
    }
    if (r < MIN_INT || r > MAX_INT) return false;
    result = int32_t(r);
    return true;
}

// An integer literal k and the word after it in one step: a k op.
template <Op O>
[[gnu::always_inline]] inline bool runLiteral(const Item& lit, Value*& sp) {
    if (!topIsInt(sp)) return false;
    int32_t r;
    if (!literalResult(O, sp[-1].i, lit, r)) return false;
    sp[-1].setInt(r);
    return true;
}

}  // namespace

void enterUserWord(int32_t id) {
    int32_t index = userWordIndex(id);
    if (id < 1 || (id - 1) % 5 != 0 || size_t(index) >= userWords.size() || !userWords[index].hasBody)
        failTypeCheck("word", Value::integer(id));
    platform::checkSafePoint();
    if (callStack.size() >= MAX_CALL_DEPTH)
        raiseFailure(FAIL_OUT_OF_MEMORY, "user-word calls nested deeper than " + std::to_string(MAX_CALL_DEPTH));
    const std::vector<Item>& body = *userWords[index].body;
    if (callStack.size() == callStack.capacity())
        callStack.reserve(std::min(MAX_CALL_DEPTH, std::max<size_t>(64, callStack.size() * 2)));
    callStack.push_back(CallFrame{items, itemCount, pitem});
    items = body.data();
    itemCount = int32_t(body.size());
    pitem = 0;
}

#ifdef ZARVEX_FUZZ
// Fuzzing bounds the run time of every input by a budget of items.
constexpr long FUZZ_STEP_BUDGET = 200000;
#endif

LoopWatch loopWatch;

// Threaded dispatch: every operation ends with its own jump to the next
// item's operation (labels as values), which branch predictors follow far
// better than one shared switch. Watched is false for process(): the
// watcher's tests below compile away.
template <bool Watched>
void runLoop() {
    const size_t base = callStack.size();
    const ptrdiff_t baseBytes = ptrdiff_t(base * sizeof(CallFrame));  // the caller's depth, as an offset
    const Item* list = items;
    int32_t count = itemCount;
    int32_t pc = 1;
    Value* sp = stack.top;
    const Item* it = nullptr;
    bool flag = false;  // a condition on its way to an "if"
    bool handedOver = false;  // the globals hold the place (a handler runs)
#ifdef ZARVEX_FUZZ
    long steps = 0;
#endif
    // Hands the place to the globals before anything but the loop runs.
    auto handOver = [&] {
        items = list;
        itemCount = count;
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
        &&op_mod, &&op_not, &&op_nip, &&op_get, &&op_set, &&op_chain,
        &&op_lit_add, &&op_lit_sub, &&op_lit_mul, &&op_lit_lt, &&op_lit_gt, &&op_lit_le, &&op_lit_ge,
        &&op_lit_eq, &&op_lit_ne, &&op_lit_mod, &&op_lit_cmp_if, &&op_dup_lit, &&op_var_update,
        &&op_lit_swap_set, &&op_setvar, &&op_endwhile, &&op_lit_cmp_endwhile,
        &&op_put, &&op_del, &&op_take_get, &&op_refill_set,
    };
    static_assert(sizeof labels / sizeof labels[0] == OP_REFILL_SET + 1, "one label per operation");

#ifdef ZARVEX_FUZZ
#define BUDGET()                                \
    if (++steps > FUZZ_STEP_BUDGET) {           \
        handOver();                             \
        platform::exitProcess(0);               \
    }
#else
#define BUDGET()
#endif
// The profiler's look at the loop: the list and the item that ran last,
// once its timer has ticked.
#define WATCH()                                                  \
    if constexpr (Watched) {                                     \
        if (loopWatch.ticks && it) loopWatch.sample(list, it);   \
    }
#define DISPATCH()                                                   \
    do {                                                             \
        BUDGET() WATCH()                                             \
        if (uint32_t(pc - 1) >= uint32_t(count)) goto end_of_list;  \
        it = &list[pc - 1];                                          \
        goto* labels[it->op];                                        \
    } while (0)
// The next item in order: one step of the cursor.
#define NEXT()                                                      \
    do {                                                            \
        BUDGET() WATCH()                                            \
        if (uint32_t(pc) >= uint32_t(count)) goto end_of_list;     \
        ++pc;                                                       \
        ++it;                                                       \
        goto* labels[it->op];                                       \
    } while (0)
// The item n items on, past the ones a fused operation ran with it.
#define SKIP(n)                                                      \
    do {                                                             \
        BUDGET() WATCH()                                             \
        pc += n;                                                     \
        if (uint32_t(pc - 1) >= uint32_t(count)) goto end_of_list;  \
        it += n;                                                     \
        goto* labels[it->op];                                        \
    } while (0)
// The item after pc, once pc may have moved anywhere.
#define NEXT_JUMPED() \
    do {              \
        ++pc;         \
        DISPATCH();   \
    } while (0)
// A signal's request, looked at on every call and every jump back:
// SAFE_POINT(exit) goes to the out-of-the-way exit when one is set. On
// x86-64 the test is one compare with memory and one branch.
#if defined(__x86_64__) && defined(__GNUC__)
#define SAFE_POINT(exit) \
    asm goto("cmpb $0, %0\n\tjne %l1" : : "m"(platform::safePointRequested) : "cc" : exit)
#else
#define SAFE_POINT(exit) \
    if (platform::safePointRequested.load(std::memory_order_relaxed)) [[unlikely]] goto exit
#endif
// Only "if", "else" and "endwhile" move pc.
#define INLINE(op, label)                                                                   \
    label:                                                                                  \
    if (runInline<op>(*it, pc, sp)) {                                                       \
        if constexpr (op == OP_IF || op == OP_ELSE || op == OP_ENDWHILE)                    \
            NEXT_JUMPED();                                                                  \
        else                                                                                \
            NEXT();                                                                         \
    }                                                                                       \
    goto op_call;
#define LITERAL(op, label)                                  \
    label:                                                  \
    if (runLiteral<op>(*it, sp)) {                          \
        SKIP(2);                                            \
    }                                                       \
    goto op_push;

    try {
        DISPATCH();

    // A jump may leave the list (a block that crossed a definition, an
    // "endfor" of another list): that ends the list like running off it.
    end_of_list:
        if (reinterpret_cast<const char*>(callStack.top) - reinterpret_cast<const char*>(callStack.first) == baseBytes) {
            handOver();
            return;
        }
        {
            const CallFrame& f = callStack.back();
            list = f.items;
            count = f.count;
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

    // «k < if» and the like: the comparison's flag goes straight to the "if"
    // two items on, which then acts exactly as it would on the flag.
    op_lit_cmp_if:
        if (topIsInt(sp)) {
            flag = comparedTrue(it->number, sp[-1].i, it->payload.i);
            --sp;  // an integer: nothing to release
            pc += 2;
            goto if_on_flag;
        }
        goto op_push;

    // «k < endwhile» and the like: the flag goes straight to the "endwhile".
    op_lit_cmp_endwhile:
        if (topIsInt(sp) && !ifstack.empty()) {
            flag = comparedTrue(it->number, sp[-1].i, it->payload.i);
            --sp;  // an integer: nothing to release
            if (flag) {
                pc = ifstack.back().opener;
                SAFE_POINT(safe_point_jumped);
            } else {
                ifstack.pop_back();
                pc += 2;
            }
            NEXT_JUMPED();
        }
        goto op_push;

    // "dup" and the fused literal operation after it, without the copy:
    // «dup 1 -» pushes top - 1, «dup 0 > if» tests the top and keeps it.
    op_dup_lit: {
        const Item& lit = list[pc];
        if (sp != stack.limit && topIsInt(sp)) {
            if (lit.op == OP_LIT_CMP_IF) {
                flag = comparedTrue(lit.number, sp[-1].i, lit.payload.i);
                pc += 3;
                goto if_on_flag;
            }
            int32_t r;
            if (literalResult(lit.op, sp[-1].i, lit, r)) {
                new (sp++) Value(Value::integer(r));
                SKIP(3);
            }
        }
        goto op_dup;
    }

    // The "if" at pc, on a flag already taken from the stack.
    if_on_flag: {
        const Item& opener = list[pc - 1];
        ifstack.push_back(BlockFrame{pc, opener.elseOffset, opener.endOffset});
        if (!flag) pc += opener.elseOffset != 0 ? opener.elseOffset : opener.endOffset - 1;
        NEXT_JUMPED();
    }

    // «v a b set var v»: when b is a position inside the list (or a string
    // and a a character code) in v, a replaces that element in place; the
    // stack is as it would be after the six items. Anything else runs them
    // one by one.
    op_var_update: {
        Value& target = varTable[it->number - 1];
        const Item& ia = list[pc];
        const Item& ib = list[pc + 1];
        const Value& a = ia.kind == VARIABLE ? varTable[ia.number - 1] : ia.payload;
        const Value& b = ib.kind == VARIABLE ? varTable[ib.number - 1] : ib.payload;
        if (b.isInt() && setInPlace(target, b.i, a)) {
            SKIP(6);
        }
        goto op_takevar;
    }

    // «k swap set» on s p: element p of the list (or string, for a
    // character code) s becomes k, as the three items would leave it.
    op_lit_swap_set:
        if (topIsInt(sp)) {
            if (setInPlace(sp[-2], sp[-1].i, it->payload)) {
                --sp;  // p is an integer
                SKIP(3);
            }
        }
        goto op_push;

    // «var x»: the top value moves into x's slot (its bytes, once the old
    // value is released) and the loop skips the name.
    op_setvar:
        if (sp != stack.base) {
            Value& slot = varTable[it->number - 1];
            slot.~Value();
            --sp;
            // Kind and payload one by one, as they were written: one
            // 16-byte read of the two would stall store forwarding.
            slot.kind = sp->kind;
            slot.bits = sp->bits;
            SKIP(2);
        }
        goto op_call;

    // "endfor" of a loop over integers. A body that starts with «var j»
    // takes the next count straight into j instead of through the stack.
    op_endfor:
        if (!rstack.empty()) {
            ForFrame& f = rstack.back();
            if (f.intStep != 0) {
                int32_t next = f.counter.i + f.step.i;
                if (!(f.intStep > 0 ? next <= f.limit.i : f.limit.i <= next)) {
                    rstack.pop_back();
                    NEXT();
                }
                if (f.counterSlot != 0 && f.list == list) {
                    f.counter.bits = uint32_t(next);
                    Value& slot = varTable[f.counterSlot - 1];
                    if (slot.isNumber()) slot.setInt(next);
                    else slot = Value::integer(next);
                    pc = f.position + 2;
                    SAFE_POINT(safe_point_jumped);
                    NEXT_JUMPED();
                }
                if (sp != stack.limit) {
                    f.counter.bits = uint32_t(next);
                    new (sp++) Value(Value::integer(next));
                    pc = f.position;
                    SAFE_POINT(safe_point_jumped);
                    NEXT_JUMPED();
                }
            }
        }
        goto op_call;

    // A read whose variable is stored into before anything reads it: a
    // string or list that only the variable holds moves to the stack, and
    // the slot is marked lent until the store overwrites it.
    op_takevar:
        if (sp == stack.limit) {
            handOver();
            stack.grow();
            takeBack();
        }
        {
            Value& v = varTable[it->number - 1];
            if (!v.isSeq()) {
                sp->kind = v.kind;
                sp->bits = v.bits;
                ++sp;
            } else if (holders(v) == 1) {
                lendVariable(it->number);
                new (sp++) Value(std::move(v));
                v.kind = LENT;
            } else {
                new (sp++) Value(v);
            }
        }
        NEXT();

    op_put:
        if (sp - stack.base >= 3 && sp[-3].journaled() && putJournaled(sp)) {
            --sp;  // p is an integer
            (--sp)->~Value();
            NEXT();
        }
        goto op_call;

    op_del:
        if (sp - stack.base >= 2 && sp[-2].journaled() && delJournaled(sp)) {
            --sp;  // p is an integer
            NEXT();
        }
        goto op_call;

    op_take_get:
        if (sp - stack.base >= 2 && takeElement(sp)) NEXT();
        goto op_get;

    op_refill_set:
        if (!openHoles.empty() && sp - stack.base >= 3 && refillElement(sp)) {
            --sp;  // p is an integer
            (--sp)->~Value();
            NEXT();
        }
        goto op_set;

    op_user: {
        if constexpr (Watched) loopWatch.call(it->number);
        // The common case inline: a defined word, and room for a frame
        // (the frame stack never grows beyond the depth limit).
        const UserWord* w = it->word;
        if (w->hasBody && !callStack.full()) {
            *callStack.top++ = CallFrame{list, count, pc};
            list = w->bodyItems;
            count = w->bodyCount;
            pc = 1;
            SAFE_POINT(safe_point_entered);
            DISPATCH();
        }
        handOver();
        enterUserWord(it->number);
        takeBack();
        NEXT_JUMPED();
    }

    op_bad:
        handOver();
        if constexpr (Watched) loopWatch.ending();
        notRecognizedItem(*it);

    op_call:
        if constexpr (Watched) {
            if (it->handler == myexec && sp != stack.base && sp[-1].isInt()) loopWatch.call(sp[-1].i);
            else if (it->handler == ended) loopWatch.ending();
        }
        handOver();
        it->handler();
        takeBack();
        NEXT_JUMPED();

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
        INLINE(OP_MOD, op_mod)
        INLINE(OP_NOT, op_not)
        INLINE(OP_NIP, op_nip)
        INLINE(OP_GET, op_get)
        INLINE(OP_SET, op_set)
        INLINE(OP_CHAIN, op_chain)
    op_endwhile:
        if (runInline<OP_ENDWHILE>(*it, pc, sp)) {
            SAFE_POINT(safe_point_jumped);
            NEXT_JUMPED();
        }
        goto op_call;
        LITERAL(OP_LIT_ADD, op_lit_add)
        LITERAL(OP_LIT_SUB, op_lit_sub)
        LITERAL(OP_LIT_MUL, op_lit_mul)
        LITERAL(OP_LIT_LT, op_lit_lt)
        LITERAL(OP_LIT_GT, op_lit_gt)
        LITERAL(OP_LIT_LE, op_lit_le)
        LITERAL(OP_LIT_GE, op_lit_ge)
        LITERAL(OP_LIT_EQ, op_lit_eq)
        LITERAL(OP_LIT_NE, op_lit_ne)
        LITERAL(OP_LIT_MOD, op_lit_mod)

    // A signal's request at a jump back (pc before the next item), or at
    // the start of a body.
    safe_point_jumped:
        handOver();
        platform::atSafePoint();
        takeBack();
        NEXT_JUMPED();
    safe_point_entered:
        handOver();
        platform::atSafePoint();
        takeBack();
        DISPATCH();
    } catch (...) {
        if (!handedOver) handOver();
        throw;
    }
#undef LITERAL
#undef INLINE
#undef SAFE_POINT
#undef NEXT_JUMPED
#undef SKIP
#undef NEXT
#undef DISPATCH
#undef WATCH
#undef BUDGET
}

void process() { runLoop<false>(); }

void processWatched() { runLoop<true>(); }

}  // namespace zarvex
