// The execution loop.
//
// Threaded dispatch: every operation ends with its own jump to the next
// item's operation (labels as values), which branch predictors follow far
// better than one shared switch. The loop keeps its place in locals:
//
//  * ip points at the item that runs; every readied list ends with an
//    END_OF_LIST item (see prepareProgram), so stepping to the next item
//    needs no test of the list's length. Only jumps whose targets come
//    from link fields or frames at run time test them.
//  * The top of the data stack lives in two locals, its kind (tk) and its
//    payload (tb), and its slot sp[-1] in memory is stale: an operation on
//    the top, or on the top and the value below, reads and writes
//    registers, not memory. With an empty stack tk and tb hold the guard
//    below the stack (kind GUARD_KIND), so "is there a top" is one bit.
//    The top is written back (SPILL) before a push, and read (FILL) after
//    a pop.
//  * The hot predefined words run inline in their common case (integers,
//    enough values); every other case, failures included, goes to the
//    word's handler, which does everything the same way.
//
// Whenever anything else runs (a handler, a user-word call through
// enterUserWord) the loop hands its place over through the globals items,
// itemCount, pitem and stack.top, with the top written back, and takes it
// back afterwards. A user-word call saves the caller's place on callStack
// instead of recursing, so calls never nest on the C++ stack.
//
// The loop is a template on Watched: the profiler's instance
// (processWatched) shows it every item that ran and every call through
// loopWatch; in process() those tests compile away, so the plain loop
// pays nothing for them.
#include <algorithm>
#include <cstring>
#include <string>

#include "core/failure.hpp"
#include "core/operation_table.hpp"
#include "core/state.hpp"
#include "executor/executor.hpp"
#include "executor/update_guards.hpp"
#include "native/native.hpp"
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

static_assert(uint8_t(Kind::Int) == 0 && uint8_t(Kind::Float) == 1 && uint8_t(Kind::Str) == 2 &&
                  uint8_t(Kind::List) == 3,
              "numbers are the kinds 0 and 1, sequences 2 and 3");
static_assert(uint8_t(GUARD_KIND) == 0x80, "a guard has the kind bit 0x80");
static_assert((uint8_t(GUARD_KIND) & 2) == 0 && (uint8_t(LENT) & 2) == 0, "only sequences have the kind bit 2");

constexpr uint32_t INT = 0, FLOAT = 1, GUARD = 0x80;

inline uint32_t kindOf(const Value& v) { return uint8_t(v.kind); }
// Strings and lists, and no other kind (numbers, guards, lent slots), have bit 1.
inline bool isSeqKind(uint32_t k) { return (k & 2) != 0; }

// One holder more, or one fewer, of a value given as kind and payload.
inline void retainBits(uint32_t k, uint64_t b) {
    if (isSeqKind(k)) ++reinterpret_cast<Counted*>(b)->refs;
}
inline void releaseBits(uint32_t k, uint64_t b) {
    if (isSeqKind(k)) {
        Value v;  // takes the reference and drops it
        v.kind = Kind(k);
        v.bits = b;
    }
}

// The condition test: false only for the integer 0.
inline bool trueBits(uint32_t k, uint64_t b) { return !(k == INT && uint32_t(b) == 0); }

inline double doubleOf(uint32_t k, uint64_t b) {
    if (k == INT) return double(int32_t(b));
    double d;
    std::memcpy(&d, &b, sizeof d);
    return d;
}

// A double result as the top, normalized.
inline void setNumber(double r, uint32_t& tk, uint64_t& tb) {
    if (fitsInt(r)) {
        tk = INT;
        tb = uint32_t(int32_t(r));
    } else {
        tk = FLOAT;
        std::memcpy(&tb, &r, sizeof r);
    }
}

// x op y for op one of "+", "-" and "*" (int64_t or double operands).
template <Op O, class T>
[[gnu::always_inline]] inline T combined(T x, T y) {
    static_assert(O == OP_ADD || O == OP_SUB || O == OP_MUL, "an arithmetic word");
    return O == OP_ADD ? x + y : O == OP_SUB ? x - y : x * y;
}

// A variable's slot takes a number or a value the stack held (its old
// value released): the store of "var".
inline void store(Value& slot, uint32_t k, uint64_t b) {
    releaseBits(kindOf(slot), slot.bits);
    slot.kind = Kind(k);
    slot.bits = b;
}

// a op b for the value a below the top and the top b, by the rules of "+",
// "-" and "*": integers exactly (a float when the result leaves the range),
// other numbers in doubles. The result replaces b as the top; false for
// anything but two numbers.
template <Op O>
[[gnu::always_inline]] inline bool arithmetic(const Value& a, uint32_t& tk, uint64_t& tb) {
    uint32_t ka = kindOf(a);
    if ((ka | tk) == INT) {
        int64_t x = a.i, y = int32_t(tb);
        int64_t r = combined<O>(x, y);
        if (r >= MIN_INT && r <= MAX_INT) {
            tb = uint32_t(int32_t(r));
        } else {
            tk = FLOAT;
            double d = double(r);
            std::memcpy(&tb, &d, sizeof d);
        }
        return true;
    }
    double x, y;
    if (ka == FLOAT && tk == INT) {  // a float sum and an integer: first
        x = a.d;
        y = int32_t(tb);
    } else {
        if ((ka | tk) > FLOAT) return false;
        x = a.asDouble();
        y = doubleOf(tk, tb);
    }
    setNumber(combined<O>(x, y), tk, tb);
    return true;
}

// x / y for two numbers of kinds kx and ky, by the rules of "/": an
// integer when two integers divide exactly, else the quotient of the
// doubles, normalized, as the top. False for anything else (other kinds,
// or a division of integers by zero, which the handler reports).
[[gnu::always_inline]] inline bool quotient(uint32_t kx, uint64_t bx, uint32_t ky, uint64_t by, uint32_t& tk,
                                            uint64_t& tb) {
    if ((kx | ky) == INT) {
        int32_t x = int32_t(bx), y = int32_t(by);
        if (y == 0) return false;
        if (x % y != 0) {
            setNumber(double(x) / double(y), tk, tb);
        } else {
            int64_t q = int64_t(x) / y;  // out of range only for MIN_INT / -1
            if (q > MAX_INT) setNumber(double(q), tk, tb);
            else tk = INT, tb = uint32_t(int32_t(q));
        }
        return true;
    }
    if ((kx | ky) > FLOAT) return false;
    setNumber(doubleOf(kx, bx) / doubleOf(ky, by), tk, tb);
    return true;
}

// «i L +» or «i L -» as a position p: i an integer, the literal item's
// signed literal added (its number, see peephole_optimizer.cpp), the sum
// in the integer range.
[[gnu::always_inline]] inline bool offsetPosition(const Value& i, const Item& literal, int32_t& p) {
    if (kindOf(i) != INT) return false;
    int64_t q = int64_t(i.i) + literal.number;
    if (q < MIN_INT || q > MAX_INT) return false;
    p = int32_t(q);
    return true;
}

// The order of two doubles as the comparison words take it: -1, 0 or 1,
// and -1 when either is a NaN.
inline int numberOrder(double x, double y) {
    if (x != x || y != y) return -1;
    return (x > y) - (x < y);
}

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

// The word a fused literal operation applies: «push:int add» is "+".
template <Op O>
constexpr Op wordOfLiteral = patternOp(O, 1);

// a op b for two integers and one of the words OP_ADD .. OP_NE; false
// when the result leaves the integer range.
template <Op O>
[[gnu::always_inline]] inline bool integerResult(int32_t a, int32_t b, int32_t& result) {
    if constexpr (O == OP_ADD || O == OP_SUB || O == OP_MUL) {
        int64_t r = combined<O>(int64_t(a), int64_t(b));
        if (r < MIN_INT || r > MAX_INT) return false;
        result = int32_t(r);
    } else {
        result = compareWith(O, a, b);
    }
    return true;
}

// a op k for a fused literal operation on the literal item lit; false
// when the result leaves the integer range.
template <Op O>
[[gnu::always_inline]] inline bool literalResult(int32_t a, const Item& lit, int32_t& result) {
    if constexpr (O == OP_LIT_MOD) {
        result = fixedMod(a, lit.divisorMagic, uint32_t(lit.number), lit.payload.i);  // always in range
        return true;
    } else {
        return integerResult<wordOfLiteral<O>>(a, lit.payload.i, result);
    }
}

// The 0-based element a position of "get" or "set" names in s (0 the
// last), or -1 when there is none.
inline int64_t wordPosition(const Value& s, int32_t p) {
    size_t n = s.seqLength();
    return elementPosition(p == 0 ? int64_t(n) : p, n);
}

// Element p (1 to the length) of a list, the common case of "get", as a
// new holder's kind and payload; false for anything else.
[[gnu::always_inline]] inline bool listElement(const ListObj& l, int32_t p, uint32_t& ek, uint64_t& eb) {
    size_t k = size_t(uint32_t(p) - 1);
    if (l.isPacked) {
        if (k >= l.packed.size() - l.front) return false;
        ek = INT;
        eb = uint32_t(l.packed[l.front + k]);
        return true;
    }
    if (k >= l.items.size() - l.front) return false;
    const Value& e = l.items[l.front + k];
    ek = kindOf(e);
    eb = e.bits;
    retainBits(ek, eb);
    return true;
}
[[gnu::always_inline]] inline bool listElement(const Value& s, int32_t p, uint32_t& ek, uint64_t& eb) {
    return s.kind == Kind::List && listElement(*s.l, p, ek, eb);
}

// "set" done in place: element p of a list (packed ones stay packed for
// an integer), or of a string when x is a character code, becomes x (moved
// from when given as an rvalue). False, with nothing changed, for any
// other case. An integer into a packed list that only the stack holds
// (a count of exactly 1 is no journaled list either) is the common case
// and runs inline; the rest is out of the loop's way.
template <class X>
[[gnu::noinline]] bool setInPlaceGeneral(Value& s, int32_t p, X&& x) {
    if (s.journaled()) return setJournaled(s, p, x);
    if (!s.isList() && !(s.isStr() && x.isByte())) return false;
    int64_t k = wordPosition(s, p);
    if (k < 0) return false;
    if (s.isPackedList() && x.isInt()) s.mutPacked()[size_t(k)] = x.i;
    else if (s.isList()) s.mutList()[size_t(k)] = std::forward<X>(x);
    else s.mutStr()[size_t(k)] = char(x.i);
    return true;
}

template <class X>
[[gnu::always_inline]] inline bool setInPlace(Value& s, int32_t p, X&& x) {
    if (s.kind == Kind::List) {
        ListObj* l = s.l;
        size_t k = size_t(uint32_t(p) - 1);  // positions 1 to the length; the rest below
        // The integer case first and on its own: it is the common one and
        // every test added in front of it costs the sieves.
        if (x.isInt() && l->isPacked && l->refs == 1 && k < l->packed.size() - l->front) {
            l->packed[l->front + k] = x.i;
            return true;
        }
        // A number (a float too) over a number in a list of values: the
        // element's bits change, nothing to release.
        if (x.isNumber() && !l->isPacked && l->refs == 1 && k < l->items.size() - l->front) {
            Value& e = l->items[l->front + k];
            if (e.isNumber()) {
                e.kind = x.kind;
                e.bits = x.bits;
                return true;
            }
        }
    }
    return setInPlaceGeneral(s, p, std::forward<X>(x));
}

// «x x» at ip where the second read may move: x's list or string, when
// only x holds it, lent to the stack at sp[0] and sp[1] (two holders),
// and x's slot marked lent.
[[gnu::noinline]] bool lendTwice(const Item* ip, Value* sp, Value& v) {
    if (ip[1].varOffset != ip->varOffset || !v.isSeq() || holders(v) != 1) return false;
    lendVariable(ip[1].number, ip->unjournaled);
    ++v.heap()->refs;
    sp[0].kind = sp[1].kind = v.kind;
    sp[0].bits = sp[1].bits = v.bits;
    v.kind = LENT;
    v.bits = 0;
    return true;
}

// A packed list b appended to a, packed or empty: integers stay packed.
[[gnu::noinline]] void chainPacked(Value& a, const Value& b) {
    if (!a.isPackedList()) a = Value::packedList(0, 0);
    const std::vector<int32_t>& ints = b.packedInts();
    std::vector<int32_t>& to = a.mutPacked();
    to.insert(to.end(), ints.begin(), ints.end());
}

// «a b chain» in place on the stack's values a and b, at sp[-2] and sp[-1]:
// c, a appended with b, keeps a's kind. False, with nothing changed, for
// the cases the handler takes.
inline bool chainInPlace(Value* sp) {
    Value& a = sp[-2];
    const Value& b = sp[-1];
    if (a.journaled() || b.journaled()) return chainJournaled(sp);
    if (a.isList()) {
        if (b.isInt() && (a.isPackedList() || a.l->length() == 0)) {
            // Integers onto an empty list or a packed one stay packed.
            if (!a.isPackedList()) a = Value::packedList(0, 0);
            a.mutPacked().push_back(b.i);
        } else if (b.isNumber()) {
            a.mutList().push_back(b);
        } else if (b.isPackedList() && (a.isPackedList() || a.l->length() == 0) && a.l != b.l) {
            chainPacked(a, b);
        } else if (b.isList()) {
            if (&a.listItems() == &b.listItems()) return false;
            std::vector<Value>& items = a.mutList();
            items.insert(items.end(), b.listItems().begin(), b.listItems().end());
        } else {
            return false;
        }
        return true;
    }
    if (a.isStr()) {
        if (b.isByte()) a.mutStr().push_back(char(b.i));
        else if (b.isStr() && a.s != b.s) a.mutStr() += b.strBytes();
        else return false;
        return true;
    }
    return false;
}

// «s i n slice» at sp[-3] .. sp[-1] for a sequence and integer bounds
// inside it (i from 1, n from 0): its piece t. With `replaces` (s goes
// right after, «slice nip») t takes s's place, and a sequence only the
// stack holds is cut down in place; otherwise t takes i's. False, with
// nothing changed, for the rest, the handler's (positions from the end,
// float bounds, failures).
[[gnu::noinline]] bool sliceQuickly(Value* sp, bool replaces) {
    Value& s = sp[-3];
    if (!s.isSeq() || !sp[-2].isInt() || !sp[-1].isInt()) return false;
    const int64_t first = sp[-2].i, n = sp[-1].i, length = int64_t(s.seqLength());
    if (first < 1 || n < 0 || first - 1 + n > length) return false;
    const int64_t last = first - 1 + n;
    if (s.isPackedList()) {
        // Integers held packed, the usual small list: a piece of one of up
        // to 64 gets room for all of it (the pieces are often chained back).
        ListObj* l = s.l;
        int32_t* ints = l->packed.data() + l->front;
        if (replaces && l->refs == 1) {
            std::memmove(ints, ints + (first - 1), size_t(n) * sizeof(int32_t));
            l->packed.resize(l->front + size_t(n));
            return true;
        }
        Value t = Value::packedList(ints + (first - 1), ints + last, length <= 64 ? size_t(length) : 0);
        (replaces ? s : sp[-2]) = std::move(t);
        return true;
    }
    if (replaces && !s.shared()) {
        eraseElements(s, size_t(last), size_t(length));
        eraseElements(s, 0, size_t(first - 1));
        return true;
    }
    Value t = sliceRange(s, first, last);
    (replaces ? s : sp[-2]) = std::move(t);
    return true;
}

// «a s i n slice nip chain» at sp[-4] .. sp[-1], a and s lists: for a
// packed list a only the stack holds, s another packed list and i and n
// integer bounds inside s (i from 1, n from 0), s's piece appended to a.
// s stays for the caller to let go. False, with nothing changed, for the
// rest.
bool appendPiece(Value* sp) {
    ListObj* a = sp[-4].l;
    const ListObj* s = sp[-3].l;
    if (!a->isPacked || a->refs != 1 || !s->isPacked || a == s) return false;
    const int64_t first = sp[-2].i, n = sp[-1].i, length = int64_t(s->length());
    if (first < 1 || n < 0 || first - 1 + n > length) return false;
    const int32_t* ints = s->packed.data() + s->front + (first - 1);
    a->packed.insert(a->packed.end(), ints, ints + n);
    return true;
}

// The list of the k values below sp, moved out of them, as the kind and
// payload of its one holder; nothing moved should memory run out.
inline void listOfTop(Value* sp, int32_t k, uint32_t& kind, uint64_t& bits) {
    Value made = Value::movedList(sp - k, sp);
    kind = kindOf(made);
    bits = made.bits;
    made.kind = Kind::Int;  // the holder is the caller's now
    made.bits = 0;
}

// The length of the string or list of kind k and payload b.
inline size_t seqLengthOf(uint32_t k, uint64_t b) {
    if (k == uint32_t(Kind::Str)) return reinterpret_cast<const StrObj*>(b)->bytes.size();
    return reinterpret_cast<const ListObj*>(b)->length();
}

// "reverse" of a sequence only the stack holds, in place; false for the
// rest.
[[gnu::noinline]] bool reverseInPlace(uint32_t k, uint64_t b) {
    if (k == uint32_t(Kind::List)) {
        ListObj* l = reinterpret_cast<ListObj*>(b);
        if (l->refs != 1) return false;
        if (l->isPacked) std::reverse(l->packed.begin() + std::ptrdiff_t(l->front), l->packed.end());
        else std::reverse(l->items.begin() + std::ptrdiff_t(l->front), l->items.end());
        return true;
    }
    if (k == uint32_t(Kind::Str)) {
        StrObj* str = reinterpret_cast<StrObj*>(b);
        if (str->refs != 1) return false;
        std::reverse(str->bytes.begin(), str->bytes.end());
        return true;
    }
    return false;
}

}  // namespace

void enterUserWord(int32_t id) {
    int32_t index = userWordIndex(id);
    if (id < 1 || (id - 1) % 5 != 0 || size_t(index) >= userWords.size() || !userWords[index].hasBody)
        failTypeCheck("word", Value::integer(id));
    platform::checkSafePoint();
    if (callStack.size() >= MAX_CALL_DEPTH)
        raiseFailure(FAIL_OUT_OF_MEMORY, "user-word calls nested deeper than " + std::to_string(MAX_CALL_DEPTH));
    UserWord& w = userWords[index];
    if (!w.bodyItems) readyBody(w);
    if (callStack.size() == callStack.capacity())
        callStack.reserve(std::min(MAX_CALL_DEPTH, std::max<size_t>(64, callStack.size() * 2)));
    callStack.push_back(CallFrame{items, itemCount, pitem});
    items = w.bodyItems;
    itemCount = w.bodyCount;
    pitem = 0;
}

#ifdef ZARVEX_FUZZ
// Fuzzing bounds the run time of every input by a budget of items.
constexpr long FUZZ_STEP_BUDGET = 200000;
#endif

LoopWatch loopWatch;

// With table given, only hands out the table of labels by operation.
template <bool Watched>
void runItems(void* const** table = nullptr) {
    const size_t base = callStack.size();
    const CallFrame* floor = callStack.first + base;  // the caller's depth (moves when callStack does)
    // The running list and its length are the globals themselves: they
    // change only on calls, returns and handlers, and registers are better
    // spent on the stack's limit and the variables.
    const Item*& list = items;
    int32_t& count = itemCount;
    const Item* ip = list;
    Value* sp = stack.top;
    Value* limit = stack.limit;
    Value* vars = varTable.data();
    uint32_t tk = kindOf(sp[-1]);  // the cached top (see above)
    uint64_t tb = sp[-1].bits;
    bool flag = false;        // a condition on its way to an "if"
    ForFrame* loop = nullptr;  // the loop an "endfor" steps, and its body's first item
    const Item* back = nullptr;
    bool handedOver = false;  // the globals hold the place (a handler runs)
    [[maybe_unused]] const Item* ran = nullptr;  // the item that ran last, for the watcher
#ifdef ZARVEX_FUZZ
    long steps = 0;
#endif

    // The label of every operation, in the order of the enum (both from
    // the rows of core/operations.hpp).
    static void* const labels[] = {
#define ZARVEX_OP_LABEL(name, label, pattern, fallback, doc) &&label,
        ZARVEX_OPERATIONS(ZARVEX_OP_LABEL)
#undef ZARVEX_OP_LABEL
    };
    static_assert(sizeof labels / sizeof labels[0] == OP_COUNT, "one label per operation");
    if (table) {
        *table = labels;
        return;
    }

#define SPILL() (sp[-1].kind = Kind(tk), sp[-1].bits = tb)
// The variable of a VARIABLE or OP_SETVAR item.
#define SLOT(item) (*reinterpret_cast<Value*>(reinterpret_cast<char*>(vars) + (item).varOffset))
#define FILL() (tk = kindOf(sp[-1]), tb = sp[-1].bits)
// The top goes below a new one (room for it checked already).
#define PUSH_TOP() (SPILL(), ++sp)
#define POP_TOP() (--sp, FILL())
// Hands the place to the globals before anything but the loop runs.
#define HAND_OVER()                       \
    do {                                  \
        SPILL();                          \
        stack.top = sp;                   \
        pitem = int32_t(ip - list) + 1;   \
        handedOver = true;                \
    } while (0)
// Takes it back, and goes on at the item after pitem.
#define TAKE_BACK_AND_GO_ON()                                     \
    do {                                                          \
        sp = stack.top;                                           \
        limit = stack.limit;                                      \
        FILL();                                                   \
        vars = varTable.data();                                   \
        floor = callStack.first + base;                           \
        handedOver = false;                                       \
        if (uint32_t(pitem) > uint32_t(count)) goto end_of_list; \
        ip = list + pitem;                                        \
        DISPATCH();                                               \
    } while (0)
#define GROW()                  \
    do {                        \
        SPILL();                \
        stack.top = sp;         \
        stack.grow();           \
        sp = stack.top;         \
        limit = stack.limit;    \
    } while (0)
#ifdef ZARVEX_FUZZ
#define BUDGET()                                                                             \
    if (++steps > FUZZ_STEP_BUDGET || ((steps & 15) == 0 && platform::fuzzBudgetSpent())) { \
        HAND_OVER();                                                                         \
        platform::exitProcess(0);                                                            \
    }
#else
#define BUDGET()
#endif
// The profiler's look at the loop: the list and the item that ran last,
// once its timer has ticked; and every operation run counted, when asked.
#define WATCH()                                                    \
    if constexpr (Watched) {                                       \
        if (loopWatch.ticks && ran) loopWatch.sample(list, ran);   \
        if (loopWatch.dispatched) ++loopWatch.dispatched[ip->op];  \
        ran = ip;                                                  \
    }
// Each item holds the label of its operation in the plain loop (direct
// threading: one load less than a table of labels on the way to the next
// operation); the watched loop has labels of its own.
#define DISPATCH()                                     \
    do {                                               \
        BUDGET() WATCH()                               \
        if constexpr (Watched) goto* labels[ip->op];   \
        else goto* const_cast<void*>(ip->code);        \
    } while (0)
#define NEXT()        \
    do {              \
        ++ip;         \
        DISPATCH();   \
    } while (0)
// The item n items on: past the ones a fused operation ran with it, or to
// a static block's target.
#define SKIP(n)       \
    do {              \
        ip += (n);    \
        DISPATCH();   \
    } while (0)
// The item at 0-based position k, which link fields or a frame gave: a
// place past the list's end ends the list like running off it.
#define JUMP_TO(k)                                            \
    do {                                                      \
        int64_t k_ = (k);                                     \
        if (uint64_t(k_) >= uint64_t(count)) goto end_of_list; \
        ip = list + k_;                                       \
        DISPATCH();                                           \
    } while (0)
// A jump back to the place JUMP_TO(k) would go, looking at a signal's
// request on the way.
#define JUMP_BACK(k)                                          \
    do {                                                      \
        int64_t k_ = (k);                                     \
        if (uint64_t(k_) >= uint64_t(count)) goto end_of_list; \
        ip = list + k_;                                       \
        SAFE_POINT();                                         \
        DISPATCH();                                           \
    } while (0)
// A signal's request, looked at on every call and every jump back once ip
// holds the next item: SAFE_POINT() goes to the out-of-the-way safe_point
// when one is set. On x86-64 the test is one compare with memory and one
// branch.
#if defined(__x86_64__) && defined(__GNUC__)
#define SAFE_POINT() asm goto("cmpb $0, %0\n\tjne %l1" : : "m"(platform::safePointRequested) : "cc" : safe_point)
#else
#define SAFE_POINT() \
    if (platform::safePointRequested.load(std::memory_order_relaxed)) [[unlikely]] goto safe_point
#endif
#define LITERAL(O, label)                                    \
    label : {                                                \
        int32_t r;                                           \
        if (tk == INT && literalResult<O>(int32_t(tb), *ip, r)) { \
            tb = uint32_t(r);                                \
            SKIP(2);                                         \
        }                                                    \
        if constexpr (O == OP_LIT_ADD || O == OP_LIT_SUB || O == OP_LIT_MUL) { \
            if (tk == FLOAT) { /* a float and the literal */ \
                double x = doubleOf(FLOAT, tb), y = ip->payload.i; \
                setNumber(combined<wordOfLiteral<O>>(x, y), tk, tb);         \
                SKIP(2);                                     \
            }                                                \
        }                                                    \
        goto op_push;                                        \
    }
// "dup" and the fused literal operation after it: the copy goes below,
// the result becomes the top.
#define DUP_LITERAL(O, label)                                \
    label : {                                                \
        int32_t r;                                           \
        if (tk == INT && sp != limit && literalResult<O>(int32_t(tb), ip[1], r)) { \
            PUSH_TOP();                                      \
            tb = uint32_t(r);                                \
            SKIP(3);                                         \
        }                                                    \
        goto op_dup;                                         \
    }
// A variable read and the word after it: «s i +».
// In "+", "-" and "*" any two numbers (a float, or integers whose result
// leaves the range) meet in doubles, as the word would take them.
#define VARIABLE_OPERAND(O, label)                                          \
    label : {                                                               \
        const Value& v = SLOT(*ip);                                         \
        int32_t r;                                                          \
        if ((tk | kindOf(v)) == INT && integerResult<O>(int32_t(tb), v.i, r)) { \
            tb = uint32_t(r);                                               \
            SKIP(2);                                                        \
        }                                                                   \
        if constexpr (O == OP_ADD || O == OP_SUB || O == OP_MUL) {          \
            if ((tk | kindOf(v)) <= FLOAT) {                                \
                double x = doubleOf(tk, tb), y = doubleOf(kindOf(v), v.bits); \
                setNumber(combined<O>(x, y), tk, tb);                       \
                SKIP(2);                                                    \
            }                                                               \
        }                                                                   \
        goto op_pushvar;                                                    \
    }
// Two variable reads and the arithmetic word after them: «a b *».
#define TWO_VARIABLES(O, label)                                                   \
    label : {                                                                     \
        const Value& a = SLOT(*ip);                                               \
        const Value& b = SLOT(ip[1]);                                             \
        if ((kindOf(a) | kindOf(b)) <= FLOAT && sp != limit) {                    \
            int32_t r;                                                            \
            PUSH_TOP();                                                           \
            if ((kindOf(a) | kindOf(b)) == INT && integerResult<O>(a.i, b.i, r)) { \
                tk = INT;                                                         \
                tb = uint32_t(r);                                                 \
            } else {                                                              \
                double x = doubleOf(kindOf(a), a.bits), y = doubleOf(kindOf(b), b.bits); \
                setNumber(combined<O>(x, y), tk, tb);                             \
            }                                                                     \
            SKIP(3);                                                              \
        }                                                                         \
        goto op_pushvar;                                                          \
    }
// Two variable reads and the comparison after them: «k n <». Orderings
// of two numbers one of which is a float meet in doubles, as in the
// comparison alone; "==" and "!=" are inline for integers only.
#define TWO_VARIABLES_COMPARED(O, label)                                          \
    label : {                                                                     \
        const Value& a = SLOT(*ip);                                               \
        const Value& b = SLOT(ip[1]);                                             \
        if ((kindOf(a) | kindOf(b)) == INT && sp != limit) {                      \
            PUSH_TOP();                                                           \
            tk = INT;                                                             \
            tb = uint32_t(compareWith(O, a.i, b.i));                              \
            SKIP(3);                                                              \
        }                                                                         \
        if constexpr (O != OP_EQ && O != OP_NE) {                                 \
            if ((kindOf(a) | kindOf(b)) <= FLOAT && sp != limit) {                \
                int c = numberOrder(doubleOf(kindOf(a), a.bits), doubleOf(kindOf(b), b.bits)); \
                PUSH_TOP();                                                       \
                tk = INT;                                                         \
                tb = O == OP_LT ? c < 0 : O == OP_GT ? c > 0 : O == OP_LE ? c <= 0 : c >= 0; \
                SKIP(3);                                                          \
            }                                                                     \
        }                                                                         \
        goto op_pushvar;                                                          \
    }
// A variable read and the fused literal operation after it: «i 1 +».
#define VARIABLE_LITERAL(O, label)                                       \
    label : {                                                            \
        const Value& v = SLOT(*ip);                                      \
        int32_t r;                                                       \
        if (kindOf(v) == INT && sp != limit && literalResult<O>(v.i, ip[1], r)) { \
            PUSH_TOP();                                                  \
            tk = INT;                                                    \
            tb = uint32_t(r);                                            \
            SKIP(3);                                                     \
        }                                                                \
        goto op_pushvar;                                                 \
    }
// «i 1 + var j»: the sum of an integer and the literal into j, the stack
// untouched (the store is three items on).
#define VARIABLE_LITERAL_STORE(O, label)                        \
    label : {                                                   \
        const Value& v = SLOT(*ip);                             \
        int32_t r;                                              \
        if (kindOf(v) == INT && literalResult<O>(v.i, ip[1], r)) { \
            store(SLOT(ip[3]), INT, uint32_t(r));               \
            SKIP(5);                                            \
        }                                                       \
        goto op_pushvar;                                        \
    }
// A number literal and "+", "-" or "*" after it when the literal is a
// float: a number on top and the literal, in doubles.
#define NUMBER_LITERAL(O, label)                                             \
    label:                                                                   \
    if (tk <= FLOAT) {                                                       \
        double x = doubleOf(tk, tb), y = ip->payload.d;                      \
        setNumber(combined<O>(x, y), tk, tb);                                \
        SKIP(2);                                                             \
    }                                                                        \
    goto op_pushnum;
#define ARITHMETIC(O, label)                    \
    label:                                      \
    if (arithmetic<O>(sp[-2], tk, tb)) {        \
        --sp; /* a was a number */              \
        NEXT();                                 \
    }                                           \
    goto op_call;
// The orderings of two numbers one of which is a float meet in doubles
// too (a NaN is less than anything, in either order, as for the words).
#define COMPARISON(O, label)                                              \
    label:                                                                \
    if ((kindOf(sp[-2]) | tk) == INT) {                                   \
        tb = uint32_t(compareWith(O, sp[-2].i, int32_t(tb)));             \
        --sp;                                                             \
        NEXT();                                                           \
    }                                                                     \
    if constexpr (O != OP_EQ && O != OP_NE) {                             \
        if ((kindOf(sp[-2]) | tk) <= FLOAT) {                             \
            int c = numberOrder(doubleOf(kindOf(sp[-2]), sp[-2].bits), doubleOf(tk, tb)); \
            tk = INT;                                                     \
            tb = O == OP_LT ? c < 0 : O == OP_GT ? c > 0 : O == OP_LE ? c <= 0 : c >= 0; \
            --sp;                                                         \
            NEXT();                                                       \
        }                                                                 \
    }                                                                     \
    goto op_call;

    try {
        DISPATCH();

    // The end of a list, or a jump that left it (a block that crossed a
    // definition, an "endfor" of another list): back to the caller.
    op_end:
    end_of_list:
        if (callStack.top == floor) {
            SPILL();
            stack.top = sp;
            pitem = count;
            return;
        }
        {
            const CallFrame& f = *--callStack.top;
            list = f.items;
            count = f.count;
            ip = list + f.pitem;  // the item after the call
        }
        DISPATCH();

    op_push:
        if (sp == limit) GROW();
        PUSH_TOP();
        tk = kindOf(ip->payload);
        tb = ip->payload.bits;
        retainBits(tk, tb);
        NEXT();

    op_pushnum:
        if (sp == limit) GROW();
        PUSH_TOP();
        tk = kindOf(ip->payload);
        tb = ip->payload.bits;
        NEXT();

    op_pushvar: {
        if (sp == limit) GROW();
        const Value& v = SLOT(*ip);
        PUSH_TOP();
        tk = kindOf(v);
        tb = v.bits;
        retainBits(tk, tb);
        NEXT();
    }

    // A read whose variable is stored into before anything reads it: a
    // string or list that only the variable holds moves to the stack, and
    // the slot is marked lent until the store overwrites it.
    op_takevar: {
        if (sp == limit) GROW();
        Value& v = SLOT(*ip);
        PUSH_TOP();
        tk = kindOf(v);
        tb = v.bits;
        if (isSeqKind(tk)) {
            if (holders(v) == 1) {
                if (!(ip->unjournaled && lendQuickly(ip->number, v))) lendVariable(ip->number, ip->unjournaled);
                v.kind = LENT;  // moved out
                v.bits = 0;
            } else {
                retainBits(tk, tb);
            }
        }
        NEXT();
    }

    // "put" and "del" in place on a sequence only the stack holds, else
    // the handler.
    op_put:
        if (tk == INT && sp[-3].isSeq()) {
            SPILL();
            if (putInPlace(sp)) goto x_and_p_used;
        }
        goto op_call;

    // "put", or a "set" that refilled its slot, done on s x p: x and p go.
    x_and_p_used:
        sp[-2].~Value();
        sp -= 2;  // p is an integer
        FILL();
        NEXT();

    op_del:
        if (tk == INT && sp[-2].isSeq()) {
            SPILL();
            if (delInPlace(sp)) {
                POP_TOP();  // p is an integer
                NEXT();
            }
        }
        goto op_call;

    // A "get" that may hand its element out of the list, and the "set"
    // that puts it back.
    op_take_get:
        if (tk == INT && ip->unjournaled && sp[-2].kind == Kind::List && takeQuickly(sp[-2].l, size_t(uint32_t(tb) - 1), tk, tb))
            NEXT();
        if (tk == INT && sp[-2].isList()) {
            SPILL();
            if (takeElement(sp, ip->unjournaled)) {
                FILL();
                NEXT();
            }
        }
        goto op_get;

    op_refill_set:
        if (tk == INT && refillQuickly(sp[-3], sp[-2], int32_t(tb))) goto x_and_p_used;
        if (!openHoles.empty() && tk == INT) {
            SPILL();
            if (refillElement(sp)) goto x_and_p_used;
        }
        goto op_set;

    // «var x»: the top moves into x's slot once the old value is released,
    // and the loop skips the name.
    op_setvar:
        if (tk != GUARD) {
            store(SLOT(*ip), tk, tb);
            POP_TOP();
            SKIP(2);
        }
        goto op_call;

    // «1 var k»: the number into k, the stack untouched (the store is the
    // next item, its name the one after).
    op_num_store:
        store(SLOT(ip[1]), kindOf(ip->payload), ip->payload.bits);
        SKIP(3);

    // «x var y» with a number in x: y's old value goes, x's number takes
    // its place, the stack does not change.
    op_var_copy:
    op_takevar_copy: {
        const Value& from = SLOT(*ip);
        if (kindOf(from) <= FLOAT) {
            Value& to = SLOT(ip[1]);  // store() by hand: through it GCC lays out the loop worse
            releaseBits(kindOf(to), to.bits);
            to.kind = from.kind;
            to.bits = from.bits;
            SKIP(3);
        }
        if (ip->op == OP_VAR_COPY) goto op_pushvar;
        goto op_takevar;
    }

    // «2 tolist for», «3 tolist for»: on numbers, the loop over them with
    // no list made (nothing else sees it).
    op_range_for:
        if (tk <= FLOAT && kindOf(sp[-2]) <= FLOAT &&
            (ip->payload.i == 2 || (ip->payload.i == 3 && kindOf(sp[-3]) <= FLOAT))) {
            ip += 2;
            HAND_OVER();
            forOverNumbers(ip[-2].payload.i);
            TAKE_BACK_AND_GO_ON();
        }
        goto op_pushnum;

    // «x x», the second read moving x's value («xs xs i get nip 2 * i set
    // var xs»): the loan begins at the first read, so that once the second
    // copy is gone the first is the stack's alone and changes in place. The
    // first read's value may change before the store, so the loan keeps
    // the old contents in the journal, unless the analysis found the change
    // right before the store (the first item's unjournaled).
    op_var_takevar:
        if (limit - sp >= 2) {
            Value& v = SLOT(*ip);
            // The usual loan without journal, the one before it ended.
            if (ip->unjournaled && isSeqKind(kindOf(v)) && ip[1].varOffset == ip->varOffset &&
                lendQuickly(ip[1].number, v)) {
                ++v.heap()->refs;
                SPILL();
                sp->kind = v.kind;  // the first read; the second is the top
                sp->bits = v.bits;
                sp += 2;
                tk = kindOf(v);
                tb = v.bits;
                v.kind = LENT;
                v.bits = 0;
                SKIP(2);
            }
            SPILL();
            if (lendTwice(ip, sp, SLOT(*ip))) {
                sp += 2;
                FILL();
                SKIP(2);
            }
        }
        goto op_pushvar;

    // «v a b set var v»: when b is a position inside the list (or a string
    // and a a character code) in v, a replaces that element in place; the
    // stack is as it would be after the six items. Anything else runs them
    // one by one.
    op_var_update: {
        Value& target = SLOT(*ip);
        const Item& ia = ip[1];
        const Item& ib = ip[2];
        const Value& a = ia.kind == VARIABLE ? SLOT(ia) : ia.payload;
        const Value& b = ib.kind == VARIABLE ? SLOT(ib) : ib.payload;
        if (b.isInt() && setInPlace(target, b.i, a)) SKIP(6);
        goto op_takevar;
    }

    op_user: {
        if constexpr (Watched) loopWatch.call(ip->number);
        // The common case inline: a defined word, and room for a frame
        // (the frame stack never grows beyond the depth limit).
        const UserWord* w = ip->word;
        if (w->bodyItems && !callStack.full()) {  // a body, and a ready one
            *callStack.top++ = CallFrame{list, count, int32_t(ip - list) + 1};
            list = w->bodyItems;
            count = w->bodyCount;
            ip = list;
            SAFE_POINT();
            DISPATCH();
        }
        HAND_OVER();
        enterUserWord(ip->number);
        TAKE_BACK_AND_GO_ON();
    }

    op_call:
        if constexpr (Watched) {
            if (ip->handler == myexec && tk == INT) loopWatch.call(int32_t(tb));
            else if (ip->handler == ended) loopWatch.ending();
        }
        HAND_OVER();
        ip->handler();
        TAKE_BACK_AND_GO_ON();

    op_bad:
        HAND_OVER();
        if constexpr (Watched) loopWatch.ending();
        notRecognizedItem(*ip);

        ARITHMETIC(OP_ADD, op_add)
        ARITHMETIC(OP_SUB, op_sub)
        ARITHMETIC(OP_MUL, op_mul)
        NUMBER_LITERAL(OP_ADD, op_num_lit_add)
        NUMBER_LITERAL(OP_SUB, op_num_lit_sub)
        NUMBER_LITERAL(OP_MUL, op_num_lit_mul)
    op_div:
        if (quotient(kindOf(sp[-2]), sp[-2].bits, tk, tb, tk, tb)) {
            --sp;  // a was a number
            NEXT();
        }
        goto op_call;
    op_num_lit_div:
        if (quotient(tk, tb, kindOf(ip->payload), ip->payload.bits, tk, tb)) SKIP(2);
        goto op_pushnum;
        COMPARISON(OP_LT, op_lt)
        COMPARISON(OP_GT, op_gt)
        COMPARISON(OP_LE, op_le)
        COMPARISON(OP_GE, op_ge)
        COMPARISON(OP_EQ, op_eq)
        COMPARISON(OP_NE, op_ne)

    op_mod:
        if ((kindOf(sp[-2]) | tk) == INT && uint32_t(tb) != 0) {
            tb = uint32_t(flooredMod(sp[-2].i, int32_t(tb)));
            --sp;
            NEXT();
        }
        goto op_call;

    // Two integers; a sequence, or anything else, is for the handler.
    op_max:
        if ((kindOf(sp[-2]) | tk) == INT) {
            if (sp[-2].i > int32_t(tb)) tb = uint32_t(sp[-2].i);
            --sp;
            NEXT();
        }
        goto op_call;

    op_min:
        if ((kindOf(sp[-2]) | tk) == INT) {
            if (sp[-2].i < int32_t(tb)) tb = uint32_t(sp[-2].i);
            --sp;
            NEXT();
        }
        goto op_call;

    // Two numbers: each is true unless it is the integer 0.
    op_and:
    op_or:
        if ((kindOf(sp[-2]) | tk) <= FLOAT) {
            bool a = trueBits(kindOf(sp[-2]), sp[-2].bits), b = trueBits(tk, tb);
            tb = ip->op == OP_AND ? a && b : a || b;
            tk = INT;
            --sp;
            NEXT();
        }
        goto op_call;

    op_not:
        if (tk <= FLOAT) {
            tb = tk == INT && uint32_t(tb) == 0;
            tk = INT;
            NEXT();
        }
        goto op_call;

    op_dup:
        if (tk != GUARD && sp != limit) {
            PUSH_TOP();
            retainBits(tk, tb);
            NEXT();
        }
        goto op_call;

    op_over:
        if (kindOf(sp[-2]) != GUARD && sp != limit) {
            PUSH_TOP();
            tk = kindOf(sp[-3]);
            tb = sp[-3].bits;
            retainBits(tk, tb);
            NEXT();
        }
        goto op_call;

    op_drop:
        if (tk != GUARD) {
            releaseBits(tk, tb);
            POP_TOP();
            NEXT();
        }
        goto op_call;

    op_swap:
        if (kindOf(sp[-2]) != GUARD) {
            uint32_t k = kindOf(sp[-2]);
            uint64_t b = sp[-2].bits;
            sp[-2].kind = Kind(tk);
            sp[-2].bits = tb;
            tk = k;
            tb = b;
            NEXT();
        }
        goto op_call;

    op_nip:
        if (kindOf(sp[-2]) != GUARD) {
            sp[-2].~Value();
            --sp;  // the top stays
            NEXT();
        }
        goto op_call;

    op_get:
        // s p -- s x for a list or string and a position inside it.
        if (tk == INT && listElement(sp[-2], int32_t(tb), tk, tb)) NEXT();
        if (tk == INT && sp[-2].isSeq()) {
            int64_t k = wordPosition(sp[-2], int32_t(tb));
            if (k >= 0) {
                {  // x ends before the jump (clang refuses to jump out of its scope)
                    Value x = sp[-2].seqAt(size_t(k));
                    tk = kindOf(x);
                    tb = x.bits;
                    x.kind = Kind::Int;  // the top holds it now
                }
                NEXT();
            }
        }
        goto op_call;

    op_get_nip:
        // s p -- x for a list and a position 1 to its length: the element
        // is held on its own before s goes. Anything else is for "get" and
        // "nip" one by one.
        if (tk == INT && listElement(sp[-2], int32_t(tb), tk, tb)) {
            sp[-2].~Value();
            --sp;
            SKIP(2);
        }
        goto op_get;

    // A list on top, the position in a variable: the element, taken
    // before the list is let go.
    op_var_get_nip: {
        const Value& p = SLOT(*ip);
        uint32_t ek;
        uint64_t eb;
        if (kindOf(p) == INT && tk == uint32_t(Kind::List) &&
            listElement(*reinterpret_cast<const ListObj*>(tb), p.i, ek, eb)) {
            releaseBits(tk, tb);
            tk = ek;
            tb = eb;
            SKIP(3);
        }
        goto op_pushvar;
    }

    // The element at position p (1 to the length) of the list in variable s
    // pushed, the items that named them skipped; anything else (a string, a
    // position from the end) runs them one by one.
#define PUSH_ELEMENT_OF_VARIABLE(s, p, skip)             \
    if (sp != limit) {                                   \
        uint32_t ek;                                     \
        uint64_t eb;                                     \
        if (listElement(s, p, ek, eb)) {                 \
            PUSH_TOP();                                  \
            tk = ek;                                     \
            tb = eb;                                     \
            SKIP(skip);                                  \
        }                                                \
    }                                                    \
    goto op_pushvar;

    op_var_var_get_nip: {
        const Value& s = SLOT(*ip);
        const Value& p = SLOT(ip[1]);
        if (kindOf(p) != INT) goto op_pushvar;
        PUSH_ELEMENT_OF_VARIABLE(s, p.i, 4)
    }

    // The position is «i 1 +» or «i 1 -» (an integer result only).
    op_var_offset_get_nip: {
        const Value& s = SLOT(*ip);
        int32_t p;
        if (!offsetPosition(SLOT(ip[1]), ip[2], p)) goto op_pushvar;
        PUSH_ELEMENT_OF_VARIABLE(s, p, 6)
    }
    // «s head nip», s a variable: its first element.
    op_var_head_nip: {
        const Value& s = SLOT(*ip);
        PUSH_ELEMENT_OF_VARIABLE(s, 1, 3)
    }
#undef PUSH_ELEMENT_OF_VARIABLE

    // A position «i L +» or «i L -» and the item that takes it (three items
    // on): OFFSET_POSITION(p) declares p, the position, when i holds an
    // integer and the sum is one; else, and whenever the fast path does not
    // apply, the read, the sum and the item that takes the position run one
    // by one.
#define OFFSET_POSITION(p) \
    int32_t p;             \
    if (!offsetPosition(SLOT(*ip), ip[1], p)) goto var_lit_position;
    var_lit_position:
        goto op_pushvar;

    // s -- x: element p of the list s, as op_var_get_nip.
    op_offset_get_nip: {
        OFFSET_POSITION(p)
        uint32_t ek;
        uint64_t eb;
        if (tk == uint32_t(Kind::List) && listElement(*reinterpret_cast<const ListObj*>(tb), p, ek, eb)) {
            releaseBits(tk, tb);
            tk = ek;
            tb = eb;
            SKIP(5);
        }
        goto var_lit_position;
    }

    // s -- s x: the usual take of an update, as op_take_get.
    op_offset_take_get: {
        OFFSET_POSITION(p)
        uint32_t ek;
        uint64_t eb;
        if (tk == uint32_t(Kind::List) && ip[3].unjournaled && sp != limit &&
            takeQuickly(reinterpret_cast<ListObj*>(tb), size_t(uint32_t(p) - 1), ek, eb)) {
            PUSH_TOP();
            tk = ek;
            tb = eb;
            SKIP(4);
        }
        goto var_lit_position;
    }

    // s x -- s': "set" in place, as op_set.
    op_offset_set: {
        OFFSET_POSITION(p)
        SPILL();
        if (setInPlace(sp[-2], p, std::move(sp[-1]))) {
            sp[-1].~Value();
            POP_TOP();
            SKIP(4);
        }
        goto var_lit_position;
    }

    // s x -- s': the usual refill, as op_refill_set.
    op_offset_refill_set: {
        OFFSET_POSITION(p)
        SPILL();
        if (refillQuickly(sp[-2], sp[-1], p)) {
            POP_TOP();  // x went into the hole
            SKIP(4);
        }
        goto var_lit_position;
    }
#undef OFFSET_POSITION

    op_set:
        // s x p -- s' (with fewer than three values, s is a guard and no sequence)
        if (tk == INT && setInPlace(sp[-3], int32_t(tb), std::move(sp[-2]))) {
            sp[-2].~Value();
            sp -= 2;
            FILL();
            NEXT();
        }
        goto op_call;

    op_chain:
        // a b -- c when c is a appended with b and keeps a's kind. An
        // integer onto a packed list, or a character code onto a string,
        // only the stack holds first: lists and text built an element at a
        // time.
        if (tk == INT) {
            if (kindOf(sp[-2]) == uint32_t(Kind::List)) {
                ListObj* l = sp[-2].l;
                if (l->isPacked && l->refs == 1 && l->front == 0) {
                    l->packed.push_back(int32_t(tb));
                    POP_TOP();
                    NEXT();
                }
            } else if (kindOf(sp[-2]) == uint32_t(Kind::Str) && uint32_t(tb) <= 255 && sp[-2].s->refs == 1) {
                sp[-2].s->bytes.push_back(char(tb));
                POP_TOP();
                NEXT();
            }
        }
        if (kindOf(sp[-2]) != GUARD) {
            SPILL();
            if (chainInPlace(sp)) {
                (--sp)->~Value();
                FILL();
                NEXT();
            }
        }
        goto op_call;

    // «k swap set» on s p: element p of the list (or string, for a
    // character code) s becomes k, as the three items would leave it.
    op_lit_swap_set:
        if (tk == INT && setInPlace(sp[-2], int32_t(tb), ip->payload)) {
            POP_TOP();  // p is an integer
            SKIP(3);
        }
        goto op_push;

    // Blocks with frames on ifstack.
    op_if:
        if (ip->linked && tk != GUARD) {
            flag = trueBits(tk, tb);
            releaseBits(tk, tb);
            POP_TOP();
            goto if_on_flag;
        }
        goto op_call;

    // «k < if» and the like: the comparison's flag goes straight to the "if"
    // two items on, which then acts exactly as it would on the flag.
    op_lit_cmp_if:
        if (tk == INT) {
            flag = rangeHolds(*ip, int32_t(tb));
            POP_TOP();  // an integer: nothing to release
            ip += 2;
            goto if_on_flag;
        }
        goto op_push;

    op_dup_lit_cmp_if:
        if (tk == INT) {
            flag = rangeHolds(ip[1], int32_t(tb));
            ip += 3;
            goto if_on_flag;
        }
        goto op_dup;

    // The "if" at ip, on a flag already taken from the stack.
    if_on_flag: {
        int32_t pc = int32_t(ip - list) + 1;
        ifstack.push_back(BlockFrame{pc, ip->elseOffset, ip->endOffset});
        if (!flag) JUMP_TO(pc + (ip->elseOffset != 0 ? ip->elseOffset : ip->endOffset - 1));
        NEXT();
    }

    op_else:
        if (!ifstack.empty()) {
            const BlockFrame& f = ifstack.back();
            JUMP_TO(f.opener + f.endOffset - 1);
        }
        goto op_call;

    op_endif:
        if (!ifstack.empty()) {
            ifstack.pop_back();
            NEXT();
        }
        goto op_call;

    op_endwhile:
        if (tk != GUARD && !ifstack.empty()) {
            flag = trueBits(tk, tb);
            releaseBits(tk, tb);
            POP_TOP();
            if (flag) JUMP_BACK(ifstack.back().opener);
            ifstack.pop_back();
            NEXT();
        }
        goto op_call;

    // «k < endwhile» and the like: the flag goes straight to the "endwhile".
    op_lit_cmp_endwhile:
        if (tk == INT && !ifstack.empty()) {
            flag = rangeHolds(*ip, int32_t(tb));
            POP_TOP();  // an integer: nothing to release
            if (flag) JUMP_BACK(ifstack.back().opener);
            ifstack.pop_back();
            SKIP(3);
        }
        goto op_push;

    // Static blocks (see static_blocks.cpp): no frames, jumps by jump.
    // Only an empty stack leaves them to their handlers, which fail.
    op_if_static:
        if (tk != GUARD) {
            flag = trueBits(tk, tb);
            releaseBits(tk, tb);
            POP_TOP();
            if (!flag) SKIP(ip->jump);
            NEXT();
        }
        goto op_call;

    op_lit_cmp_if_static:
        if (tk == INT) {
            flag = rangeHolds(*ip, int32_t(tb));
            POP_TOP();
            if (!flag) SKIP(ip->jump);
            SKIP(3);
        }
        goto op_push;

    op_dup_lit_cmp_if_static:
        if (tk == INT) {
            if (!rangeHolds(ip[1], int32_t(tb))) SKIP(ip->jump);
            SKIP(4);
        }
        goto op_dup;

    // The same on a variable that holds an integer; the literal's item
    // after it holds the comparison and the jump.
    op_var_lit_cmp_if_static: {
        const Value& v = SLOT(*ip);
        if (kindOf(v) == INT) {
            if (!rangeHolds(ip[1], v.i)) SKIP(1 + ip[1].jump);
            SKIP(4);
        }
        goto op_pushvar;
    }

    op_var_lit_cmp_endwhile_static: {
        const Value& v = SLOT(*ip);
        if (kindOf(v) == INT) {
            if (rangeHolds(ip[1], v.i)) {
                ip += 1 + ip[1].jump;
                SAFE_POINT();
                DISPATCH();
            }
            SKIP(4);
        }
        goto op_pushvar;
    }

    op_else_static:
        SKIP(ip->jump);

    op_nop:
        NEXT();

    op_while_static:
        if (tk != GUARD) {
            flag = trueBits(tk, tb);
            releaseBits(tk, tb);
            POP_TOP();
            if (!flag) SKIP(ip->jump);
            NEXT();
        }
        goto op_call;

    op_endwhile_static:
        if (tk != GUARD) {
            flag = trueBits(tk, tb);
            releaseBits(tk, tb);
            POP_TOP();
            if (flag) {
                ip += ip->jump;
                SAFE_POINT();
                DISPATCH();
            }
            NEXT();
        }
        goto op_call;

    op_lit_cmp_endwhile_static:
        if (tk == INT) {
            flag = rangeHolds(*ip, int32_t(tb));
            POP_TOP();
            if (flag) {
                ip += ip->jump;
                SAFE_POINT();
                DISPATCH();
            }
            SKIP(3);
        }
        goto op_push;

    // "endfor" of a loop over integers in the list that holds its "for",
    // whose body begins at back. A body that starts with «var j» takes the
    // next count straight into j instead of through the stack; one that
    // starts with "drop" or "+" has that item done here (see NEXT_*).
    op_endfor:
        if (!rstack.empty()) {
            loop = &rstack.back();
            if (loop->list == list) {
                back = list + loop->position;
                goto endfor_step;
            }
        }
        goto op_call;

    // The short paths of a structured "endfor" of a loop up over integers
    // whose body begins as mode says: the next count, or the end of the
    // loop; then, with the count put where it goes, back into the body
    // past its first skip items.
#define UP_LOOP_NEXT(mode, next)                                      \
    loop = &rstack.back();                                            \
    if (loop->stepping != (STEP_UP | (mode))) goto endfor_general;   \
    int32_t next = loop->counter.i + loop->step.i;                    \
    if (next > loop->limit.i) {                                       \
        rstack.pop_back();                                            \
        NEXT();                                                       \
    }
#define UP_LOOP_AGAIN(next, skip)            \
    loop->counter.bits = uint32_t(next);     \
    ip += ip->jump + (skip);                 \
    SAFE_POINT();                            \
    DISPATCH();

    // The body begins with "+" (the common sum): the count is added to the
    // top as "+" would; every other case takes the general way.
    op_endfor_added_static: {
        UP_LOOP_NEXT(NEXT_ADDED, next)
        if (tk == INT) [[likely]] {  // (GCC may lay the integer sum out of line otherwise)
            int64_t r = int64_t(int32_t(tb)) + next;
            if (r < MIN_INT || r > MAX_INT) goto endfor_general;
            tb = uint32_t(int32_t(r));
        } else if (tk == FLOAT && ip->jump == -1) {
            // The body is this "+" alone: the passes run right here, the
            // sum and the count in registers, until the loop ends, the sum
            // becomes an integer again or a signal waits; each pass is the
            // one the item would make.
            double sum = doubleOf(FLOAT, tb) + next;
            const int32_t step = loop->step.i, last = loop->limit.i;
            while (!fitsInt(sum) && next <= last - step &&
                   !platform::safePointRequested.load(std::memory_order_relaxed)) {
                next += step;
                sum += next;
            }
            setNumber(sum, tk, tb);
        } else if (tk == FLOAT) {
            setNumber(doubleOf(FLOAT, tb) + next, tk, tb);
        } else {
            goto endfor_general;
        }
        UP_LOOP_AGAIN(next, 1)
    }

    // The body begins with «var j»: the count goes straight into j.
    op_endfor_slot_static: {
        UP_LOOP_NEXT(NEXT_INTO_SLOT, next)
        Value& slot = vars[loop->counterSlot - 1];
        if (!slot.isNumber()) goto endfor_general;
        slot.setInt(next);
        UP_LOOP_AGAIN(next, 2)
    }

    // The body begins with "drop" (a loop that only repeats): no count.
    op_endfor_dropped_static: {
        UP_LOOP_NEXT(NEXT_DROPPED, next)
        UP_LOOP_AGAIN(next, 1)
    }

    // The body begins with anything else: the count is pushed.
    op_endfor_static: {
        UP_LOOP_NEXT(NEXT_PUSHED, next)
        if (sp == limit) goto endfor_general;
        PUSH_TOP();
        tk = INT;
        tb = uint32_t(next);
        UP_LOOP_AGAIN(next, 0)
    }
#undef UP_LOOP_AGAIN
#undef UP_LOOP_NEXT

    // Every other case of a structured "endfor" (see static_blocks.cpp):
    // the frame on top of rstack is its own loop's, and jump leads back
    // into the body.
    endfor_general:
        loop = &rstack.back();
        back = ip + ip->jump;
    endfor_step: {
        uint32_t stepping = loop->stepping;
        if (stepping == 0) goto op_call;
        int32_t next = loop->counter.i + loop->step.i;
        if (!(stepping & STEP_UP ? next <= loop->limit.i : loop->limit.i <= next)) {
            rstack.pop_back();
            NEXT();
        }
        uint32_t into = stepping & ~uint32_t(STEP_UP | STEP_DOWN);
        if (into == NEXT_PUSHED) {
        pushed:
            if (sp == limit) goto op_call;
            loop->counter.bits = uint32_t(next);
            PUSH_TOP();
            tk = INT;
            tb = uint32_t(next);
            ip = back;
        } else if (into == NEXT_ADDED) {
            // «+» as the first item: the count and the top, as "+" leaves
            // them (the sum is the same either way round); anything but a
            // number on top is for "+" itself.
            if (!arithmetic<OP_ADD>(Value::integer(next), tk, tb)) goto pushed;
            loop->counter.bits = uint32_t(next);
            ip = back + 1;
        } else if (into == NEXT_DROPPED) {
            loop->counter.bits = uint32_t(next);
            ip = back + 1;
        } else {
            loop->counter.bits = uint32_t(next);
            Value& slot = vars[loop->counterSlot - 1];
            if (slot.isNumber()) slot.setInt(next);
            else slot = Value::integer(next);
            ip = back + 2;
        }
        SAFE_POINT();
        DISPATCH();
    }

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
        DUP_LITERAL(OP_LIT_ADD, op_dup_lit_add)
        DUP_LITERAL(OP_LIT_SUB, op_dup_lit_sub)
        DUP_LITERAL(OP_LIT_MUL, op_dup_lit_mul)
        DUP_LITERAL(OP_LIT_LT, op_dup_lit_lt)
        DUP_LITERAL(OP_LIT_GT, op_dup_lit_gt)
        DUP_LITERAL(OP_LIT_LE, op_dup_lit_le)
        DUP_LITERAL(OP_LIT_GE, op_dup_lit_ge)
        DUP_LITERAL(OP_LIT_EQ, op_dup_lit_eq)
        DUP_LITERAL(OP_LIT_NE, op_dup_lit_ne)
        DUP_LITERAL(OP_LIT_MOD, op_dup_lit_mod)
        VARIABLE_LITERAL(OP_LIT_ADD, op_var_lit_add)
        VARIABLE_LITERAL(OP_LIT_SUB, op_var_lit_sub)
        VARIABLE_LITERAL(OP_LIT_MUL, op_var_lit_mul)
        VARIABLE_LITERAL(OP_LIT_LT, op_var_lit_lt)
        VARIABLE_LITERAL(OP_LIT_GT, op_var_lit_gt)
        VARIABLE_LITERAL(OP_LIT_LE, op_var_lit_le)
        VARIABLE_LITERAL(OP_LIT_GE, op_var_lit_ge)
        VARIABLE_LITERAL(OP_LIT_EQ, op_var_lit_eq)
        VARIABLE_LITERAL(OP_LIT_NE, op_var_lit_ne)
        VARIABLE_LITERAL(OP_LIT_MOD, op_var_lit_mod)
        VARIABLE_LITERAL_STORE(OP_LIT_ADD, op_var_lit_add_store)
        VARIABLE_LITERAL_STORE(OP_LIT_SUB, op_var_lit_sub_store)
        VARIABLE_OPERAND(OP_ADD, op_var_add)
        VARIABLE_OPERAND(OP_SUB, op_var_sub)
        VARIABLE_OPERAND(OP_MUL, op_var_mul)
        VARIABLE_OPERAND(OP_LT, op_var_lt)
        VARIABLE_OPERAND(OP_GT, op_var_gt)
        VARIABLE_OPERAND(OP_LE, op_var_le)
        VARIABLE_OPERAND(OP_GE, op_var_ge)
        VARIABLE_OPERAND(OP_EQ, op_var_eq)
        VARIABLE_OPERAND(OP_NE, op_var_ne)
        TWO_VARIABLES(OP_ADD, op_var_var_add)
        TWO_VARIABLES(OP_SUB, op_var_var_sub)
        TWO_VARIABLES(OP_MUL, op_var_var_mul)
        TWO_VARIABLES_COMPARED(OP_LT, op_var_var_lt)
        TWO_VARIABLES_COMPARED(OP_GT, op_var_var_gt)
        TWO_VARIABLES_COMPARED(OP_LE, op_var_var_le)
        TWO_VARIABLES_COMPARED(OP_GE, op_var_var_ge)
        TWO_VARIABLES_COMPARED(OP_EQ, op_var_var_eq)
        TWO_VARIABLES_COMPARED(OP_NE, op_var_var_ne)

    // s x -- s', the position in a variable.
    op_var_set: {
        const Value& p = SLOT(*ip);
        if (kindOf(p) == INT) {
            SPILL();
            if (setInPlace(sp[-2], p.i, std::move(sp[-1]))) {
                sp[-1].~Value();
                POP_TOP();
                SKIP(2);
            }
        }
        goto op_pushvar;
    }

    // s i n -- s t, and «slice nip»: s i n -- t.
    op_slice:
        if (tk == INT && kindOf(sp[-2]) == INT) {
            SPILL();
            if (sliceQuickly(sp, false)) {
                --sp;  // n was an integer
                FILL();
                NEXT();
            }
        }
        goto op_call;
    op_slice_nip:
        if (tk == INT && kindOf(sp[-2]) == INT) {
            SPILL();
            if (sliceQuickly(sp, true)) {
                sp -= 2;  // i and n were integers
                FILL();
                SKIP(2);
            }
        }
        goto op_slice;

    // «k tolist» with k from 1 to 4 and as many values on the stack.
    op_lit_tolist: {
        const int32_t k = ip->payload.i;
        if (k <= 4 && sp - stack.base >= k) {
            SPILL();
            listOfTop(sp, k, tk, tb);
            sp -= k - 1;  // the values moved out are integers 0: nothing to release
            SKIP(2);
        }
        goto op_pushnum;
    }

    // s -- s n and «len nip»: s -- n, for a sequence.
    op_len:
        if (isSeqKind(tk) && sp != limit) {
            size_t n = seqLengthOf(tk, tb);
            if (n <= size_t(MAX_INT)) {
                PUSH_TOP();
                tk = INT;
                tb = uint32_t(n);
                NEXT();
            }
        }
        goto op_call;
    op_len_nip:
        if (isSeqKind(tk)) {
            size_t n = seqLengthOf(tk, tb);
            if (n <= size_t(MAX_INT)) {
                releaseBits(tk, tb);
                tk = INT;
                tb = uint32_t(n);
                SKIP(2);
            }
        }
        goto op_len;

    // a s i n -- a' for packed lists a, only the stack holding it, and s
    // (another), and bounds inside s: the piece goes straight onto a.
    op_slice_nip_chain:
        if (tk == INT && kindOf(sp[-2]) == INT && kindOf(sp[-3]) == uint32_t(Kind::List) &&
            kindOf(sp[-4]) == uint32_t(Kind::List)) {
            SPILL();
            if (appendPiece(sp)) {
                releaseBits(kindOf(sp[-3]), sp[-3].bits);
                sp -= 3;
                FILL();
                SKIP(3);
            }
        }
        goto op_slice_nip;

    // A variable's list or string: its length.
    op_var_len_nip: {
        const Value& s = SLOT(*ip);
        if (isSeqKind(kindOf(s)) && sp != limit) {
            size_t n = seqLengthOf(kindOf(s), s.bits);
            if (n <= size_t(MAX_INT)) {
                PUSH_TOP();
                tk = INT;
                tb = uint32_t(n);
                SKIP(3);
            }
        }
        goto op_pushvar;
    }

    op_reverse:
        if (reverseInPlace(tk, tb)) NEXT();
        goto op_call;

    // s -- s x and «head nip»: s -- x, for a list with a first element.
    op_head:
        if (tk == uint32_t(Kind::List) && sp != limit) {
            uint32_t ek;
            uint64_t eb;
            if (listElement(*reinterpret_cast<const ListObj*>(tb), 1, ek, eb)) {
                PUSH_TOP();
                tk = ek;
                tb = eb;
                NEXT();
            }
        }
        goto op_call;
    op_head_nip:
        if (tk == uint32_t(Kind::List)) {
            uint32_t ek;
            uint64_t eb;
            if (listElement(*reinterpret_cast<const ListObj*>(tb), 1, ek, eb)) {
                releaseBits(tk, tb);
                tk = ek;
                tb = eb;
                SKIP(2);
            }
        }
        goto op_head;

    // The back edge of a loop the native tier runs: its code goes on from
    // here and hands back the item to go on at; the item's own operation
    // runs when that is the item itself.
    op_native: {
        Op original;
        if constexpr (Watched) {
            original = native::originalOp(ip);  // the watched loop runs no native code
            if (loopWatch.dispatched) ++loopWatch.dispatched[original];
        } else {
            SPILL();
            // The tier moves a copy: were the address of sp itself taken,
            // the compiler would keep sp in memory across every call the
            // loop makes (user-word calls 13% slower).
            Value* top = sp;
            const Item* next = native::run(ip, top, vars, original);
            sp = top;
            FILL();
            if (next != ip) {
                ip = next;
                DISPATCH();
            }
        }
        goto* labels[original];
    }

    // A signal's request at a jump back or the start of a body, ip at the
    // next item.
    safe_point:
        HAND_OVER();
        pitem = int32_t(ip - list);  // the loop goes on after pitem
        platform::atSafePoint();
        TAKE_BACK_AND_GO_ON();
    } catch (...) {
        if (!handedOver) HAND_OVER();
        throw;
    }
#undef COMPARISON
#undef ARITHMETIC
#undef VARIABLE_OPERAND
#undef TWO_VARIABLES
#undef TWO_VARIABLES_COMPARED
#undef VARIABLE_LITERAL
#undef DUP_LITERAL
#undef LITERAL
#undef SAFE_POINT
#undef JUMP_BACK
#undef JUMP_TO
#undef SKIP
#undef NEXT
#undef DISPATCH
#undef WATCH
#undef BUDGET
#undef GROW
#undef TAKE_BACK_AND_GO_ON
#undef HAND_OVER
#undef POP_TOP
#undef PUSH_TOP
#undef FILL
#undef SLOT
#undef SPILL
}

void process() { runItems<false>(); }

const void* operationCode(Op op) {
    static void* const* labels = [] {
        void* const* t = nullptr;
        runItems<false>(&t);
        return t;
    }();
    return labels[op];
}

void processWatched() { runItems<true>(); }

}  // namespace zarvex
