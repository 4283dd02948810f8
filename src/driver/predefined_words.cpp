// Every predefined word with its handler, in the language's table order.
#include "driver/predefined_words.hpp"

#include "driver/state.hpp"
#include "executor/executor.hpp"
#include "values/stack_words.hpp"
// (include: arithmetic)
// (include: compare and bits)
// (include: lists and strings)
// (include: conversions)
// (include: console and files)
// (include: system and time)

namespace zarvex {

const PredefinedWord PredefinedWords[] = {
    // (rows 1-23: arithmetic and math)
    // (rows 24-27: conversions)
    // (rows 28-47: lists and strings)
    {".", drop},
    {"drop", drop},
    {"clear", clear},
    {"dup", duplicate},
    {"swap", swap},
    {"rot", rotate},
    {"nip", nip},
    {"over", over},
    {"pstack", pstack},
    {"stklen", stklen},
    {"var", setvar},
    // (rows 59-68: constants, time and sleep)
    // (rows 69-74: bits)
    // (rows 75-78: files)
    // (rows 79-88: comparison and logic)
    // (row 89: cmd)
    {"quit", ended},
    {"print", printItemStack},
    // (rows 92-94: input, nl, cls)
    {"if", myif},
    {"else", myelse},
    {"endif", myendif},
    {"while", mywhile},
    {"endwhile", myendwhile},
    {"for", myfor},
    {"endfor", myendfor},
    {"exitfor", exitfor},
    {"enddef", void_},
    {"getid", getid},
    {"exec", myexec},
    {"argument", argument},
    // (rows 107-108: number?, string?)
};

const size_t PredefinedWordCount = sizeof PredefinedWords / sizeof PredefinedWords[0];

void initSystem() {
    delete wordDictionary;
    wordDictionary = new std::unordered_map<std::string, WordHandler>();
    myWordDictionary.clear();
    userWords.clear();
    for (size_t k = 0; k < PredefinedWordCount; ++k)
        (*wordDictionary)[PredefinedWords[k].word] = PredefinedWords[k].handler;
    nothing = (*wordDictionary)["enddef"];
}

const char* wordOfHandler(WordHandler h) {
    for (size_t k = 0; k < PredefinedWordCount; ++k)
        if (PredefinedWords[k].handler == h) return PredefinedWords[k].word;
    return nullptr;
}

}  // namespace zarvex
