// The in-place analysis, inside (see update_analysis.cpp): what each item
// does, the block structure of a list, summaries of what stretches of items
// read and store, liveness, and the following of values on the stack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/item.hpp"
#include "executor/block_tree.hpp"

namespace zarvex::updates {

// A summary lists at most this many variables before it says "any"; a
// "get" looks at most this many items ahead for the "set" that refills.
constexpr size_t SET_LIMIT = 64;
constexpr size_t TAKE_REACH = 256;

// ---- what an item does (item_shapes.cpp) ----

enum Role : uint8_t {
    PLAIN,    // a literal or a predefined word that touches no variable
    READ,     // a variable read
    STORE,    // "var" with its name after it
    TARGET,   // that name
    SKIPPED,  // the name after "getid", never run
    CALL,     // a user word
    BARRIER,  // looks at every variable, or ends the program
    IF, ELSE, ENDIF, WHILE, ENDWHILE, FOR, ENDFOR,
};

// How a predefined word moves the stack, for following a list's place.
enum class Shuffle : uint8_t { Fixed, Swap, Rot, Over, Dup, Nip, Drop, Set, Unknown };

struct WordInfo {
    Role role = PLAIN;
    Shuffle shuffle = Shuffle::Unknown;
    int8_t pops = 0;
    int8_t pushes = 0;
};

const WordInfo& infoOf(WordHandler h);

inline bool isWord(const Item& it, WordHandler h) { return it.kind == WORD && it.handler == h; }

// What each item of a list does, and how its blocks nest (its block tree),
// or irregular when they do not.
struct Shape {
    bool regular = true;
    std::vector<uint8_t> role;
    const BlockTree* blocks = nullptr;
    int32_t partner(size_t k) const { return blocks->partner(int32_t(k)); }  // opener <-> closer
    int32_t firstElse(size_t k) const { return blocks->firstElse(int32_t(k)); }
};

Shape shapeOf(const std::vector<Item>& list, const BlockTree& blocks);

// ---- what a stretch of items reads before it stores (liveness.cpp) ----

struct Summary {
    bool any = false;             // may read any variable
    std::vector<int32_t> reads;   // may read before storing (when not any)
    std::vector<int32_t> stores;  // stores on every path (at most SET_LIMIT of them)
};

void makeAny(Summary& s);
// A read of x before the stretch s.
void readBefore(Summary& s, int32_t x);
Summary everything();
// What a call of the user word of item it does to the variables.
Summary callSummary(const Item& it);

// The summary of a whole list, and of every loop body in it (by opener),
// from the end backwards.
struct ListSummaries {
    Summary whole;
    std::unordered_map<int32_t, Summary> loops;
};

ListSummaries summarize(const std::vector<Item>& list, const Shape& sh);

// Sizes the analysis's tables to the variables there are; before anything else.
void readyAnalysisState();
// Marks each read of the list that the next access of its variable, on
// every path, is a store into it.
std::vector<bool> deadReads(const std::vector<Item>& list, const Shape& sh, const ListSummaries& sums);

// ---- following values on the stack (stack_following.cpp) ----

struct StackFacts {
    bool known = false;
    int32_t reach = 0;
    int32_t net = 0;
};

// How deep a straight-line body reaches into the stack and what it leaves.
StackFacts bodyStackFacts(const std::vector<Item>& list, const Shape& sh);
// The "set" that refills the slot a "get" at g empties, or -1.
int32_t refillOf(const std::vector<Item>& list, const Shape& sh, size_t g);
// Whether the update from the dead read at r needs no journal: its take,
// r itself, or SIZE_MAX (see stack_following.cpp).
size_t plainUpdate(const std::vector<Item>& list, const Shape& sh, size_t r);
// Whether the value read at r is only read, then dropped, before any change.
bool droppedUnchanged(const std::vector<Item>& list, const Shape& sh, size_t r);
// Whether the element of the "get" at g goes straight into arithmetic or
// a comparison (then it is not worth handing out).
bool elementConsumedAtOnce(const std::vector<Item>& list, const Shape& sh, size_t g);

}  // namespace zarvex::updates
