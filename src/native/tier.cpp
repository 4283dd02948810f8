// The native tier's side of the loop: which items are back edges of loops,
// when a loop is compiled, and the way into and out of its code.
#include <chrono>
#include <unordered_map>

#include "core/state.hpp"
#include "native/compile.hpp"
#include "native/native.hpp"
#include "platform/platform.hpp"

namespace zarvex::native {

Settings settings;
Counters counters;
std::string refusal;

namespace {

// A loop whose back edge carries OP_NATIVE, and the first item of its body
// too where the code may start there (the loop's first pass).
struct Loop {
    Region region{};
    Op op = OP_NOP;                // the back edge's own operation
    const void* code = nullptr;    // and where the loop runs it
    Item* head = nullptr;
    Op headOp = OP_NOP;
    const void* headCode = nullptr;
    Code compiled = nullptr;
    Assumptions assumed;
    std::vector<SlotUse> slots;  // the variables the code keeps
    bool given_up = false;
    int32_t hits = 0;
    int32_t compilations = 0;
    uint64_t entries = 0;
    uint64_t bails = 0;  // runs that went straight back to the back edge's own operation
    uint64_t passes = 0;  // back edges the code reached
    uint64_t ends = 0;    // runs that left where the loop ends
};

std::unordered_map<const Item*, Loop>& loops() {
    static std::unordered_map<const Item*, Loop> map;
    return map;
}
// The first items of bodies that carry OP_NATIVE, and their loops (whose
// records stay where they are: the map's nodes never move).
std::unordered_map<const Item*, Loop*>& heads() {
    static std::unordered_map<const Item*, Loop*> map;
    return map;
}

// Whether the code may start at a body's first item: one that carries no
// other loop and whose operation does not look at its own item's
// operation (those run it again as another).
bool mayStartAt(const Item& first) {
    switch (first.op) {
        case OP_NATIVE: case OP_VAR_COPY: case OP_TAKEVAR_COPY: case OP_AND: case OP_OR: return false;
        default: return true;
    }
}

// The loop whose back edge starts at item k of list, if k starts one:
// "endwhile", or the literal or variable its comparison fused into, or a
// structured "endfor".
bool loopAt(const std::vector<Item>& list, size_t k, Region& r) {
    const Item& it = list[k];
    size_t end = k;
    switch (it.op) {
        case OP_ENDWHILE_STATIC: break;
        case OP_LIT_CMP_ENDWHILE_STATIC: end = k + 2; break;
        case OP_VAR_LIT_CMP_ENDWHILE_STATIC: end = k + 3; break;
        case OP_ENDFOR_STATIC: case OP_ENDFOR_ADDED_STATIC: case OP_ENDFOR_SLOT_STATIC: case OP_ENDFOR_DROPPED_STATIC:
            r.counting = true;
            break;
        default: return false;
    }
    if (end >= list.size()) return false;
    const Item& closer = list[end];
    if (r.counting ? closer.op != it.op : closer.op != OP_ENDWHILE_STATIC) return false;
    int64_t first = int64_t(end) + closer.jump;
    if (first < 0 || first > int64_t(end)) return false;
    r.list = list.data();
    r.first = int32_t(first);
    r.end = int32_t(end);
    r.at = int32_t(k);
    return true;
}

// Whether the next count of a counting loop over integers is past its limit.
bool countingEnds(const ForFrame& f) {
    int64_t next = int64_t(f.counter.i) + f.step.i;
    return (f.stepping & STEP_UP) ? next > f.limit.i : next < f.limit.i;
}

// A loop compiles again when what its code took for granted stops holding;
// after this many times it stays interpreted.
constexpr int32_t MAX_COMPILATIONS = 8;

void giveUp(const Item* at, Loop& l) {
    l.given_up = true;
    Item& it = const_cast<Item&>(*at);  // the lists the loop runs are the program's own
    it.op = l.op;
    it.code = l.code;
    if (l.head) {
        l.head->op = l.headOp;
        l.head->code = l.headCode;
    }
}

void compile(const Item* at, Loop& l) {
    auto start = std::chrono::steady_clock::now();
    size_t bytes = 0;
    l.slots.clear();
    ++l.compilations;
    l.compiled = compileRegion(l.region, l.assumed, varTable.data(), varTable.size(), bytes, l.slots);
    counters.compileNanos +=
        uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
    if (l.compiled) {
        ++counters.compiled;
        counters.codeBytes += bytes;
        return;
    }
    ++counters.refused;
    if (!codeMemoryWorks() && refusal.empty()) {
        refusal = "zarvex: the system gave no executable memory: the program runs without native code";
        if (diagnosticsOn) platform::err(refusal + "\n");
    }
    giveUp(at, l);
}

}  // namespace

bool available() {
#if defined(ZARVEX_HAVE_XBYAK) && defined(__x86_64__)
    return true;
#else
    return false;
#endif
}

std::string description() {
    if (available()) return "native code for x86-64";
#if defined(__x86_64__)
    return "no native code (built without the Xbyak assembler): the interpreter alone";
#else
    return "no native code on this processor: the interpreter alone";
#endif
}

void markLoops(std::vector<Item>& list, const void* codeOfNative) {
    if (settings.mode == Mode::Off || !available() || !codeMemoryWorks()) return;
    for (size_t k = 0; k < list.size(); ++k) {
        Region r{};
        if (!loopAt(list, k, r)) continue;
        Item* at = &list[k];
        Loop& l = loops()[at] = Loop{};
        l.region = r;
        l.op = at->op;
        l.code = at->code;
        at->op = OP_NATIVE;
        at->code = codeOfNative;
        Item* first = &list[size_t(r.first)];
        if (r.first != r.at && mayStartAt(*first)) {
            l.head = first;
            l.headOp = first->op;
            l.headCode = first->code;
            heads()[first] = &l;
            first->op = OP_NATIVE;
            first->code = codeOfNative;
        }
        if (settings.mode == Mode::All) compile(at, l);
        k = size_t(r.end);  // the closer's own items keep their operations
    }
}

Op originalOp(const Item* at) {
    auto found = loops().find(at);
    if (found != loops().end()) return found->second.op;
    return heads().at(at)->headOp;
}

const Item* run(const Item* at, Value*& sp, Value* vars, Op& original) {
    auto found = loops().find(at);
    const bool atHead = found == loops().end();
    Loop& l = atHead ? *heads().at(at) : found->second;
    const Item* closer = l.region.list + l.region.at;
    original = atHead ? l.headOp : l.op;
    if (!l.compiled) {
        if (atHead || l.given_up || ++l.hits < settings.threshold) return at;
        compile(at, l);
        if (!l.compiled) return at;
    }
    // (from here on at stands for the loop: its back edge)
    const int32_t start = atHead ? l.region.first : l.region.at;
    const Item* entered = at;
    at = closer;
    // The code starts only where the stack has room for its cache and a
    // counting loop steps over integers, and (as it checks itself) where
    // every variable it keeps holds what it was compiled for.
    bool ready = sp + CACHE_VALUES <= stack.limit;
    ForFrame* frame = nullptr;
    if (l.region.counting) {
        frame = rstack.empty() ? nullptr : &rstack.back();
        ready &= frame && (frame->stepping & (STEP_UP | STEP_DOWN)) != 0;
    }
    int32_t resume = start;
    if (ready) {
        Context c{sp, vars, frame, stack.limit - CACHE_VALUES, 0, atHead};
        resume = l.compiled(&c);
        if (resume & VARIABLES_CHANGED) {
            // A variable that became a float since makes the loop compile
            // again, holding that one as a number; so does a list where the
            // code took a number, or the other way round (the mode All
            // compiles before the variables are set). Anything else (a
            // string) leaves the loop to the interpreter this time.
            for (const SlotUse& u : l.slots) {
                const Value& v = vars[u.slot - 1];
                bool swapped = u.asList != v.isList() && (v.isList() || v.isNumber());
                bool floated = !u.asList && u.asInteger && v.isFloat();
                if (!swapped && !floated) continue;
                if (floated) l.assumed.numberSlots.push_back(u.slot);
                l.compiled = nullptr;
                if (l.compilations >= MAX_COMPILATIONS) giveUp(at, l);
                return entered;
            }
            resume = start;
            ready = false;
        }
        sp = c.sp;
        if (ready) {
            l.passes += c.passes;
            ++l.entries;
            ++counters.entries;
        }
        if (resume & SPECULATION_FAILED) {
            // A float where the code took an integer from the stack: from
            // now on it takes numbers of either kind there.
            resume &= ~SPECULATION_FAILED;
            if (l.assumed.stackNumbers || l.compilations >= MAX_COMPILATIONS) {
                giveUp(at, l);
            } else {
                l.assumed.stackNumbers = true;
                l.compiled = nullptr;
            }
        }
    }
    // Where the loop ends the code did all it could. A counting loop's
    // code leaves that to its "endfor", whose next count is past the limit:
    // its frame goes, as the item would take it off, and the run goes on
    // after it (rather than through the item's OP_NATIVE once more).
    bool ended = resume == l.region.end + 1;
    if (ready && frame && resume == l.region.end && countingEnds(*frame)) {
        rstack.pop_back();
        resume = l.region.end + 1;
        ended = true;
    }
    l.ends += ended;
    if (resume == start && !ended && ++l.bails > 1000 && l.bails > l.entries / 2) giveUp(at, l);
    // A loop whose code leaves before the back edge most times (a call or
    // a list in every pass) costs its way in and out for little: it goes
    // back to the interpreter. Every entry starts at the back edge and
    // counts that pass, so a loop that never goes round inside its code
    // has one pass an entry; a short inner loop that runs to its end from
    // there (two or three passes an entry) is not such a loop.
    if (l.entries == 512 && l.passes < l.entries + l.entries / 2 && l.ends < l.entries / 2 &&
        settings.mode != Mode::All)
        giveUp(at, l);
    return l.region.list + resume;
}

void reset() {
    loops().clear();
    heads().clear();
    counters = Counters{};
}

}  // namespace zarvex::native
