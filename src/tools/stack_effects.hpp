// What every predefined word takes from the stack and leaves on it, for the
// static checker. Most words have a fixed effect; the others are marked
// with the rule that decides their effect from what is on the stack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zarvex::tools {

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

struct StackEffect {
    const char* word;
    int8_t in;         // values taken (the least the word needs, for the data-dependent ones)
    int8_t out;        // values left in their place
    Rule rule;
    ValueKind result;  // what the top is afterwards, when the word leaves one
    bool keepsTop;     // the top afterwards is the top before (dup, nip)
};

// The effect of a predefined word by its folded name; nullptr when the name
// is no predefined word.
const StackEffect* stackEffectOf(const std::string& folded);

// The whole table, for the test that every predefined word is in it.
extern const StackEffect StackEffects[];
extern const size_t StackEffectCount;

}  // namespace zarvex::tools
