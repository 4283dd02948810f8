// The interpreter's process-wide state, in one place. Everything a run
// touches lives here under the names the rest of the code uses; resetState()
// puts it back to what a fresh process starts with (unit tests rely on it).
#pragma once

#include <cmath>
#undef NAN  // the interpreter's own NAN constant below takes the name

#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/frame_stack.hpp"
#include "core/item.hpp"
#include "values/data_stack.hpp"
#include "values/value.hpp"

namespace zarvex {

// A frame of "if" and "while" blocks on ifstack: the opener's run-time
// position and its two link offsets.
struct BlockFrame {
    int32_t opener;
    int32_t elseOffset;
    int32_t endOffset;
};

// A frame of a counting loop on rstack.
constexpr uint8_t STEP_UP = 1, STEP_DOWN = 2;
// Where an "endfor" that steps inline puts the next count (in the bits
// above the direction): pushed, as the loop's definition says; stored
// into counterSlot when the body begins with «var j»; not made at all
// when the body begins with "drop"; added to the top when the body
// begins with "+". The last three run the body's first item along.
constexpr uint8_t NEXT_PUSHED = 0 << 2, NEXT_INTO_SLOT = 1 << 2, NEXT_DROPPED = 2 << 2, NEXT_ADDED = 3 << 2;
struct ForFrame {
    Value counter;
    Value limit;
    Value step;
    int32_t position;  // pitem of the "for" item
    // How the loop's "endfor" steps it inline: 0 not at all (a counter,
    // limit or step that is no integer, or a step of 0); STEP_UP or
    // STEP_DOWN when they are integers and the step has that sign, which
    // lets the loop step the counter in 32 bits (the sum of two 31-bit
    // integers cannot overflow), plus one of the NEXT_* for where the next
    // count goes.
    uint8_t stepping = 0;
    // The slot of j when the body begins with «var j» (0: it does not), and
    // the list that holds the "for"; the loop's "endfor" in that list jumps
    // without bounds checks and may store the next count into j directly.
    int32_t counterSlot = 0;
    const Item* list = nullptr;
};

// A user-defined word: its folded name and, once the front end has cut it
// out of the item list, its body.
// What the in-place analysis found out about a user word's body (see
// executor/update_analysis.cpp): the variables a call may read before it
// stores them, those every call stores, and how deep into the stack a call
// reaches and how much it leaves, when that is fixed.
struct WordFacts {
    const std::vector<Item>* of = nullptr;  // the body these facts describe
    bool readsAny = true;
    std::vector<int32_t> reads;
    std::vector<int32_t> stores;
    bool stackKnown = false;
    int32_t reach = 0;
    int32_t net = 0;
};

struct UserWord {
    std::string name;
    bool hasBody = false;
    const std::vector<Item>* body = nullptr;
    const Item* bodyItems = nullptr;  // body->data() and its items, its end mark not counted, for calls
    int32_t bodyCount = 0;
    WordFacts facts;
};

// The saved place of a caller while a user word runs.
struct CallFrame {
    const Item* items;
    int32_t count;
    int32_t pitem;
};

extern DataStack stack;
// The variable table: name, value, name, value, ... (1-based slots in the
// front end's terms; varTable[slot - 1] is the value of a resolved item).
extern std::vector<Value> varTable;
// The slot of every variable name in varTable (see variableSlots()), kept
// from one front-end run to the next, and how far into varTable it reaches.
extern std::unordered_map<std::string, int32_t> variableSlotIndex;
extern size_t variableNamesIndexed;
extern FrameStack<BlockFrame> ifstack;
extern std::vector<ForFrame> rstack;

// The list being executed (the program, or the body of the running word),
// its length, and the 1-based position of the current item.
extern const Item* items;
extern int32_t itemCount;
extern int32_t pitem;
extern FrameStack<CallFrame> callStack;

// The raw tokens of the program text, for the error report.
extern std::vector<std::string> oitems;

extern std::unordered_map<std::string, WordHandler>* wordDictionary;
// User words by folded name; the n-th registered name has identifier 5n - 4
// and is userWords[n - 1]. Items point at their UserWord, so the words never
// move once registered (a deque).
extern std::unordered_map<std::string, int32_t> myWordDictionary;
extern std::deque<UserWord> userWords;
// Storage of the program's item list and of every body; bodies never move
// once stored, so running code can point into them.
extern std::vector<Item> programItems;
extern std::vector<std::unique_ptr<std::vector<Item>>> bodyStore;
// The user word (index into userWords) each body in bodyStore was cut out for.
extern std::vector<int32_t> bodyWords;
extern WordHandler nothing;

// Where every token of the program came from: file, line, and the chain of
// includes that brought the file in.
struct SourceFile {
    std::string path;
    int32_t includedFrom;    // index of the including file, or -1
    int32_t includedAtLine;  // line of the directive in that file
};

// A line of the loaded text: where it starts and which file line it is.
struct SourceLine {
    size_t offset;
    int32_t file;
    int32_t line;
};

struct TokenOrigin {
    int32_t file = -1;
    int32_t line = 0;
    int32_t column = 0;  // of the token's first byte, from 1
};

extern std::vector<SourceFile> sourceFiles;
extern std::vector<SourceLine> sourceLines;   // of the text loaded last
extern std::vector<TokenOrigin> tokenOrigins;  // parallel to oitems
// The text loaded last (sourceLines index it), for the lines the
// diagnostics quote.
extern std::string sourceText;

extern std::vector<std::string> cmdline;

extern double INF;
extern double NAN;
extern const double VERSION;

// Where the front end stands while it runs (for its failure report), and
// whether it has finished and the item list exists.
extern int32_t frontEndToken;
extern bool frontEndDone;
// The position in oitems of the token the tokenizer could not recognize
// and stopped at (0: none); a program cut short there that then ends
// normally still ends with status 1.
extern int32_t unrecognizedToken;

// What the front end noticed for the diagnostics; the run never reads it.
// Token positions, 0 for none.
struct FrontEndNotes {
    // The "def", the first token of the string or the "/#" that the front
    // end was still reading when the tokens ran out.
    int32_t openedAt = 0;
    // A definition cut short: the "def" of a definition that stands inside
    // the body of another one, and the "def" of that other one.
    struct NestedDefinition {
        int32_t inner, outer;
    };
    std::vector<NestedDefinition> nested;
    // "for" tokens that no "endfor" follows.
    std::vector<int32_t> unclosedFors;
    // "if" and "while" tokens whose block no "endif" or "endwhile" closes.
    std::vector<int32_t> unclosedBlocks;
};
extern FrontEndNotes frontEndNotes;

// The last "fopen" that the system refused (it pushed -1), for the
// diagnostics of a later file word that gets the -1: the token of the
// fopen, the path and the errno value; token 0 for none.
struct RefusedOpen {
    int32_t token = 0;
    std::string path;
    int error = 0;
};
extern RefusedOpen refusedOpen;

// Whether the notes for people are written on standard error (the driver
// decides before the run; resetState() keeps it).
extern bool diagnosticsOn;
// Whether the run keeps byte for byte to the language's own texts and
// statuses (--exact, ZARVEX_DIAGNOSTICS=0, and every run that does not
// come from the command line). Otherwise a failure and a cut at an
// unrecognized token write one line "zarvex: FILE:LINE:COL: MESSAGE" on
// standard error, and a program cut short that then fails ends with
// status 1 as one that ends normally does. resetState() keeps it.
extern bool exactOutput;

// Whether the executor runs every item through its general path (handlers,
// plain pushes and calls, frames for every block) instead of its fused and
// inline forms; the tests that compare the two set it. resetState() keeps it.
extern bool generalPathsOnly;
// Whether every body readied so far is structured (see static_blocks.cpp).
extern bool bodiesStructured;

// A variable whose value a read moved to the stack for an update that
// stores it back (see executor/loans.cpp): its slot, the object (kept in
// the journal) and the journal's position then, or, once the journal was
// cut short, the old value itself. The slot holds a value of kind LENT
// until the store; a store ends the loan just by overwriting it.
struct VariableLoan {
    int32_t slot;
    Kind kind;
    bool plain;     // kept out of the journal: the update changes the value only right before its store
    int32_t saved;  // the old value in settledValues, or -1
    Counted* object;
    size_t from;
};
// An element that "get" handed out of a list that only the stack holds,
// its slot empty until the "set" that goes with the "get" refills it: the
// list, the 0-based slot, the element (kept in the journal) and the
// journal's position then, or the element as it was once settled.
struct OpenHole {
    ListObj* list;
    size_t index;
    Kind kind;
    bool plain;     // kept out of the journal: the element changes only right before its refill
    int32_t saved;  // the element as it was in settledValues, or -1
    Counted* element;
    size_t from;
};
constexpr Kind LENT = Kind(0x40);
extern std::vector<VariableLoan> loans;
extern FrameStack<OpenHole> openHoles;
// The old values of loans and holes once the journal was cut short.
extern std::vector<Value> settledValues;

void resetState();

inline int32_t userWordIndex(int32_t id) { return (id + 4) / 5 - 1; }

}  // namespace zarvex
