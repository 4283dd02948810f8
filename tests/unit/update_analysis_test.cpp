// Which reads of variables move their value to the stack, and which "get"s
// hand their element out, for programs of every shape the analysis has to
// think about: straight runs, blocks, loops, user words, recursion and the
// barriers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/state.hpp"
#include "driver/predefined_words.hpp"
#include "executor/block_tree.hpp"
#include "executor/executor.hpp"
#include "frontend/frontend.hpp"
#include "words/lists_strings.hpp"

using namespace zarvex;

namespace {

// The decisions in a list, in order: for every variable read "P" (moves,
// and the update needs no journal), "M" (moves) or "c" (copies), for every
// "get" "H" (may hand out, needing no journal), "T" (may hand out) or "g",
// for every "set" "R" (refills) or "s". Names after "var" are no reads.
std::string decisions(const std::vector<Item>& list) {
    std::string out;
    for (size_t k = 0; k < list.size(); ++k) {
        const Item& it = list[k];
        if (it.kind == VARIABLE) {
            bool named = k > 0 && list[k - 1].kind == WORD && list[k - 1].handler == setvar;
            if (!named) out += it.op == OP_TAKEVAR || it.op == OP_VAR_UPDATE ? (it.unjournaled ? "P" : "M") : "c";
        } else if (it.kind == WORD && it.handler == lget) {
            out += it.op == OP_TAKE_GET ? (it.unjournaled ? "H" : "T") : "g";
        } else if (it.kind == WORD && it.handler == lset) {
            out += it.op == OP_REFILL_SET ? "R" : "s";
        }
    }
    return out;
}

struct Analysed {
    std::vector<Item> program;
    std::string main;
    std::string word;  // the decisions in the body of the word "w", if any
};

Analysed analyse(const std::string& text) {
    resetState();
    initSystem();
    Analysed a;
    a.program = preprocess2(preprocess1_5(preprocess1(" {} var l {} var t 0 var c " + text)));
    ListTrees trees;
    analyzeUpdates(a.program, 0, trees);
    a.main = decisions(a.program);
    auto w = myWordDictionary.find("w");
    if (w != myWordDictionary.end()) {
        const UserWord& u = userWords[size_t(userWordIndex(w->second))];
        if (u.hasBody) a.word = decisions(*u.body);
    }
    return a;
}

struct Case {
    const char* program;
    const char* main;  // the decisions after the three set-up stores
    const char* word;
};

// Straight runs: any predefined words between the read and the store.
const Case straight[] = {
    {"l 5 chain var l", "P", ""},
    {"l swap 0 put var l", "P", ""},
    {"l 3 get drop dup nip 1 + min 5 chain var l", "Mg", ""},
    // Only read, then dropped: moving it gains nothing.
    {"l 3 get swap drop nip 1 + min 5 chain var l", "cg", ""},
    {"l 2 3 slice nip 5 chain var l", "c", ""},
    {"l head nip l len drop 5 chain var l", "cP", ""},
    {"l l chain var l", "cM", ""},
    {"l 5 chain l print var l", "cM", ""},
    {"l 5 chain", "c", ""},                    // the end of the program may look
    {"l 5 chain var t 0 var l", "M", ""},      // stored elsewhere, then overwritten
    {"l var l l var l", "MM", ""},
    {"def q enddef l getid q exec var l", "c", ""},
    {"l 3 exec var l", "c", ""},
    {"l 5 quit var l", "c", ""},
    {"c 1 + var c", "c", ""},   // into "+" with a literal: the read fuses with both
    {"c c + var c", "cc", ""},  // the second read goes straight into "+": nothing to move for
};

// Blocks: the paths meet at the "if", loop bodies run again.
const Case blocks[] = {
    {"l c if 5 chain else 6 chain endif var l", "Mc", ""},
    {"l c if l print endif var l", "ccM", ""},
    {"c if l 5 chain var l else l 6 chain var l endif", "cPP", ""},
    {"c if l 5 chain else l 6 chain endif var l", "cMM", ""},
    {"l c if var l else var l endif", "Mc", ""},
    {"l c if var l endif", "cc", ""},
    {"l c if 1 else l print else 2 endif var l", "Mcc", ""},  // the middle part never runs
    {"3 for l swap chain var l endfor", "P", ""},
    {"l 3 for chain endfor var l", "M", ""},
    {"l 3 for l print endfor var l", "cc", ""},
    {"3 for l print 5 var l endfor", "M", ""},
    {"l c while 0 endwhile 5 chain var l", "Mc", ""},
    {"c while l 5 chain var l c endwhile", "cPc", ""},
    {"c while l 5 chain c endwhile var l", "ccc", ""},
    {"l 2 for drop 5 var l endfor var l", "M", ""},        // the body runs at least once
    {"l c while 5 var l 0 endwhile l print", "ccc", ""},  // it may not run at all
    {"l c if", "cc", ""},                                 // an "if" never closed: nothing moves
};

// User words: what a call may read or stores.
const Case words[] = {
    {"def w l print enddef l 5 chain w var l", "c", "c"},
    {"def w 1 drop enddef l 5 chain w var l", "M", ""},
    {"def w var l enddef l 5 chain w", "M", ""},
    {"def w var l enddef l 5 chain w l", "Mc", ""},
    {"def v l print enddef def w v enddef l 5 chain w var l", "c", ""},
    {"def w l 5 chain var l enddef w", "", "P"},
    {"def w l 5 chain enddef w var l", "", "c"},           // a word returns to callers that may read
    {"def w c 1 - var c c if w endif enddef l w var l", "M", "cc"},  // «c 1 -»: no move
    {"def w c if l print w endif enddef l w var l", "c", "cc"},
    {"def w getid w exec enddef l w var l", "c", ""},
};

// Handing elements out: the list stays below until the "set" that refills.
const Case takes[] = {
    {"t 1 get 5 2 set 1 set var t", "PHsR", ""},
    {"t c get 5 c set c set var t", "PcHcscR", ""},
    {"t 1 get 7 2 set 1 rot rot rot set var t", "PTsR", ""},
    {"t 1 get dup 5 2 set 1 set var t", "Mgss", ""},
    {"t 1 get over 1 set var t", "Mgs", ""},
    {"t 1 get var l 5 var t", "Mg", ""},
    {"t 1 get pstack 1 set var t", "Mgs", ""},
    {"t 1 get c if 1 endif 1 set var t", "Mgcs", ""},
    {"def w 5 2 set enddef t 1 get w 1 set var t", "PTR", "s"},
    {"def w 5 2 set t drop enddef t 1 get w 1 set var t", "cTR", "sc"},
    // An element that goes straight into arithmetic is not handed out.
    {"t 1 get 1 + 1 set var t", "Pgs", ""},
    {"t c get 2 * c set var t", "Pcgcs", ""},
    {"t 1 get 2 get 1 + 2 set 1 set var t", "PHgsR", ""},
    {"t 1 get 1 swap < 1 set var t", "Pgs", ""},
};

// Updates that need no journal: one change right before the store, or one
// change of an element right before the same index and its refill. A
// "get" whose element is changed otherwise is a read of the list before
// the one change, the "set" (refilling or not) right before the store.
const Case plain[] = {
    {"l 5 chain 6 chain var l", "M", ""},
    {"l 5 chain 1 drop var l", "M", ""},
    {"l len 0 > drop 0 del var l", "P", ""},
    {"l 0 0 / drop 5 chain var l", "P", ""},
    {"t 1 get 5 2 set 7 3 set 1 set var t", "PTssR", ""},
    {"t 1 get 5 2 set 2 set var t", "PTsR", ""},
    {"t 1 get 0 get var c 0 del 1 set var t", "PHgR", ""},
    {"t c 1 + get 5 2 set c 1 + set var t", "PcHscR", ""},
    {"t c get 0 var c 5 2 set c set var t", "PMTscR", ""},
    {"t c get 5 2 set c 1 + set var t", "PcTscR", ""},
    {"t 1 get 5 2 set 1 set 0 0 / drop var t", "MTsR", ""},  // a failure after the change
    {"t 1 get 5 2 set 0 0 / drop 1 set var t", "PTsR", ""},
    {"t c get 1 + c set var t", "Pcgcs", ""},
    {"t c get 1 + c set 1 drop var t", "Mcgcs", ""},
};

void check(const Case& c) {
    Analysed a = analyse(c.program);
    EXPECT_EQ(a.main, c.main) << c.program;
    EXPECT_EQ(a.word, c.word) << c.program;
}

TEST(UpdateAnalysis, StraightRuns) {
    for (const Case& c : straight) check(c);
}

TEST(UpdateAnalysis, Blocks) {
    for (const Case& c : blocks) check(c);
}

TEST(UpdateAnalysis, UserWords) {
    for (const Case& c : words) check(c);
}

TEST(UpdateAnalysis, HandingOut) {
    for (const Case& c : takes) check(c);
}

TEST(UpdateAnalysis, WithoutJournal) {
    for (const Case& c : plain) check(c);
}

// Summaries are bounded: a word that reads very many variables counts as
// reading any, and the analysis of long programs stays linear.
TEST(UpdateAnalysis, ManyVariables) {
    std::string vars, reads;
    for (int k = 0; k < 100; ++k) {
        std::string name("v");
        name += std::to_string(k);
        vars += "0 var " + name + " ";
        reads += name + " drop ";
    }
    Analysed a = analyse(vars + "def w " + reads + "enddef l 5 chain w var l");
    EXPECT_EQ(a.main, "c");
    EXPECT_EQ(a.word, std::string(100, 'c'));
}

}  // namespace
