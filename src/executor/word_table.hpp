// The predefined words, one row each: the one place that says what a word
// is. The dictionary of the front end, --words and the editors' word
// lists, the checker's stack effects, the loop's inline operations and the
// in-place analysis all read their facts from here (word_table.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/item.hpp"

namespace zarvex {

namespace effects {

// What the checker knows of a value: nothing, a number, a string, a list,
// or a string or a list.
enum class ValueKind : uint8_t { Any, Num, Str, List, Seq };

// Words whose effect is not a fixed count, and the words that move the
// place of execution.
enum class Rule : uint8_t {
    Fixed,     // takes `in`, leaves `out`
    Clear,     // empties the stack
    ToList,    // x1 .. xk k -- list, nothing when the top is no number
    Input,     // [prompt] -- line: a string on top is the prompt
    MaxMin,    // a b -- m for a number on top, s -- m for a sequence
    Exec,      // id -- (what the word leaves)
    Quit,      // code -- (the run ends)
    Var,       // x -- and names the variable after it
    GetId,     // -- id of the user word after it
    StkLen,    // -- n, the depth below n
    If, Else, EndIf, While, EndWhile, For, EndFor, ExitFor,
};

}  // namespace effects

// What the in-place analysis makes of a word (update_analysis.hpp): how it
// moves the stack for following a value through it (FIXED: takes `in`,
// leaves `out`; UNKNOWN: not followed through), or the word's part in the
// structure of a list (a store, a word that may look at any variable, the
// blocks).
enum class WordMove : uint8_t {
    FIXED, SWAP, ROT, OVER, DUP, NIP, DROP, SET, UNKNOWN,
    STORE, BARRIER, IF, ELSE, ENDIF, WHILE, ENDWHILE, FOR, ENDFOR,
};

// What the word does to its operands, for following a value on the stack:
// nothing that matters; reads its first (deepest) operand, a sequence,
// and leaves it in its place; changes that sequence (in place when nothing
// else holds it) and leaves the result in its place; takes its operands as
// numbers (an element on its way there is not worth handing out).
enum class WordOperands : uint8_t { ANY, KEEPS_FIRST, CHANGES_FIRST, NUMBERS };

struct WordRow {
    const char* word;  // the name, folded
    WordHandler handler;
    // The stack effect, for the checker.
    int8_t in;                   // values taken (the least the word needs, for the data-dependent ones)
    int8_t out;                  // values left in their place
    effects::Rule rule;
    effects::ValueKind result;   // what the top is afterwards, when the word leaves one
    bool keepsTop;               // the top afterwards is the top before (dup, nip)
    Op op;                       // how the loop runs it: inline, or OP_CALL (its handler)
    WordMove move;
    WordOperands operands;
};

// Every row, in the language's table order (the first row of a handler
// names it in the crash log).
extern const WordRow PredefinedWords[];
extern const size_t PredefinedWordCount;

// The row of a folded name, or of a handler (the first row with it);
// nullptr for none.
const WordRow* wordNamed(const std::string& folded);
const WordRow* wordOfHandlerRow(WordHandler h);

}  // namespace zarvex
