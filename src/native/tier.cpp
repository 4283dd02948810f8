// The native tier's side of the loop: which items are back edges of loops
// and first items of words' bodies, when they are compiled, and the way
// into and out of their code.
#include <algorithm>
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
// too where the code may start there (the loop's first pass); or a word
// whose body's first item carries it.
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
    uint64_t ends = 0;    // runs that left where the loop (or the word's body) ends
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

// The loops run() found lately, one per slot by the item's place: the same
// few back edges and heads are entered over and over, and the two hash
// lookups cost more than the rest of the way in. Forgotten whenever the
// maps change.
struct Recent {
    const Item* at = nullptr;
    Loop* loop = nullptr;
    bool head = false;
};
constexpr size_t RECENT_SLOTS = 64;
Recent recent[RECENT_SLOTS];

Recent& recentSlot(const Item* at) { return recent[reinterpret_cast<uintptr_t>(at) / sizeof(Item) % RECENT_SLOTS]; }
void forgetRecent() {
    for (Recent& r : recent) r = Recent{};
}

// The code of each word's body that calls run (see wordCode).
std::unordered_map<const UserWord*, WordEntries>& wordCodes() {
    static std::unordered_map<const UserWord*, WordEntries> map;
    return map;
}

void setWordCode(const Loop& l, const WordEntries& entries) {
    if (l.region.word) wordCodes()[l.region.word] = entries;
}

// The code of OP_NATIVE in the loop.
const void* nativeCode = nullptr;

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
    r.count = int32_t(list.size()) - 1;  // the end mark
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

// Whether the interpreter runs the loop's code at its item (OP_NATIVE) or
// the item's own operation.
void enterAt(const Loop& l, bool native) {
    Item& it = const_cast<Item&>(l.region.list[l.region.at]);  // the lists the loop runs are the program's own
    it.op = native ? OP_NATIVE : l.op;
    it.code = native ? nativeCode : l.code;
}

void giveUp(Loop& l) {
    l.given_up = true;
    l.compiled = nullptr;
    setWordCode(l, WordEntries{});
    enterAt(l, false);
    if (l.head) {
        l.head->op = l.headOp;
        l.head->code = l.headCode;
    }
}

// Compiles the loop again when it next runs, or (having compiled it often
// enough) gives it up.
void uncompile(Loop& l) {
    l.compiled = nullptr;
    setWordCode(l, WordEntries{});
    if (l.compilations >= MAX_COMPILATIONS) giveUp(l);
    else if (l.region.word) enterAt(l, true);  // counted again at its calls
}

// A word's body that neither calls nor loops: its code is worth less than
// the way into it from the interpreter, and runs only where compiled code
// calls the word.
bool straightLine(const Region& r) {
    for (int32_t k = r.first; k <= r.end; ++k) {
        const Item& it = r.list[k];
        if (it.kind == MYWORD || it.jump < 0 || (k != r.at && it.op == OP_NATIVE)) return false;
    }
    return true;
}

// Whether a variable that code of u keeps holds no longer what it was
// compiled for, in a way that makes it compile again (a float where it
// took an integer, a list where it took a number or the other way round;
// the mode All compiles before the variables are set).
bool variablesChanged(Loop& u, const Value* vars) {
    for (const SlotUse& s : u.slots) {
        const Value& v = vars[s.slot - 1];
        bool swapped = s.asList != v.isList() && (v.isList() || v.isNumber());
        bool floated = !s.asList && s.asInteger && v.isFloat();
        bool reformed = s.asList && v.isList() && s.packed != v.isPackedList();  // packed, or as Values
        if (!swapped && !floated && !reformed) continue;
        if (floated) u.assumed.numberSlots.push_back(s.slot);
        uncompile(u);
        return true;
    }
    return false;
}

void compile(Loop& l) {
    auto start = std::chrono::steady_clock::now();
    size_t bytes = 0;
    l.slots.clear();
    ++l.compilations;
    WordEntries entries;
    l.compiled = compileRegion(l.region, l.assumed, varTable.data(), varTable.size(), bytes, l.slots, entries);
    setWordCode(l, entries);
    counters.compileNanos +=
        uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
    if (l.compiled) {
        ++counters.compiled;
        counters.codeBytes += bytes;
        if (l.region.word && straightLine(l.region)) enterAt(l, false);
        return;
    }
    ++counters.refused;
    if (!codeMemoryWorks() && refusal.empty()) {
        refusal = "zarvex: the system gave no executable memory: the program runs without native code";
        if (diagnosticsOn) platform::err(refusal + "\n");
    }
    giveUp(l);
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

void markLoops(std::vector<Item>& list, const void* codeOfNative, const UserWord* word) {
    if (word) wordCodes()[word] = WordEntries{};  // the body is readied again
    if (settings.mode == Mode::Off || !available() || !codeMemoryWorks()) return;
    forgetRecent();
    nativeCode = codeOfNative;
    std::vector<Loop*> marked;
    for (size_t k = 0; k < list.size(); ++k) {
        Region r{};
        if (!loopAt(list, k, r)) continue;
        Item* at = &list[k];
        // (a list readied again, or another in the place of one freed, has
        // records left under its items: this one's loops replace them)
        heads().erase(at);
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
            loops().erase(first);
            heads()[first] = &l;
            first->op = OP_NATIVE;
            first->code = codeOfNative;
        }
        marked.push_back(&l);
        k = size_t(r.end);  // the closer's own items keep their operations
    }
    // A word's body: entered at its first item (not a loop's, which no
    // body begins with) and run to its end mark.
    if (word && list.size() > 1 && list.front().op != OP_NATIVE) {
        Item* at = &list.front();
        heads().erase(at);
        Loop& l = loops()[at] = Loop{};
        l.region = Region{list.data(), 0, int32_t(list.size()) - 2, 0, false, word, int32_t(list.size()) - 1};
        l.op = at->op;
        l.code = at->code;
        at->op = OP_NATIVE;
        at->code = codeOfNative;
        marked.push_back(&l);
    }
    for (Loop* l : marked) {
        l->region.unit = l;
        if (settings.mode == Mode::All) compile(*l);
    }
}

Op originalOp(const Item* at) {
    auto found = loops().find(at);
    if (found != loops().end()) return found->second.op;
    return heads().at(at)->headOp;
}

// The items a loop's code must run on average an entry to pay for the way
// in and out (see the end of run).
constexpr uint64_t ITEMS_AN_ENTRY = 50;

const Item* run(const Item* at, Value*& sp, Value* vars, Op& original) {
    Recent& seen = recentSlot(at);
    if (seen.at != at) {
        auto found = loops().find(at);
        const bool head = found == loops().end();
        seen = Recent{at, head ? heads().at(at) : &found->second, head};
    }
    const bool atHead = seen.head;
    Loop& l = *seen.loop;
    const Item* closer = l.region.list + l.region.at;
    original = atHead ? l.headOp : l.op;
    if (!l.compiled) {
        if (atHead || l.given_up || ++l.hits < settings.threshold) return at;
        compile(l);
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
    Loop* left = &l;
    if (ready) {
        // The calls the code may make: as many as callStack has room for,
        // and no deeper than the bound of the machine stack.
        size_t room = std::min(size_t(callStack.limit - callStack.top), size_t(NATIVE_CALL_DEPTH));
        Context c{sp, vars, frame, stack.limit - CACHE_VALUES, 0, atHead, room * 8, &l};
        resume = l.compiled(&c);
        // The code left in the list of the region named (a word it called,
        // at any depth, whose callers' frames are on callStack), or ran a
        // word to its end.
        left = static_cast<Loop*>(const_cast<void*>(c.left));
        items = left->region.list;
        itemCount = left->region.count;
        sp = c.sp;
        if (resume & VARIABLES_CHANGED) {
            // Code that did not start: a variable it keeps holds something
            // else now. Anything but a change that makes it compile again
            // (a string) leaves the loop to the interpreter this time.
            resume &= ~VARIABLES_CHANGED;
            bool again = variablesChanged(*left, vars);
            if (left != &l) return left->region.list + resume;  // a word called, at its first item
            if (again) return entered;
            resume = start;
            ready = false;
        }
        if (ready) {
            l.passes += c.passes;
            ++l.entries;
            ++counters.entries;
        }
        if (resume & SPECULATION_FAILED) {
            // A float where the code took an integer from the stack: from
            // now on it takes numbers of either kind there.
            resume &= ~SPECULATION_FAILED;
            if (left->assumed.stackNumbers || left->compilations >= MAX_COMPILATIONS) {
                giveUp(*left);
            } else {
                left->assumed.stackNumbers = true;
                uncompile(*left);
            }
        }
    }
    const bool own = left == &l;
    // Where the loop ends the code did all it could. A counting loop's
    // code leaves that to its "endfor", whose next count is past the limit:
    // its frame goes, as the item would take it off, and the run goes on
    // after it (rather than through the item's OP_NATIVE once more).
    bool ended = own && resume == l.region.end + 1;
    if (own && ready && frame && resume == l.region.end && countingEnds(*frame)) {
        rstack.pop_back();
        resume = l.region.end + 1;
        ended = true;
    }
    l.ends += ended;
    if (own && resume == start && !ended && ++l.bails > 1000 && l.bails > l.entries / 2) giveUp(l);
    // A loop whose code leaves before the back edge most times (a call or
    // a list in every pass) costs its way in and out for little: it goes
    // back to the interpreter. Every entry starts at the back edge and
    // counts that pass, so a loop that never goes round inside its code
    // has one pass an entry; a short inner loop that runs to its end from
    // there (two or three passes an entry) is not such a loop. So does a
    // word whose code seldom runs its body to the end.
    // A word is judged sooner: its runs are short, and a body that leaves
    // half-way leaves at every run.
    // And a loop that runs to its end but does too little in each run for
    // the way in and out (about 250 instructions) to pay: a pass of its
    // code saves a few instructions an item over the interpreter's, so a
    // loop needs on average some 50 items run an entry.
    if (l.region.word ? l.entries == 64 && l.ends < l.entries / 2 && settings.mode != Mode::All && !l.given_up
                      : l.entries == 512 && settings.mode != Mode::All &&
                            ((l.passes < l.entries + l.entries / 2 && l.ends < l.entries / 2) ||
                             l.passes * uint64_t(l.region.end - l.region.first + 1) < l.entries * ITEMS_AN_ENTRY))
        giveUp(l);
    return left->region.list + resume;
}

const WordEntries* wordCode(const UserWord* word) { return &wordCodes()[word]; }

namespace {
std::unordered_map<const void*, CallFrame>& returnSites() {
    static std::unordered_map<const void*, CallFrame> map;
    return map;
}
}  // namespace

void addReturnSite(const void* address, const CallFrame& frame) { returnSites()[address] = frame; }

void pushFrames(const Context* c, void* const* exitRsp) noexcept {
    // Between the return addresses lie the frames of the lists the words'
    // code keeps (addresses of elements on the heap and counts), which are
    // never the address of code. Room for them all was there when the code
    // started (Context::callRoom).
    const auto& sites = returnSites();
    for (void* const* p = static_cast<void* const*>(c->callBase) - 1; p >= exitRsp; --p) {
        auto found = sites.find(*p);
        if (found != sites.end()) *callStack.top++ = found->second;
    }
}

void reset() {
    forgetRecent();
    loops().clear();
    heads().clear();
    wordCodes().clear();
    counters = Counters{};
}

}  // namespace zarvex::native
