// The compiler of the native tier, for x86-64 with the Xbyak assembler.
//
// One form for every number. A number's kind follows from its value: an
// integer is a double that is whole and inside the 31-bit range, and a
// float never is (results are normalized). So the code holds every number
// as a double and decides the kind only where a word looks at it ("mod",
// "max", a division by zero) and where a value goes back to memory. The
// double operations give the integer results exactly: the sum of two
// 31-bit integers is exact in a double, and their product is rounded once,
// as the conversion of the exact 64-bit product to a double rounds it. The
// one difference, a zero that may carry a sign, is visible only to "/",
// which takes its divisor's zero as the integer 0.
//
// Registers: r15 the Context, r12 the data stack's top, r13 the variable
// table, r14 the loop's frame; xmm8..xmm15 hold variables for the whole
// loop (written back wherever the code leaves), xmm2..xmm7 the top values
// of the stack above r12 (a cache the compiler tracks), xmm0 and xmm1 are
// scratch. At every jump target the cache is empty; where the code leaves,
// the cache goes to memory and the variables back to their slots.
#include "native/compile.hpp"

#include "core/operation_table.hpp"
#include "native/lists.hpp"
#include "native/native.hpp"
#include "words/arithmetic.hpp"
#include "words/lists_strings.hpp"
#include "words/numeric.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#if defined(ZARVEX_HAVE_XBYAK) && defined(__x86_64__)
#include <xbyak/xbyak.h>
#include <xbyak/xbyak_util.h>

#include "platform/platform.hpp"
#endif

namespace zarvex::native {

#if defined(ZARVEX_HAVE_XBYAK) && defined(__x86_64__)

namespace {

bool refused = false;
size_t mappedBytes = 0;

// What an item does, seen on its own: the operation it has without the
// items around it. A fused operation's pattern in the operation table
// names that as its first token («push:int add» for OP_LIT_ADD), so every
// fused form, present or to come, compiles as the items it stands for;
// «var x» (the word and the name) is the store, and the update «v a b set
// var v» made in place begins with a moving read of v.
enum class Does {
    Other, Number, Read, Store, Add, Sub, Mul, Div, Mod, Lt, Gt, Le, Ge, Eq, Ne,
    Dup, Drop, Swap, Over, Nip, Not, And, Or, Max, Min, If, Else, Endif, While, Endwhile, Endfor,
    Get, Set, Len, Sqrt, Neg, Abs, Int, Call,
};

// The predefined words run by their handlers that have a native form.
Does whatWordDoes(const Item& it) {
    if (it.kind != WORD) return Does::Other;
    if (it.handler == &mysqrt) return Does::Sqrt;
    if (it.handler == &negate) return Does::Neg;
    if (it.handler == &absolute) return Does::Abs;
    if (it.handler == &myint) return Does::Int;
    if (it.handler == &len) return Does::Len;
    return Does::Other;
}

Op ownOp(const Item& it) { return it.op == OP_NATIVE ? originalOp(&it) : it.op; }

Does whatItemDoes(const Item& it) {
    Op op = ownOp(it);
    if (op == OP_SETVAR) return Does::Store;
    if (op == OP_VAR_UPDATE) return it.kind == VARIABLE ? Does::Read : Does::Other;
    if (isFused(op)) op = patternOp(op, 0);
    switch (op) {
        case OP_PUSH: return it.kind == NUMBER && it.payload.isNumber() ? Does::Number : Does::Other;
        case OP_PUSHVAR: case OP_TAKEVAR: return it.kind == VARIABLE ? Does::Read : Does::Other;
        case OP_ADD: return Does::Add;
        case OP_SUB: return Does::Sub;
        case OP_MUL: return Does::Mul;
        case OP_DIV: return Does::Div;
        case OP_MOD: return Does::Mod;
        case OP_LT: return Does::Lt;
        case OP_GT: return Does::Gt;
        case OP_LE: return Does::Le;
        case OP_GE: return Does::Ge;
        case OP_EQ: return Does::Eq;
        case OP_NE: return Does::Ne;
        case OP_DUP: return Does::Dup;
        case OP_DROP: return Does::Drop;
        case OP_SWAP: return Does::Swap;
        case OP_OVER: return Does::Over;
        case OP_NIP: return Does::Nip;
        case OP_NOT: return Does::Not;
        case OP_AND: return Does::And;
        case OP_OR: return Does::Or;
        case OP_MAX: return Does::Max;
        case OP_MIN: return Does::Min;
        case OP_IF_STATIC: return Does::If;
        case OP_ELSE_STATIC: return Does::Else;
        case OP_NOP: return Does::Endif;
        case OP_WHILE_STATIC: return Does::While;
        case OP_ENDWHILE_STATIC: return Does::Endwhile;
        case OP_ENDFOR_STATIC: return Does::Endfor;
        case OP_GET: return Does::Get;
        case OP_SET: return Does::Set;
        case OP_LEN: return Does::Len;
        case OP_CALL: return whatWordDoes(it);
        case OP_USER: return it.kind == MYWORD && it.word ? Does::Call : Does::Other;
        default: return Does::Other;
    }
}

using namespace Xbyak;
using namespace Xbyak::util;

constexpr int VALUE = int(sizeof(Value));
constexpr int BITS = int(offsetof(Value, bits));
static_assert(offsetof(Value, kind) == 0 && sizeof(Value) == 16, "a kind byte, then the payload at 8");
static_assert(offsetof(CallFrame, count) == 8 && offsetof(CallFrame, pitem) == 12 && sizeof(CallFrame) == 16,
              "a call's frame: its list, then its length and the place after the call as one quadword");

// The registers: values on the stack above r12, then the variables.
constexpr int CACHE_GPR[] = {Operand::RSI, Operand::RDI, Operand::R8, Operand::R9};
constexpr int VAR_GPR[] = {Operand::RBX, Operand::RBP, Operand::R10, Operand::R11};
constexpr int CACHE_XMM[] = {2, 3, 4, 5, 6, 7};
constexpr int VAR_XMM[] = {8, 9, 10, 11, 12, 13, 14, 15};
static_assert(sizeof CACHE_GPR / sizeof CACHE_GPR[0] + sizeof CACHE_XMM / sizeof CACHE_XMM[0] == CACHE_VALUES,
              "the stack keeps room for every register of the cache");

// A value the code holds: an integer (the 31-bit value sign-extended in a
// general register), a number of either kind (a double in an xmm
// register), or the list a variable holds (in no register: the code reads
// it from the variable, which keeps it as long as the code runs, and counts
// no holder for it until it writes it to the stack).
struct Held {
    bool integer;
    int reg;            // CONSTANT: an integer literal not yet in a register; LIST: a variable's list
    int32_t value = 0;  // the literal's, or the variable's slot offset
    bool operator==(const Held& o) const {
        return integer == o.integer && reg == o.reg && ((reg != CONSTANT && reg != LIST) || value == o.value);
    }
    static constexpr int CONSTANT = -1;
    static constexpr int LIST = -2;
    bool constant() const { return reg == CONSTANT; }
    bool isList() const { return reg == LIST; }
    static Held listOf(int32_t varOffset) { return Held{true, LIST, varOffset}; }
};

// A variable of the loop: held as an integer or a number, in a register
// (reg) or in its slot (reg -1); or a list (never in a register), whose
// elements the code reads as integers unless some were floats when it
// was compiled (floats).
struct Var {
    bool integer;
    int reg;
    bool stored = false;
    bool list = false;
    bool floats = false;
    bool packed = false;  // the list's form, which the code takes for granted
    int frame = 0;        // where its elements' address and count are kept, from rsp
};

// A list the code took from its variable for an update, which the
// interpreter would have lent to the stack (see native/lists.hpp): from
// the moving read to the store into the variable.
struct Lend {
    int32_t offset;  // the variable's slot offset
    int32_t slot;    // and its slot (1-based)
    bool plain;      // the loan the interpreter makes, without journal or with
};

enum Condition { LESS, GREATER, LESS_EQUAL, GREATER_EQUAL, EQUAL, NOT_EQUAL };

class Compiler : public CodeGenerator {
public:
    // head: the values the body starts with in registers (the loop's own
    // back edge keeps them there when it leaves them the same).
    Compiler(const Region& r, const Assumptions& a, const std::vector<Held>& head, void* memory, size_t size)
        : CodeGenerator(size, memory), r_(r), a_(a), head_(head) {}

    bool build(const Value* vars, size_t varCount, std::vector<SlotUse>& slots);
    // What the back edge had in registers, as a head for the next try; false
    // when it did not match the head and there is none better.
    bool proposedHead(std::vector<Held>& head) const;
    bool headKept() const { return headKept_; }
    static std::vector<Held> defaultHead(const Region& r, const Assumptions& a) {
        if (r.word) return a.stackNumbers ? std::vector<Held>{} : std::vector<Held>{Held{true, Operand::RSI}};
        return r.counting ? std::vector<Held>{Held{true, CACHE_GPR[0]}} : std::vector<Held>{};
    }
    WordEntries entries() const { return WordEntries{topEntry_.getAddress(), memoryEntry_.getAddress()}; }
    std::vector<std::pair<const void*, CallFrame>> sites() const {
        std::vector<std::pair<const void*, CallFrame>> all;
        for (const auto& s : sites_) all.push_back({s->label.getAddress(), s->frame});
        return all;
    }

private:
    struct Exit {
        Label label;
        int32_t resume;
        std::vector<Held> cache;
        bool speculation;
        std::vector<Lend> lends;
        bool varsInSlots;  // the variables' registers hold nothing to write back
        int32_t flags;     // added to resume
    };

    const Region& r_;
    const Assumptions& a_;
    std::vector<Held> head_;
    std::vector<Held> back_;      // the registers at the back edge, the flag or count aside
    bool headKept_ = true;
    std::vector<Held> cache_;     // bottom first
    std::vector<Lend> lends_;     // the updates under way, in the order they began
    std::map<int32_t, Var> vars_;  // by slot byte offset
    std::vector<std::unique_ptr<Exit>> exits_;
    std::vector<Label> labels_;   // per item of the region, and one past its end
    std::vector<bool> target_;
    std::vector<Does> does_;
    Label epilogue_;
    Label leaving_;  // what every way out ends with
    Label topEntry_, memoryEntry_;  // a word's body, as its calls run it (see WordEntries)
    // The ways back from a word's body to its caller, each with the cache
    // at its jump; and after calls, the way to a result on the stack.
    struct Return {
        Label label;
        std::vector<Held> cache;
    };
    std::vector<std::unique_ptr<Return>> returns_;
    struct Reread {
        Label label, back;
        Label* out;     // the result on the stack is no integer
        Label* number;  // it came as a number in xmm2
    };
    std::vector<std::unique_ptr<Reread>> rereads_;
    // The lists of the loop's variables do not change their form, length
    // or place while the code runs (it only writes numbers into them): the
    // way in keeps the address of each one's first element and its count
    // in a frame of 16 bytes a list on the machine stack.
    int listFrame_ = 0;
    // Where each call returns to, and the frame it stands for.
    struct Site {
        Label label;
        CallFrame frame;
    };
    std::vector<std::unique_ptr<Site>> sites_;
    int32_t item_ = 0;  // the item being compiled
    // Set when a conversion found its value moved to memory by the
    // allocation it needed: the code is not used and the loop stays
    // interpreted.
    bool lost_ = false;
    // The doubles the code reads from memory, each with its place after the code.
    std::vector<std::pair<double, std::unique_ptr<Label>>> pool_;
    Address pooled(double d) {
        for (auto& [v, l] : pool_)
            if (std::memcmp(&v, &d, sizeof d) == 0) return qword[rip + *l];
        pool_.push_back({d, std::make_unique<Label>()});
        return qword[rip + *pool_.back().second];
    }
    void emitPool() {
        if (pool_.empty()) return;
        align(8);
        for (auto& [v, l] : pool_) {
            uint64_t bits;
            std::memcpy(&bits, &v, sizeof bits);
            L(*l);
            dq(bits);
        }
    }

    Does doesAt(int32_t k) const { return k <= r_.end ? does_[size_t(k - r_.first)] : Does::Other; }
    Label& itemLabel(int32_t k) { return labels_[size_t(k - r_.first)]; }
    bool isTarget(int32_t k) const { return k >= r_.first && k <= r_.end && target_[size_t(k - r_.first)]; }

    // A way out to the interpreter at item resume, with the cache as it is now.
    Label& leaveAt(int32_t resume, bool speculation = false, bool varsInSlots = false, int32_t flags = 0) {
        exits_.push_back(
            std::make_unique<Exit>(Exit{Label(), resume, cache_, speculation, lends_, varsInSlots, flags}));
        return exits_.back()->label;
    }
    // Whether item k is the back edge of the loop compiled (a word's body
    // has none: a loop that ends it is a loop inside).
    bool ownBackEdge(int32_t k) const { return !r_.word && k == r_.end; }
    // Whether a jump to item k ends a word's body: it returns from there
    // with the cache it has.
    bool returnsAt(int32_t k) const { return r_.word && k == r_.end + 1; }
    Label& returnWith() {
        returns_.push_back(std::make_unique<Return>(Return{Label(), cache_}));
        return returns_.back()->label;
    }
    // The label of a jump to item k, the cache as it is now; at item k
    // itself the cache is empty, unless the jump returns.
    const Label& jumpTo(int32_t k) { return returnsAt(k) ? returnWith() : itemLabel(k); }
    // An integer in a register or a literal (not a list a variable holds).
    static bool integerHeld(const Held& h) { return h.integer && !h.isList(); }
    Label& leave() { return leaveAt(item_); }
    // The item is the interpreter's: a way out before it (true: compiled).
    bool leaveHere() {
        jmp(leave(), T_NEAR);
        return true;
    }

    Held& fromTop(size_t k) { return cache_[cache_.size() - 1 - k]; }
    static Reg64 gpr(const Held& h) { return Reg64(h.reg); }
    static Reg32 gpr32(const Held& h) { return Reg32(h.reg); }
    static Xmm xmm(const Held& h) { return Xmm(h.reg); }

    bool inUse(bool integer, int reg) const {
        for (const Held& h : cache_)
            if (h.integer == integer && h.reg == reg) return true;
        return false;
    }
    // A cache register of the kind that holds nothing, if there is one.
    std::optional<Held> freeRegister(bool integer) const {
        if (integer) {
            for (int g : CACHE_GPR)
                if (!inUse(true, g)) return Held{true, g};
        } else {
            for (int x : CACHE_XMM)
                if (!inUse(false, x)) return Held{false, x};
        }
        return std::nullopt;
    }
    // A free cache register of the kind; the bottom of the cache goes to
    // memory while none is free.
    Held allocate(bool integer) {
        for (;;) {
            if (std::optional<Held> h = freeRegister(integer)) return *h;
            spillBottom(1);
        }
    }

    // The n values at the bottom of the cache to memory above r12 (the
    // stack keeps room for a full cache above r12).
    void spillBottom(size_t n) {
        if (n == 0) return;
        lea(rax, ptr[r12 + int(n) * VALUE]);
        cmp(rax, ptr[r15 + offsetof(Context, roomLimit)]);
        ja(leave(), T_NEAR);
        for (size_t k = 0; k < n; ++k) writeHeld(cache_[k], r12, int(k) * VALUE);
        add(r12, int(n) * VALUE);
        cache_.erase(cache_.begin(), cache_.begin() + long(n));
    }
    void flush() { spillBottom(cache_.size()); }

    void writeHeld(const Held& h, const Reg64& base, int disp) {
        if (h.isList()) {  // one holder more
            mov(rax, qword[r13 + h.value + BITS]);
            mov(byte[base + disp], uint8_t(Kind::List));
            mov(qword[base + disp + BITS], rax);
            add(qword[rax], 1);
            return;
        }
        if (h.constant()) {
            mov(eax, uint32_t(h.value));
            writeInteger(eax, base, disp);
        } else if (h.integer) writeInteger(gpr32(h), base, disp);
        else writeNumber(xmm(h), base, disp);
    }
    void writeInteger(const Reg32& r, const Reg64& base, int disp) {
        mov(byte[base + disp], uint8_t(Kind::Int));
        mov(eax, r);  // the payload as 8 bytes, its upper half 0
        mov(qword[base + disp + BITS], rax);
    }
    // A double to the Value at [base + disp], normalized.
    void writeNumber(const Xmm& x, const Reg64& base, int disp) {
        Label isFloat, done;
        integerOf(x, isFloat);
        writeInteger(eax, base, disp);
        jmp(done);
        L(isFloat);
        mov(byte[base + disp], uint8_t(Kind::Float));
        movsd(qword[base + disp + BITS], x);
        L(done);
    }

    // rax = the integer a double holds (sign-extended), or a jump to
    // notInteger.
    void integerOf(const Xmm& x, const Label& notInteger) {
        cvttsd2si(rax, x);
        lea(rcx, ptr[rax - MIN_INT]);
        cmp(rcx, MAX_INT - MIN_INT);
        ja(notInteger, T_NEAR);
        cvtsi2sd(xmm0, rax);
        ucomisd(xmm0, x);
        jne(notInteger, T_NEAR);
        jp(notInteger, T_NEAR);
    }

    // The Value at [base + disp] into a double when it is a number, else a jump.
    void readNumber(const Xmm& x, const Reg64& base, int disp, const Label& notNumber) {
        Label isFloat, done;
        movzx(eax, byte[base + disp]);
        cmp(eax, 1);
        ja(notNumber, T_NEAR);
        je(isFloat);
        cvtsi2sd(x, dword[base + disp + BITS]);
        jmp(done);
        L(isFloat);
        movsd(x, qword[base + disp + BITS]);
        L(done);
    }
    // The Value at [base + disp] into h, an integer register when it holds
    // an integer or an xmm register when it holds a number.
    void readHeld(const Held& h, const Reg64& base, int disp, const Label& notThat) {
        if (!h.integer) return readNumber(xmm(h), base, disp, notThat);
        cmp(byte[base + disp], uint8_t(Kind::Int));
        jne(notThat, T_NEAR);
        movsxd(gpr(h), dword[base + disp + BITS]);
    }

    // At least n values in the cache, read from memory below it: integers
    // as integers (a speculation, given up once it fails), unless the
    // compilation takes every value from the stack as a number.
    void need(size_t n) {
        while (cache_.size() < n) {
            Held h = allocate(!a_.stackNumbers);
            readHeld(h, r12, -VALUE, leaveAt(item_, !a_.stackNumbers));
            sub(r12, VALUE);
            cache_.insert(cache_.begin(), h);
        }
        reserve(2);
    }
    // Two free registers of each kind, so that what an operation converts
    // or allocates after it took a way out moves nothing to memory.
    void reserve(size_t n) {
        for (;;) {
            size_t gprs = 0, xmms = 0;
            for (int g : CACHE_GPR) gprs += !inUse(true, g);
            for (int x : CACHE_XMM) xmms += !inUse(false, x);
            if (gprs >= n && xmms >= n) return;
            spillBottom(1);
        }
    }
    void drop() { cache_.pop_back(); }
    void push(const Held& h) { cache_.push_back(h); }

    // x = the integer r as a double. The two-operand conversion keeps the
    // upper half of x, and so waits for the last write of x, often the end
    // of a long chain of arithmetic; the three-operand one takes it from
    // xmm1 (only ever written by short sequences) instead.
    void convertInteger(const Xmm& x, const Reg32& r) {
        static const bool threeOperands = Xbyak::util::Cpu().has(Xbyak::util::Cpu::tAVX);
        if (threeOperands && !r_.word) vcvtsi2sd(x, xmm1, r);
        else cvtsi2sd(x, r);
    }
    // The value k from the top as a double.
    Xmm asNumber(size_t k) {
        Held h = fromTop(k);
        if (!h.integer) return xmm(h);
        Held x = allocate(false);
        if (k >= cache_.size()) {  // allocate moved the value itself to memory
            lost_ = true;
            return xmm(x);
        }
        Held& e = fromTop(k);  // allocate may have moved the bottom to memory
        if (e.constant()) movsd(xmm(x), pooled(double(e.value)));
        else convertInteger(xmm(x), gpr32(e));
        e = x;
        return xmm(x);
    }
    // The value k from the top as an integer, leaving at out when it is none.
    Reg64 asInteger(size_t k, const Label& out) {
        Held h = fromTop(k);
        if (h.integer) return gpr(h);
        Held g = allocate(true);
        if (k >= cache_.size()) {  // allocate moved the value itself to memory
            lost_ = true;
            return gpr(g);
        }
        Held& e = fromTop(k);
        integerOf(xmm(e), out);
        mov(gpr(g), rax);
        e = g;
        return gpr(g);
    }

    // flag = 1 when h is true (anything but the integer 0), else 0; uses al.
    void truth(const Held& h, const Reg8& flag) {
        if (h.integer) {
            test(gpr32(h), gpr32(h));
            setne(flag);
            return;
        }
        xorpd(xmm1, xmm1);
        ucomisd(xmm(h), xmm1);
        setne(flag);
        setp(al);
        or_(flag, al);
    }

    // A literal on top into a register of its own.
    // The top as the source of a double operation: a literal from memory.
    // (Held by value: asNumber below may move what the cache holds.)
    const Operand& numberOperand() {
        if (fromTop(0).constant()) {
            pooledTop_ = pooled(double(fromTop(0).value));
            return pooledTop_;
        }
        pooledReg_ = asNumber(0);
        return pooledReg_;
    }
    Address pooledTop_ = qword[rip];
    Xmm pooledReg_ = xmm0;
    void materialize() {
        if (!fromTop(0).constant()) return;
        int32_t v = fromTop(0).value;
        Held g = allocate(true);
        mov(gpr(g), int64_t(v));
        fromTop(0) = g;
    }

    void numberConstant(const Xmm& x, double d) {
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        if (bits == 0) {
            xorpd(x, x);
        } else {
            mov(rax, bits);
            movq(x, rax);
        }
    }

    // A comparison's result, 0 or 1 in al, as the top for its two operands.
    void flagAsTop() {
        drop();
        drop();
        Held h = allocate(true);
        movzx(gpr32(h), al);
        push(h);
    }

    void countPass() { add(qword[r15 + offsetof(Context, passes)], 1); }

    // A back edge: a signal's request leaves there. The fuzzing build
    // bounds every run by the items the interpreter runs, so there its
    // code leaves at every back edge.
    void safePoint(const Label& out) {
#ifdef ZARVEX_FUZZ
        jmp(out, T_NEAR);
#else
        mov(rax, reinterpret_cast<uintptr_t>(&platform::safePointRequested));
        cmp(byte[rax], 0);
        jne(out, T_NEAR);
#endif
    }

    // A jump to item `to` when the top (taken off) is true (onTrue) or
    // false: only the integer 0 is false. The values below go to memory
    // first, unless the jump returns.
    void branchOnTop(bool onTrue, int32_t to, bool back = false) {
        need(1);
        if (!returnsAt(to)) backEdge(back, 1);
        Held f = fromTop(0);
        drop();
        const Label& target = jumpTo(to);
        if (f.integer) {
            test(gpr32(f), gpr32(f));
            if (onTrue) jnz(target, T_NEAR);
            else jz(target, T_NEAR);
            return;
        }
        xorpd(xmm1, xmm1);
        ucomisd(xmm(f), xmm1);
        if (onTrue) {
            jp(target, T_NEAR);
            jne(target, T_NEAR);
        } else {
            Label isTrue;
            jp(isTrue);
            je(target, T_NEAR);
            L(isTrue);
        }
    }

    // The comparison c of the two values on top, then a jump to target when
    // it holds (onTrue) or not, the two values taken off; false when the
    // kinds of the two do not allow it (floats compared for equality).
    bool compareAndBranch(Condition c, bool onTrue, int32_t to, bool back = false) {
        need(2);
        bool integers = fromTop(0).integer && fromTop(1).integer;
        if (!integers && (c == EQUAL || c == NOT_EQUAL)) return false;
        if (!returnsAt(to)) backEdge(back, 2);
        if (integers) {
            compareIntegers();
            drop();
            drop();
            const Label& target = jumpTo(to);
            switch (onTrue ? c : negated(c)) {
                case LESS: jl(target, T_NEAR); break;
                case GREATER: jg(target, T_NEAR); break;
                case LESS_EQUAL: jle(target, T_NEAR); break;
                case GREATER_EQUAL: jge(target, T_NEAR); break;
                case EQUAL: je(target, T_NEAR); break;
                case NOT_EQUAL: jne(target, T_NEAR); break;
            }
            return true;
        }
        const Operand& b = numberOperand();
        Xmm a = asNumber(1);
        ucomisd(a, b);
        drop();
        drop();
        const Label& target = jumpTo(to);
        // A NaN is less than anything, in either order: "<" and "<=" hold,
        // ">" and ">=" do not, as the unordered compare sets the flags.
        bool below = c == LESS || c == LESS_EQUAL;
        bool orEqual = c == LESS_EQUAL || c == GREATER_EQUAL;
        bool jumpHolds = onTrue;
        if (below) {
            if (jumpHolds) orEqual ? jbe(target, T_NEAR) : jb(target, T_NEAR);
            else orEqual ? ja(target, T_NEAR) : jae(target, T_NEAR);
        } else {
            if (jumpHolds) orEqual ? jae(target, T_NEAR) : ja(target, T_NEAR);
            else orEqual ? jb(target, T_NEAR) : jbe(target, T_NEAR);
        }
        return true;
    }
    // The flags of the value below the top against the top.
    void compareIntegers() {
        if (fromTop(0).constant()) cmp(gpr(fromTop(1)), fromTop(0).value);
        else cmp(gpr(fromTop(1)), gpr(fromTop(0)));
    }

    // Before a branch on the top `operands` values: the values below go to
    // memory, unless this is the loop's own back edge and they are the
    // registers the body starts with.
    void backEdge(bool back, size_t operands) {
        if (back) {
            back_.assign(cache_.begin(), cache_.end() - long(operands));
            if (back_ == head_) return;
            headKept_ = head_.empty();
        }
        spillBottom(cache_.size() - operands);
    }

    static Condition negated(Condition c) {
        switch (c) {
            case LESS: return GREATER_EQUAL;
            case GREATER: return LESS_EQUAL;
            case LESS_EQUAL: return GREATER;
            case GREATER_EQUAL: return LESS;
            case EQUAL: return NOT_EQUAL;
            default: return EQUAL;
        }
    }

    // The variables the code stored, from their registers to their slots.
    void storeVars() {
        for (auto& [off, v] : vars_) {
            if (!v.stored || v.reg < 0) continue;
            if (v.integer) writeInteger(Reg32(v.reg), r13, off);
            else writeNumber(Xmm(v.reg), r13, off);
        }
    }
    // The frame of the lists of the loop's variables, made at each way in
    // (a word's body has its own, below its caller's, taken down as it
    // returns; every way out puts the machine stack back as it was
    // entered): where each list's first element lies and how many it has,
    // its form checked (else notThat).
    void makeListFrame(const Label& notThat) {
        const ListLayout& layout = listLayout();
        if (!listFrame_ || !layout.usable) return;
        sub(rsp, listFrame_);
        // Zeroed first: a check below may leave before every slot is
        // written, and a way out from inside calls reads the machine stack
        // for return addresses (an old one left in a slot would stand for
        // a call that is not under way).
        xor_(eax, eax);
        for (int k = 0; k < listFrame_; k += 8) mov(qword[rsp + k], rax);
        for (auto& [off, v] : vars_) {
            if (!v.list) continue;
            cmp(byte[r13 + off], uint8_t(Kind::List));
            jne(notThat, T_NEAR);
            mov(rdx, qword[r13 + off + BITS]);
            cmp(byte[rdx + layout.isPacked], uint8_t(v.packed));
            jne(notThat, T_NEAR);
            int shift = v.packed ? 2 : 4;
            mov(rax, qword[rdx + layout.front]);
            shl(rax, shift);
            add(rax, qword[rdx + (v.packed ? layout.packedBegin : layout.itemsBegin)]);
            mov(qword[rsp + v.frame], rax);
            mov(rcx, qword[rdx + (v.packed ? layout.packedEnd : layout.itemsEnd)]);
            sub(rcx, rax);
            shr(rcx, shift);
            mov(qword[rsp + v.frame + 8], rcx);
        }
    }
    // Every return of a word's body to its caller: the frame of lists
    // taken down first (lea: the carry and zero flags say where the
    // result is).
    void returnNow() {
        if (listFrame_ && listLayout().usable) lea(rsp, ptr[rsp + listFrame_]);
        ret();
    }
    // Every variable the code keeps, checked: into its register from its
    // slot, or (one the code reads and writes in its slot, or a list) only
    // looked at.
    void loadVars(const Label& notThat) {
        for (auto& [off, v] : vars_) {
            if (v.list) {
                cmp(byte[r13 + off], uint8_t(Kind::List));
                jne(notThat, T_NEAR);
            } else if (v.reg >= 0) {
                if (v.integer) readHeld(Held{true, v.reg}, r13, off, notThat);
                else readNumber(Xmm(v.reg), r13, off, notThat);
            } else {
                cmp(byte[r13 + off], uint8_t(v.integer ? Kind::Int : Kind::Float));
                if (v.integer) jne(notThat, T_NEAR);
                else ja(notThat, T_NEAR);
            }
        }
    }

    // The variable item k reads, if the code keeps it.
    const Var* varRead(int32_t k) const {
        if (k > r_.end || doesAt(k) != Does::Read) return nullptr;
        auto v = vars_.find(r_.list[k].varOffset);
        return v == vars_.end() ? nullptr : &v->second;
    }
    // Whether the variable read at item k may stay in its own register on
    // top of the cache: the item after it only reads its top operand
    // (arithmetic and comparisons), and nothing jumps in between.
    bool readsDirectly(int32_t k) const {
        Does then = doesAt(k + 1);
        return !isTarget(k + 1) && k + 1 != r_.at && k != r_.at &&
               (then == Does::Add || then == Does::Sub || then == Does::Mul || (then >= Does::Lt && then <= Does::Ne));
    }
    bool item(const Item& it, Does does);
    void callWord(const Item& it);
    void returnFrom(const std::vector<Held>& c);
    void wordEntries();

    // Lists (below, after the arithmetic).
    static size_t numberOperands(Does does);
    bool listAmongTop(size_t n) const {
        for (size_t k = 0; k < n && k < cache_.size(); ++k)
            if (cache_[cache_.size() - 1 - k].isList()) return true;
        return false;
    }
    size_t copiesOf(int32_t offset) const {
        size_t n = 0;
        for (const Held& h : cache_) n += h.isList() && h.value == offset;
        return n;
    }
    bool lentNow(int32_t offset) const {
        for (const Lend& l : lends_)
            if (l.offset == offset) return true;
        return false;
    }
    void endLend(int32_t offset) {
        for (size_t k = 0; k < lends_.size(); ++k)
            if (lends_[k].offset == offset) {
                lends_.erase(lends_.begin() + long(k));
                return;
            }
    }
    // Whether the value k from the top is the last the stack has of a
    // list under update (taking it off would free it: the interpreter's).
    bool lastCopyOfLent(size_t k) const {
        if (k >= cache_.size()) return false;
        const Held& h = cache_[cache_.size() - 1 - k];
        return h.isList() && lentNow(h.value) && copiesOf(h.value) == 1;
    }
    void callOut(const void* function);
    void guardSole(int32_t offset, const Label& out);
    void elementAt(const Var& v, const Label& out);
    bool readList(const Item& it);
    bool getElement();
    bool setElement();
    bool length();
    void numberWord(Does does);
    void arithmetic(Does does);
    void comparison(Does does);
    void emitExits();
};

Condition conditionOf(Does d) {
    switch (d) {
        case Does::Lt: return LESS;
        case Does::Gt: return GREATER;
        case Does::Le: return LESS_EQUAL;
        case Does::Ge: return GREATER_EQUAL;
        case Does::Eq: return EQUAL;
        default: return NOT_EQUAL;
    }
}

// "+", "-" and "*": two integers exactly, leaving where the result is no
// integer (the interpreter goes on with the float); else in doubles.
void Compiler::arithmetic(Does does) {
    need(2);
    if (fromTop(0).integer && fromTop(1).integer) {
        Reg64 a = gpr(fromTop(1));
        mov(rax, a);
        if (fromTop(0).constant()) {
            int32_t k = fromTop(0).value;
            if (does == Does::Add) add(rax, k);
            else if (does == Does::Sub) sub(rax, k);
            else imul(rax, rax, k);
        } else {
            Reg64 b = gpr(fromTop(0));
            if (does == Does::Add) add(rax, b);
            else if (does == Does::Sub) sub(rax, b);
            else imul(rax, b);  // 31 bits times 31 bits: no overflow in 64
        }
        lea(rcx, ptr[rax - MIN_INT]);
        cmp(rcx, MAX_INT - MIN_INT);
        ja(leave(), T_NEAR);
        mov(a, rax);
        drop();
        return;
    }
    const Operand& b = numberOperand();
    Xmm a = asNumber(1);
    if (does == Does::Add) addsd(a, b);
    else if (does == Does::Sub) subsd(a, b);
    else mulsd(a, b);
    drop();
}

size_t Compiler::numberOperands(Does does) {
    switch (does) {
        case Does::Add: case Does::Sub: case Does::Mul: case Does::Div: case Does::Mod: case Does::Lt: case Does::Gt:
        case Does::Le: case Does::Ge: case Does::Eq: case Does::Ne: case Does::And: case Does::Or: case Does::Max:
        case Does::Min:
            return 2;
        case Does::Not: case Does::If: case Does::While: case Does::Endwhile: case Does::Sqrt: case Does::Neg:
        case Does::Abs: case Does::Int:
            return 1;
        default:
            return 0;
    }
}

// A call of a routine of the runtime from the middle of the code, every
// register the code holds values in kept (the stack pointer aligned for
// it: calls of compiled words nest the code 8 bytes a call deeper).
void Compiler::callOut(const void* function) {
    constexpr int saved[] = {Operand::RSI, Operand::RDI, Operand::R8, Operand::R9, Operand::R10, Operand::R11};
    constexpr int gprBytes = int(sizeof saved / sizeof saved[0]) * 8;
    constexpr int frame = 16 + gprBytes + 14 * 16;  // the rsp before it at the end
    static_assert(frame % 16 == 0, "an aligned frame");
    mov(rax, rsp);
    and_(rsp, -16);
    sub(rsp, frame);
    mov(qword[rsp + frame - 8], rax);
    for (size_t k = 0; k < sizeof saved / sizeof saved[0]; ++k) mov(qword[rsp + int(k) * 8], Reg64(saved[k]));
    for (int x = 2; x < 16; ++x) movdqu(xword[rsp + gprBytes + (x - 2) * 16], Xmm(x));
    mov(rax, reinterpret_cast<uintptr_t>(function));
    call(rax);
    for (int x = 2; x < 16; ++x) movdqu(Xmm(x), xword[rsp + gprBytes + (x - 2) * 16]);
    for (size_t k = 0; k < sizeof saved / sizeof saved[0]; ++k) mov(Reg64(saved[k]), qword[rsp + int(k) * 8]);
    mov(rsp, qword[rsp + frame - 8]);
}

// The list of the variable at offset is held by the variable alone (a
// count of 1), as a moving read needs to take it; one that still carries
// the journal's mark has it taken off when the journal may go. Else out.
void Compiler::guardSole(int32_t offset, const Label& out) {
    Label sole;
    mov(rdx, qword[r13 + offset + BITS]);
    cmp(qword[rdx], 1);
    je(sole, T_NEAR);
    mov(rax, uint64_t(JOURNAL_BIT | 1));
    cmp(qword[rdx], rax);
    jne(out, T_NEAR);
    callOut(reinterpret_cast<const void*>(&forgetJournal));
    test(al, al);
    jz(out, T_NEAR);
    L(sole);
}

// With a 0-based index in rcx (32 bits: positions below 1 are 2^31 and
// more there, past any end): rcx the address of that element of the
// variable's list (an integer of a packed list or a Value), or out when
// the list has no such element.
void Compiler::elementAt(const Var& v, const Label& out) {
    cmp(rcx, qword[rsp + v.frame + 8]);
    jae(out, T_NEAR);
    if (v.packed) {
        mov(rax, qword[rsp + v.frame]);
        lea(rcx, ptr[rax + rcx * 4]);
    } else {
        shl(rcx, 4);
        add(rcx, qword[rsp + v.frame]);
    }
}

// A read of a variable holding a list. A moving read (the update analysis
// made it, for a store into the variable before anything looks at it)
// takes the list when only the variable holds it, as the interpreter's
// would move it; the update is then under way until the store. «x x»
// whose second read moves takes it at the first read, as the interpreter
// does; a moving read of a list the stack holds already copies it.
bool Compiler::readList(const Item& it) {
    const int32_t offset = it.varOffset;
    const Op own = ownOp(it);
    bool moving = own == OP_TAKEVAR || own == OP_VAR_UPDATE || own == OP_TAKEVAR_COPY;
    bool pair = own == OP_VAR_TAKEVAR;
    if (pair) {
        const Item& second = r_.list[item_ + 1];
        if (item_ + 1 > r_.end || isTarget(item_ + 1) || second.kind != VARIABLE || second.varOffset != offset ||
            ownOp(second) != OP_TAKEVAR) {
            jmp(leave(), T_NEAR);
            return true;
        }
    }
    if (!lendVariableHook || !listLayout().usable || lentNow(offset)) return leaveHere();
    if ((!moving && !pair) || copiesOf(offset) > 0) {
        push(Held::listOf(offset));
        return true;
    }
    // The interpreter lends «x x» only with room for both on its stack.
    if (pair && cache_.size() + 4 > size_t(CACHE_VALUES)) return leaveHere();
    guardSole(offset, leave());
    lends_.push_back(Lend{offset, it.number, it.unjournaled});  // «x x»: the first read's
    push(Held::listOf(offset));
    if (pair) {
        push(Held::listOf(offset));
        ++item_;  // the second read
    }
    return true;
}

// s p -- s x: a number at a position from 1 to the length. The element
// comes as an integer, unless the list held floats when the code was
// compiled or numbers came where integers were taken before; a float where
// an integer was taken leaves as a failed speculation.
bool Compiler::getElement() {
    need(2);
    if (cache_.size() < 2 || !fromTop(1).isList() || fromTop(0).isList() || !listLayout().usable) return leaveHere();
    Label& out = leave();
    materialize();
    Reg64 p = asInteger(0, out);
    const int32_t offset = fromTop(1).value;
    bool numbers = a_.stackNumbers || vars_.at(offset).floats;
    Held r = allocate(!numbers);
    if (cache_.size() < 2 || !fromTop(1).isList()) {
        lost_ = true;
        return true;
    }
    Label& speculation = numbers ? out : leaveAt(item_, true);
    const Var& v = vars_.at(offset);
    lea(ecx, ptr[p - 1]);
    elementAt(v, out);
    if (v.packed) {
        if (numbers) cvtsi2sd(xmm(r), dword[rcx]);
        else movsxd(gpr(r), dword[rcx]);
    } else if (numbers) {
        readNumber(xmm(r), rcx, 0, out);  // a string or list: the interpreter's
    } else {
        movzx(eax, byte[rcx]);
        cmp(eax, 1);
        ja(out, T_NEAR);  // a string or list: the interpreter's
        je(speculation, T_NEAR);
        movsxd(gpr(r), dword[rcx + BITS]);
    }
    drop();
    push(r);
    return true;
}

// s x p -- s': a number replacing the number at a position from 1 to the
// length, in place, as the interpreter's update does: only in a list under
// update that nothing else holds (the stack has no other copy of it, its
// count is 1), an integer into a packed list, a number over a number.
// Everything else is the interpreter's (which copies, or unpacks).
bool Compiler::setElement() {
    need(3);
    // (making room for the operation may have moved the list to memory)
    if (cache_.size() < 3 || !fromTop(2).isList()) return leaveHere();
    const Held s = fromTop(2);
    if (!lentNow(s.value) || copiesOf(s.value) != 1 || fromTop(1).isList() || fromTop(0).isList()) return leaveHere();
    Label& out = leave();
    materialize();
    Reg64 p = asInteger(0, out);
    Held t = allocate(true);  // the element's address
    if (cache_.size() < 3 || !fromTop(2).isList()) {
        lost_ = true;
        return true;
    }
    const Held x = fromTop(1);
    const Var& v = vars_.at(s.value);
    mov(rdx, qword[r13 + s.value + BITS]);
    cmp(qword[rdx], 1);
    jne(out, T_NEAR);
    lea(ecx, ptr[p - 1]);
    elementAt(v, out);
    mov(gpr(t), rcx);
    if (v.packed) {
        if (x.constant()) {
            mov(dword[gpr(t)], uint32_t(x.value));
        } else if (x.integer) {
            mov(dword[gpr(t)], gpr32(x));
        } else {
            integerOf(xmm(x), out);  // a float unpacks the list: the interpreter's
            mov(dword[gpr(t)], eax);
        }
    } else {
        cmp(byte[gpr(t)], 1);
        ja(out, T_NEAR);  // a string or list there is let go: the interpreter's
        writeHeld(x, gpr(t), 0);
    }
    drop();
    drop();
    return true;
}

// s -- s n
bool Compiler::length() {
    need(1);
    if (!fromTop(0).isList() || !listLayout().usable) return leaveHere();
    Label& out = leave();
    Held r = allocate(true);
    if (cache_.empty() || !fromTop(0).isList()) {
        lost_ = true;
        return true;
    }
    mov(rax, qword[rsp + vars_.at(fromTop(0).value).frame + 8]);
    cmp(rax, MAX_INT);
    ja(out, T_NEAR);
    mov(gpr(r), rax);
    push(r);
    return true;
}

// "sqrt", "neg", "abs" and "int" of the number on top, in its register.
// The integer whose negation leaves the range leaves to the interpreter.
void Compiler::numberWord(Does does) {
    need(1);
    materialize();
    Held h = fromTop(0);
    if (h.integer && does != Does::Sqrt) {
        if (does == Does::Int) return;
        cmp(gpr32(h), MIN_INT);
        je(leave(), T_NEAR);
        if (does == Does::Neg) {
            neg(gpr(h));
        } else {
            mov(rax, gpr(h));
            neg(rax);
            test(gpr(h), gpr(h));
            cmovs(gpr(h), rax);
        }
        return;
    }
    Xmm x = asNumber(0);
    auto flipSign = [&] {
        mov(rax, uint64_t(1) << 63);
        movq(xmm1, rax);
        xorpd(x, xmm1);
    };
    switch (does) {
        case Does::Sqrt:
            sqrtsd(x, x);
            break;
        case Does::Neg:
            flipSign();
            break;
        case Does::Abs: {
            // a NaN is not >= 0: its sign flips, as a negative's does
            Label kept;
            xorpd(xmm1, xmm1);
            ucomisd(x, xmm1);
            jae(kept);
            flipSign();
            L(kept);
            break;
        }
        default: {
            // toward zero; what is past 2^63 (and infinities, NaNs) is whole already
            Label kept;
            cvttsd2si(rax, x);
            mov(rcx, uint64_t(1) << 63);
            cmp(rax, rcx);
            je(kept);
            cvtsi2sd(x, rax);
            L(kept);
            break;
        }
    }
}

void Compiler::comparison(Does does) {
    need(2);
    Condition c = conditionOf(does);
    if (fromTop(0).integer && fromTop(1).integer) {
        compareIntegers();
        switch (c) {
            case LESS: setl(al); break;
            case GREATER: setg(al); break;
            case LESS_EQUAL: setle(al); break;
            case GREATER_EQUAL: setge(al); break;
            case EQUAL: sete(al); break;
            case NOT_EQUAL: setne(al); break;
        }
        flagAsTop();
        return;
    }
    if (c == EQUAL || c == NOT_EQUAL) {
        Xmm b = asNumber(0);
        Xmm a = asNumber(1);
        // Equal numbers are equal values, and a NaN equals a NaN of the
        // same bits.
        movq(rax, a);
        movq(rcx, b);
        cmp(rax, rcx);
        sete(dl);
        ucomisd(a, b);
        sete(al);
        setnp(cl);
        and_(al, cl);
        or_(al, dl);
        if (c == NOT_EQUAL) xor_(al, 1);
    } else {
        const Operand& b = numberOperand();
        Xmm a = asNumber(1);
        // A NaN is less than anything, in either order.
        ucomisd(a, b);
        if (c == LESS) setb(al);
        else if (c == LESS_EQUAL) setbe(al);
        else if (c == GREATER) seta(al);
        else setae(al);
    }
    flagAsTop();
}

bool Compiler::item(const Item& it, Does does) {
    // A list where a number goes (and any block word or call while an
    // update is under way) is for the interpreter.
    size_t numbers = numberOperands(does);
    if (numbers && listAmongTop(numbers)) return leaveHere();
    // (a call too: should the word's code leave, the update would go on
    // with the list never lent, and copy it)
    if (!lends_.empty() && (does == Does::If || does == Does::Else || does == Does::Endif || does == Does::While ||
                            does == Does::Endwhile || does == Does::Endfor || does == Does::Call))
        return leaveHere();
    switch (does) {
        case Does::Number: {
            Does then = doesAt(item_ + 1);
            bool takesLiteral = then == Does::Add || then == Does::Sub || then == Does::Mul || then == Does::Mod ||
                                (then >= Does::Lt && then <= Does::Ne);
            // (or of the one after a number variable: the literal is read as a double)
            if (!takesLiteral && doesAt(item_ + 1) == Does::Read && readsDirectly(item_ + 1)) {
                const Var* v = varRead(item_ + 1);
                Does after = doesAt(item_ + 2);
                takesLiteral = v && !v->integer && !v->list && !isTarget(item_ + 2) && item_ + 2 != r_.at &&
                               (after == Does::Add || after == Does::Sub || after == Does::Mul ||
                                (after >= Does::Lt && after <= Does::Ne));
            }
            if (it.payload.isInt() && takesLiteral && !isTarget(item_ + 1) && item_ + 1 != r_.at) {
                push(Held{true, Held::CONSTANT, it.payload.i});  // an operand of the word after it
            } else if (it.payload.isInt()) {
                Held h = allocate(true);
                mov(gpr(h), int64_t(it.payload.i));
                push(h);
            } else {
                Held h = allocate(false);
                numberConstant(xmm(h), it.payload.d);
                push(h);
            }
            return true;
        }
        case Does::Read: {
            const Var& v = vars_.at(it.varOffset);
            if (v.list) return readList(it);
            if (v.reg >= 0 && readsDirectly(item_)) {  // the next item reads it where it is
                push(Held{v.integer, v.reg});
                return true;
            }
            Held h = allocate(v.integer);
            if (v.reg >= 0 && v.integer) mov(gpr(h), Reg64(v.reg));
            else if (v.reg >= 0) movapd(xmm(h), Xmm(v.reg));
            else readHeld(h, r13, it.varOffset, leave());
            push(h);
            return true;
        }
        case Does::Store: {
            need(1);
            const Var& v = vars_.at(it.varOffset);
            if (v.list || fromTop(0).isList()) {
                // Only the variable's own list goes back into it (which
                // leaves it as it is, and ends its update).
                if (!v.list || !fromTop(0).isList() || fromTop(0).value != it.varOffset) return leaveHere();
                endLend(it.varOffset);
                drop();
                return true;
            }
            if (v.integer) {
                Reg64 x = asInteger(0, leave());  // a float into an integer variable: the interpreter stores it
                if (v.reg >= 0) mov(Reg64(v.reg), x);
                else writeInteger(Reg32(x.getIdx()), r13, it.varOffset);
            } else {
                Xmm x = asNumber(0);
                if (v.reg >= 0) movapd(Xmm(v.reg), x);
                else writeNumber(x, r13, it.varOffset);
            }
            drop();
            return true;
        }
        case Does::Add: case Does::Sub: case Does::Mul:
            arithmetic(does);
            return true;
        case Does::Div: {
            // An integer dividend and a divisor of 0 fail (the word reports
            // it); a float dividend divides by the integer 0 (a zero that
            // may have come with a sign is that 0).
            need(2);
            Label& out = leave();
            Label divide;
            if (fromTop(0).integer) {
                test(gpr32(fromTop(0)), gpr32(fromTop(0)));
                jnz(divide, T_NEAR);
                if (fromTop(1).integer) {
                    jmp(out, T_NEAR);
                } else {
                    integerOf(xmm(fromTop(1)), divide);
                    jmp(out, T_NEAR);
                }
                L(divide);
                Xmm b = asNumber(0);
                Xmm a = asNumber(1);
                divsd(a, b);
                drop();
                return true;
            }
            Xmm b = asNumber(0);
            Xmm a = asNumber(1);
            Label floatDividend;
            xorpd(xmm1, xmm1);
            ucomisd(b, xmm1);
            jne(divide, T_NEAR);
            jp(divide, T_NEAR);
            integerOf(a, floatDividend);
            jmp(out, T_NEAR);
            L(floatDividend);
            xorpd(b, b);
            L(divide);
            divsd(a, b);
            drop();
            return true;
        }
        case Does::Mod: {
            need(2);
            Label& out = leave();
            const Item& before = r_.list[item_ - 1];
            if (item_ > r_.first && !isTarget(item_) && doesAt(item_ - 1) == Does::Number && before.payload.isInt() &&
                before.payload.i > 0) {
                // A positive literal divisor, the one just pushed: a
                // multiplication instead of a division (see fixedMod).
                FixedDivisor d = fixedDivisor(before.payload.i);
                Reg64 a = asInteger(1, out);
                mov(eax, Reg32(a.getIdx()));
                add(eax, d.bias);
                mov(rcx, d.magic);
                imul(rax, rcx);
                mov(ecx, uint32_t(before.payload.i));
                mul(rcx);
                mov(Reg32(a.getIdx()), edx);  // 0 .. k-1
                drop();
                return true;
            }
            materialize();
            Reg64 b = asInteger(0, out);
            Reg64 a = asInteger(1, out);
            test(Reg32(b.getIdx()), Reg32(b.getIdx()));
            jz(out, T_NEAR);
            mov(eax, Reg32(a.getIdx()));
            mov(ecx, Reg32(b.getIdx()));
            cdq();
            idiv(ecx);
            // floored: a remainder whose sign differs from the divisor's takes it
            Label done;
            test(edx, edx);
            jz(done);
            mov(eax, edx);
            xor_(eax, ecx);
            jns(done);
            add(edx, ecx);
            L(done);
            movsxd(a, edx);
            drop();
            return true;
        }
        case Does::Max: case Does::Min: {
            need(2);
            Label& out = leave();
            Reg64 b = asInteger(0, out);
            Reg64 a = asInteger(1, out);
            cmp(a, b);
            if (does == Does::Max) cmovl(a, b);
            else cmovg(a, b);
            drop();
            return true;
        }
        case Does::Lt: case Does::Gt: case Does::Le: case Does::Ge: case Does::Eq: case Does::Ne: {
            // Straight into the "if", "while" or "endwhile" after it.
            int32_t next = item_ + 1;
            Does then = doesAt(next);
            bool closer = then == Does::Endwhile;
            if ((then == Does::If || then == Does::While || closer) && !isTarget(next) && next != r_.at &&
                lends_.empty()) {
                const Item& block = r_.list[next];
                bool own = closer && ownBackEdge(next);
                if (closer) safePoint(leave());
                if (own) countPass();
                int32_t to = own ? r_.first : next + block.jump;
                if (compareAndBranch(conditionOf(does), closer, to, own)) {
                    if (own) jmp(leaveAt(next + 1), T_NEAR);
                    ++item_;  // the block word
                    return true;
                }
            }
            comparison(does);
            return true;
        }
        case Does::Not: {
            need(1);
            Held h = fromTop(0);
            if (h.integer) {
                test(gpr32(h), gpr32(h));
                sete(al);
            } else {
                xorpd(xmm1, xmm1);
                ucomisd(xmm(h), xmm1);
                sete(al);
                setnp(cl);
                and_(al, cl);
            }
            drop();
            Held r = allocate(true);
            movzx(gpr32(r), al);
            push(r);
            return true;
        }
        case Does::And: case Does::Or: {
            // Each is true unless it is the integer 0 (a NaN is true).
            need(2);
            truth(fromTop(1), cl);
            truth(fromTop(0), dl);
            if (does == Does::And) and_(cl, dl);
            else or_(cl, dl);
            mov(al, cl);
            flagAsTop();
            return true;
        }
        case Does::Dup: case Does::Over: {
            size_t from = does == Does::Dup ? 0 : 1;
            need(from + 1);
            if (fromTop(from).isList()) {
                push(fromTop(from));
                return true;
            }
            Held h = allocate(fromTop(from).integer);
            Held src = fromTop(from);
            if (h.integer) mov(gpr(h), gpr(src));
            else movapd(xmm(h), xmm(src));
            push(h);
            return true;
        }
        case Does::Drop:
            need(1);
            if (lastCopyOfLent(0)) return leaveHere();
            drop();
            return true;
        case Does::Swap:
            need(2);
            std::swap(cache_[cache_.size() - 1], cache_[cache_.size() - 2]);
            return true;
        case Does::Nip:
            need(2);
            if (lastCopyOfLent(1)) return leaveHere();
            cache_.erase(cache_.end() - 2);
            return true;
        case Does::Get:
            return getElement();
        case Does::Set:
            return setElement();
        case Does::Len:
            return length();
        case Does::Sqrt: case Does::Neg: case Does::Abs: case Does::Int:
            numberWord(does);
            return true;
        case Does::If:
        case Does::While:
            branchOnTop(false, item_ + it.jump);
            return true;
        case Does::Else:
            if (!returnsAt(item_ + it.jump)) flush();
            jmp(jumpTo(item_ + it.jump), T_NEAR);
            return true;
        case Does::Endif:  // the jumps to it find the cache empty (see build)
            return true;
        case Does::Endwhile: {
            safePoint(leave());
            bool own = ownBackEdge(item_);
            if (own) countPass();
            branchOnTop(true, own ? r_.first : item_ + it.jump, own);
            if (own) jmp(leaveAt(item_ + 1), T_NEAR);
            return true;
        }
        case Does::Endfor: {
            if (!ownBackEdge(item_)) {  // of a loop inside, whose "for" left already
                jmp(leave(), T_NEAR);
                return true;
            }
            Label& out = leave();
            safePoint(out);
            constexpr int counter = int(offsetof(ForFrame, counter)) + BITS;
            constexpr int limit = int(offsetof(ForFrame, limit)) + BITS;
            constexpr int step = int(offsetof(ForFrame, step)) + BITS;
            constexpr int stepping = int(offsetof(ForFrame, stepping));
            // The next count, or the end of the loop, which the interpreter
            // takes (it pops the frame).
            Label down, go;
            mov(edx, dword[r14 + counter]);
            add(edx, dword[r14 + step]);
            test(byte[r14 + stepping], STEP_UP);
            jz(down);
            cmp(edx, dword[r14 + limit]);
            jg(out, T_NEAR);
            jmp(go);
            L(down);
            cmp(edx, dword[r14 + limit]);
            jl(out, T_NEAR);
            L(go);
            // (after the tests: leaving there keeps the cache) the values
            // the body starts with, and the count on top
            back_ = cache_;
            if (!(head_.size() == cache_.size() + 1 && std::equal(cache_.begin(), cache_.end(), head_.begin()))) {
                flush();
                headKept_ = head_.size() == 1;
            }
            countPass();
            mov(dword[r14 + counter], edx);
            movsxd(gpr(head_.back()), edx);
            cache_ = head_;
            jmp(itemLabel(r_.first), T_NEAR);
            return true;
        }
        case Does::Call:
            callWord(it);
            return true;
        case Does::Other:
            jmp(leave(), T_NEAR);
            return true;
    }
    return false;
}

// A user word: with the top of its cache in rsi when that is an integer
// (see WordEntries), the rest on the stack and its variables in their
// slots, the code calls the word's code (the frame the interpreter would
// push stands in the return address, see Context); then the result comes
// into rsi (from the stack when the word left it there: a value that is no
// integer leaves, and the code compiles again taking results as numbers),
// and the variables back into their registers. A signal's request, a full
// call stack (or calls nested deeper than the machine stack may hold, see
// Context::rspLimit), an update under way and a word without code (yet)
// leave to the interpreter at the call, which makes it itself.
void Compiler::callWord(const Item& it) {
    if (!lends_.empty()) {
        jmp(leave(), T_NEAR);
        return;
    }
    bool withTop = !cache_.empty() && integerHeld(fromTop(0));
    if (withTop) {
        spillBottom(cache_.size() - 1);
        const Held top = fromTop(0);
        if (top.constant()) mov(rsi, int64_t(top.value));
        else if (top.reg != Operand::RSI) mov(rsi, gpr(top));
        fromTop(0) = Held{true, Operand::RSI};
    } else {
        flush();
    }
    storeVars();
    Label& out = leave();
    safePoint(out);
    cmp(rsp, ptr[r15 + offsetof(Context, rspLimit)]);
    jbe(out, T_NEAR);
    bool self = r_.word && it.word == r_.word;
    if (!self) {
        const WordEntries* e = wordCode(it.word);
        mov(rax, reinterpret_cast<uintptr_t>(withTop ? &e->top : &e->memory));
        mov(rax, ptr[rax]);
        test(rax, rax);
        jz(out, T_NEAR);
    }
    if (self) call(withTop ? topEntry_ : memoryEntry_);
    else call(rax);
    sites_.push_back(std::make_unique<Site>(Site{Label(), CallFrame{r_.list, r_.count, item_ + 1}}));
    L(sites_.back()->label);
    cache_.clear();
    const Held result{false, CACHE_XMM[0]};
    if (a_.stackNumbers) {
        // The result as a number in xmm2, whichever way it came.
        Label integer, done;
        jnc(integer, T_NEAR);
        je(done, T_NEAR);
        readNumber(xmm(result), r12, -VALUE, leaveAt(item_ + 1, false, true));
        sub(r12, VALUE);
        jmp(done, T_NEAR);
        L(integer);
        cvtsi2sd(xmm(result), esi);
        L(done);
        cache_ = {result};
    } else {
        cache_ = {result};
        Label& asNumber = leaveAt(item_ + 1, true, true);
        cache_.clear();
        rereads_.push_back(
            std::make_unique<Reread>(Reread{Label(), Label(), &leaveAt(item_ + 1, true, true), &asNumber}));
        jc(rereads_.back()->label, T_NEAR);
        L(rereads_.back()->back);
        cache_ = {Held{true, Operand::RSI}};
    }
    // The word may have stored any variable: a variable the code keeps as
    // an integer that holds a float now (or a list where it took a number,
    // or the other way round) leaves, after the call.
    if (!vars_.empty()) loadVars(leaveAt(item_ + 1, false, true));
}

// The end of a word's body with the cache c: the values below the top to
// the stack, the variables to their slots, and the top into rsi when it is
// an integer, else to the stack too (see WordEntries).
void Compiler::returnFrom(const std::vector<Held>& c) {
    item_ = r_.end + 1;  // where the ways out on the way leave: its end mark
    cache_ = c;
    if (cache_.empty()) {
        storeVars();
        or_(eax, 1);
        stc();
        returnNow();
        return;
    }
    spillBottom(cache_.size() - 1);
    storeVars();
    const Held top = fromTop(0);
    if (integerHeld(top)) {
        if (top.constant()) mov(rsi, int64_t(top.value));
        else if (top.reg != Operand::RSI) mov(rsi, gpr(top));
        clc();
        returnNow();
        return;
    }
    if (!top.isList()) {
        Label notInteger;
        integerOf(xmm(top), notInteger);
        mov(rsi, rax);
        clc();
        returnNow();
        L(notInteger);
        if (top.reg != CACHE_XMM[0]) movapd(Xmm(CACHE_XMM[0]), xmm(top));
        xor_(eax, eax);  // the zero flag: a number in xmm2
        stc();
        returnNow();
        return;
    }
    flush();
    or_(eax, 1);  // (the zero flag clear: all on the stack)
    stc();
    returnNow();
}

// A word's body: the way in from the interpreter (its frame pushed there),
// and the ways in of calls from compiled code, with the top in rsi or all
// on the stack. The body starts with the top in rsi as an integer (read
// from the stack when it comes there: anything else leaves, and the body
// compiles again starting with all on the stack), or with all on the stack.
void Compiler::wordEntries() {
    item_ = r_.first;
    Label onStack, number;
    call(memoryEntry_);
    jc(number);
    writeInteger(esi, r12, 0);
    add(r12, VALUE);
    jmp(onStack);
    L(number);
    jne(onStack);
    writeNumber(Xmm(CACHE_XMM[0]), r12, 0);
    add(r12, VALUE);
    L(onStack);
    mov(ptr[r15 + offsetof(Context, sp)], r12);
    mov(eax, r_.count);
    jmp(epilogue_, T_NEAR);
    if (head_.empty()) {
        L(topEntry_);
        cache_ = {Held{true, Operand::RSI}};
        flush();
        L(memoryEntry_);
    } else {
        L(memoryEntry_);
        cache_.clear();
        Label& notInteger = leaveAt(r_.first, true, true);
        cmp(byte[r12 - VALUE], uint8_t(Kind::Int));
        jne(notInteger, T_NEAR);
        movsxd(rsi, dword[r12 - VALUE + BITS]);
        sub(r12, VALUE);
        L(topEntry_);
    }
    cache_ = head_;
    Label& changed = leaveAt(r_.first, false, true, VARIABLES_CHANGED);
    makeListFrame(changed);
    loadVars(changed);
}

bool Compiler::proposedHead(std::vector<Held>& head) const {
    if (r_.word) return false;  // a word's body starts as its calls give it
    for (const Held& h : back_)
        if (h.isList()) return false;  // the way in reads numbers only
    head = back_;
    if (r_.counting) {
        // the count in a general register the others do not hold
        for (int g : CACHE_GPR) {
            bool taken = false;
            for (const Held& h : back_) taken |= h.integer && h.reg == g;
            if (!taken) {
                head.push_back(Held{true, g});
                return head != head_;
            }
        }
        return false;
    }
    return head != head_;
}

void Compiler::emitExits() {
    for (auto& e : exits_) {
        L(e->label);
        for (size_t k = 0; k < e->cache.size(); ++k) writeHeld(e->cache[k], r12, int(k) * VALUE);
        if (!e->cache.empty()) add(r12, int(e->cache.size()) * VALUE);
        if (!e->varsInSlots) storeVars();
        if (r_.word) {
            // Inside calls of words: their frames, from the return addresses.
            Label none;
            cmp(rsp, ptr[r15 + offsetof(Context, callBase)]);
            jae(none, T_NEAR);
            mov(rdi, r15);
            mov(rsi, rsp);
            and_(rsp, -16);
            mov(rax, reinterpret_cast<uintptr_t>(&pushFrames));
            call(rax);
            L(none);
        }
        // From any depth of calls: the machine stack as it was entered.
        mov(rsp, ptr[r15 + offsetof(Context, savedRsp)]);
        // the updates under way, lent as the interpreter would have lent them
        for (const Lend& l : e->lends) {
            mov(edi, uint32_t(l.slot));
            mov(esi, uint32_t(l.plain));
            sub(rsp, 8);
            mov(rax, reinterpret_cast<uintptr_t>(&lendAtExit));
            call(rax);
            add(rsp, 8);
        }
        mov(eax, e->resume + (e->speculation ? SPECULATION_FAILED : 0) + e->flags);
        jmp(leaving_, T_NEAR);
    }
    L(leaving_);
    mov(ptr[r15 + offsetof(Context, sp)], r12);
    mov(rcx, reinterpret_cast<uintptr_t>(r_.unit));
    mov(ptr[r15 + offsetof(Context, left)], rcx);
    jmp(epilogue_, T_NEAR);
}

// Whether a list has floats among its first elements (its elements are
// then read as numbers of either kind).
bool listHoldsFloats(const Value& list) {
    if (list.isPackedList()) return false;
    for (size_t k = 0; k < list.seqLength() && k < 256; ++k)
        if (list.seqAt(k).isFloat()) return true;
    return false;
}

bool Compiler::build(const Value* vars, size_t varCount, std::vector<SlotUse>& slots) {
    const int32_t count = r_.end - r_.first + 1;
    labels_.resize(size_t(count) + 1);
    target_.assign(size_t(count) + 1, false);
    does_.assign(size_t(count), Does::Other);
    // What each item does (names of stores do nothing of their own), the
    // jump targets and the variables.
    std::map<int32_t, int> uses;
    std::map<int32_t, int32_t> slotOf;
    for (int32_t k = r_.first; k <= r_.end; ++k) {
        const Item& it = r_.list[k];
        Does d = whatItemDoes(it);
        does_[size_t(k - r_.first)] = d;
        if (d == Does::Store) {
            if (k + 1 > r_.end) return false;
            ++k;  // the name
            ++uses[it.varOffset];
            slotOf[it.varOffset] = it.number;
            vars_[it.varOffset].stored = true;
        } else if (d == Does::Read) {
            ++uses[it.varOffset];
            slotOf[it.varOffset] = it.number;
        } else if (d == Does::If || d == Does::Else || d == Does::While || (d == Does::Endwhile && !ownBackEdge(k))) {
            int32_t t = k + it.jump;
            if (t < r_.first || t > r_.end + 1) return false;
            if (t <= r_.end) target_[size_t(t - r_.first)] = true;
        }
    }
    // Each variable as an integer when it holds one now and nothing showed
    // otherwise; those used most get registers.
    for (auto& [off, slot] : slotOf) {
        Var& v = vars_[off];
        if (size_t(slot) <= varCount && vars[slot - 1].isList()) {
            v.list = true;
            v.integer = false;
            v.reg = -1;
            v.floats = listHoldsFloats(vars[slot - 1]);
            v.packed = vars[slot - 1].isPackedList();
            v.frame = listFrame_;
            listFrame_ += 16;
            slots.push_back(SlotUse{slot, false, true, v.packed});
            continue;
        }
        bool forced = std::find(a_.numberSlots.begin(), a_.numberSlots.end(), slot) != a_.numberSlots.end();
        bool isFloat = size_t(slot) <= varCount && vars[slot - 1].isFloat();
        v.integer = !forced && !isFloat;
        v.reg = -1;
        slots.push_back(SlotUse{slot, v.integer});
    }
    std::vector<std::pair<int, int32_t>> byUse;
    for (auto& [off, n] : uses) byUse.push_back({-n, off});
    std::sort(byUse.begin(), byUse.end());
    size_t gprs = 0, xmms = 0;
    for (auto& [n, off] : byUse) {
        Var& v = vars_[off];
        if (v.list) continue;
        if (v.integer && gprs < sizeof VAR_GPR / sizeof VAR_GPR[0]) v.reg = VAR_GPR[gprs++];
        else if (!v.integer && xmms < sizeof VAR_XMM / sizeof VAR_XMM[0]) v.reg = VAR_XMM[xmms++];
    }

    Label entry;
    CodeGenerator::push(rbx);
    CodeGenerator::push(rbp);
    CodeGenerator::push(r12);
    CodeGenerator::push(r13);
    CodeGenerator::push(r14);
    CodeGenerator::push(r15);
    mov(r15, rdi);
    mov(r12, ptr[r15 + offsetof(Context, sp)]);
    mov(r13, ptr[r15 + offsetof(Context, vars)]);
    mov(r14, ptr[r15 + offsetof(Context, frame)]);
    mov(rax, reinterpret_cast<uintptr_t>(r_.unit));
    mov(ptr[r15 + offsetof(Context, left)], rax);
    mov(ptr[r15 + offsetof(Context, savedRsp)], rsp);
    // (a word's body is entered by a call too, whose return address is no
    // call of the code's)
    lea(rax, ptr[rsp - (r_.word ? 8 : 0)]);
    mov(ptr[r15 + offsetof(Context, callBase)], rax);
    sub(rax, ptr[r15 + offsetof(Context, callRoom)]);
    mov(ptr[r15 + offsetof(Context, rspLimit)], rax);
    cache_ = head_;
    if (r_.word) {
        // (a body that starts with what the code leaves at is not worth its code)
        if (isTarget(r_.first) || doesAt(r_.first) == Does::Other) return false;
        wordEntries();
    } else {
        jmp(entry, T_NEAR);
    }

    std::vector<Held> atCache;
    bool atSeen = false;
    for (item_ = r_.first; item_ <= r_.end; ++item_) {
        Does d = doesAt(item_);
        const Item& it = r_.list[item_];
        if (isTarget(item_) && item_ != r_.first) {
            if (lends_.empty()) {
                flush();
            } else {
                // An update under way here leaves; the jumps come with none.
                jmp(leave(), T_NEAR);
                lends_.clear();
                cache_.clear();
            }
        }
        if (item_ == r_.at) {
            if (!lends_.empty() || listAmongTop(cache_.size())) return false;
            // Values from the stack may be floats here
            // (a value that does not fit in a register as a double goes
            // to memory with those below it, where it is read as a number)
            if (a_.stackNumbers)
                for (size_t k = 0; k < cache_.size(); ++k) {
                    if (fromTop(k).integer && !freeRegister(false)) {
                        spillBottom(cache_.size() - k);
                        break;
                    }
                    asNumber(k);
                }
            atCache = cache_;
            atSeen = true;
        }
        L(itemLabel(item_));
        if (!item(it, d)) return false;
        if (d == Does::Store) ++item_;  // the name
    }
    if (!atSeen || lost_) return false;
    if (r_.word) {
        returnFrom(cache_);
        L(itemLabel(r_.end + 1));
        returnFrom({});
        for (size_t k = 0; k < returns_.size(); ++k) {  // (returnFrom adds none)
            L(returns_[k]->label);
            returnFrom(returns_[k]->cache);
        }
    } else {
        L(itemLabel(r_.end + 1));
    }
    for (auto& r : rereads_) {
        L(r->label);
        je(*r->number, T_NEAR);
        cmp(byte[r12 - VALUE], uint8_t(Kind::Int));
        jne(*r->out, T_NEAR);
        movsxd(rsi, dword[r12 - VALUE + BITS]);
        sub(r12, VALUE);
        jmp(r->back, T_NEAR);
    }

    emitExits();
    emitPool();

    // The way in: the variables into their registers, the values the back
    // edge starts with from memory into the cache; anything that is not
    // what the code holds goes back to the interpreter at once.
    Label bail, speculation;
    if (!r_.word) {  // a word's body has its ways in above
        L(entry);
        makeListFrame(bail);
        loadVars(bail);
        // At the head the body's first values come from memory the same way.
        Label atHead;
        cmp(dword[r15 + offsetof(Context, atHead)], 0);
        jne(atHead, T_NEAR);
        int depth = int(atCache.size());
        for (int k = 0; k < depth; ++k) readHeld(atCache[size_t(k)], r12, (k - depth) * VALUE, speculation);
        if (depth) sub(r12, depth * VALUE);
        jmp(itemLabel(r_.at), T_NEAR);
        L(atHead);
        int headDepth = int(head_.size());
        for (int k = 0; k < headDepth; ++k) readHeld(head_[size_t(k)], r12, (k - headDepth) * VALUE, speculation);
        if (headDepth) sub(r12, headDepth * VALUE);
        jmp(itemLabel(r_.first), T_NEAR);
        // (the item the code started at: mov leaves the flags as cmp set them)
        L(speculation);
        cmp(dword[r15 + offsetof(Context, atHead)], 0);
        mov(eax, r_.at + SPECULATION_FAILED);
        je(epilogue_, T_NEAR);
        mov(eax, r_.first + SPECULATION_FAILED);
        jmp(epilogue_, T_NEAR);
        L(bail);
        cmp(dword[r15 + offsetof(Context, atHead)], 0);
        mov(eax, r_.at + VARIABLES_CHANGED);
        je(epilogue_, T_NEAR);
        mov(eax, r_.first + VARIABLES_CHANGED);
    }
    L(epilogue_);
    mov(rsp, ptr[r15 + offsetof(Context, savedRsp)]);  // (a frame of lists gone)
    pop(r15);
    pop(r14);
    pop(r13);
    pop(r12);
    pop(rbp);
    pop(rbx);
    ret();
    return !hasUndefinedLabel();
}

// The pages of one compiled loop: written while private, then made
// executable and never writable again.
constexpr size_t REGION_CODE_LIMIT = size_t(256) << 10;

}  // namespace

bool codeMemoryWorks() { return !refused; }

Code compileRegion(const Region& r, const Assumptions& a, const Value* vars, size_t varCount, size_t& bytes,
                   std::vector<SlotUse>& slots, WordEntries& entries) {
    entries = WordEntries{};
    if (refused || mappedBytes + REGION_CODE_LIMIT > CODE_MEMORY_BOUND) return nullptr;
    void* memory = platform::takeCodePages(REGION_CODE_LIMIT);
    if (!memory) return nullptr;
    size_t used = 0;
    bool built = false;
    // First with the body starting on memory alone; then, when its back
    // edge left values in registers, starting with those (a second run of
    // the compiler); should that body's back edge leave others, the first
    // way again.
    std::vector<Held> head = Compiler::defaultHead(r, a);
    std::vector<std::pair<const void*, CallFrame>> sites;
    for (int attempt = 0; attempt < 3; ++attempt) {
        slots.clear();
        std::vector<Held> next;
        bool again = false;
        try {
            Compiler c(r, a, head, memory, REGION_CODE_LIMIT);
            built = c.build(vars, varCount, slots);
            used = c.getSize();
            if (built && r.word) entries = c.entries();
            if (built) sites = c.sites();
            if (built && attempt == 0) again = c.proposedHead(next);
            else if (built && attempt == 1 && !c.headKept()) again = true, next = Compiler::defaultHead(r, a);
        } catch (const std::exception&) {
            built = false;  // too large, or a label the code never placed
        }
        if (!built || !again) break;
        head = next;
    }
    size_t page = platform::pageSize();
    size_t kept = (used + page - 1) / page * page;
    if (!built || kept == 0) {
        platform::releaseCodePages(memory, REGION_CODE_LIMIT);
        slots.clear();
        entries = WordEntries{};
        return nullptr;
    }
    if (kept < REGION_CODE_LIMIT) platform::releaseCodePages(static_cast<char*>(memory) + kept, REGION_CODE_LIMIT - kept);
    if (!platform::makeCodeExecutable(memory, kept)) {
        refused = true;
        slots.clear();
        entries = WordEntries{};
        return nullptr;
    }
    mappedBytes += kept;
    bytes = used;
    for (const auto& [address, frame] : sites) addReturnSite(address, frame);
    return reinterpret_cast<Code>(memory);
}

#else

bool codeMemoryWorks() { return false; }

Code compileRegion(const Region&, const Assumptions&, const Value*, size_t, size_t&, std::vector<SlotUse>&,
                   WordEntries& entries) {
    entries = WordEntries{};
    return nullptr;
}

#endif

}  // namespace zarvex::native
