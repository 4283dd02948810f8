// Every predefined word with its handler, in the language's table order.
#include "driver/predefined_words.hpp"

#include <memory>

#include "core/state.hpp"
#include "executor/executor.hpp"
#include "words/stack_words.hpp"
#include "words/arithmetic.hpp"
#include "words/compare_bits.hpp"
#include "words/lists_strings.hpp"
#include "words/conversions.hpp"
#include "words/console_files.hpp"
#include "words/system_time.hpp"

namespace zarvex {

// Binds the spelling of each predefined word to the function that runs it, and turns that one
// table into the lookup structures used elsewhere. The forward direction is a hash map rebuilt
// from the table, at start-up and again before each session entry; the reverse direction is a
// linear scan that names a handler for the crash log. Both read the same rows, so a new word needs
// just its row here. The map is shared global state and is replaced as a whole.
const PredefinedWord PredefinedWords[] = {
    {"+", suma},
    {"-", sub},
    {"*", mul},
    {"/", div},
    {"mod", modulus},
    {"neg", negate},
    {"abs", absolute},
    {"max", maxim},
    {"min", minim},
    {"sum", mysum},
    {"sqrt", mysqrt},
    {"rand", myrnd},
    {"sin", mysin},
    {"arcsin", myarcsin},
    {"cos", mycos},
    {"arccos", myarccos},
    {"tan", mytan},
    {"arctan", myarctan},
    {"log", mylog},
    {"sign", mysign},
    {"int", myint},
    {"power", mypower},
    {"pi", mypi},
    {"tonum", tonum},
    {"tochar", tochar},
    {"tostr", tostr},
    {"tolist", tolist},
    {"len", len},
    {"get", lget},
    {"set", lset},
    {"put", lput},
    {"del", ldel},
    {"flush", lflush},
    {"head", headItem},
    {"tail", tailItem},
    {"repeat", repe},
    {"reverse", rever},
    {"flatten", flat},
    {"split", mysplit},
    {"trim", mytrim},
    {"subst", mysubst},
    {"slice", slice},
    {"find", myfind},
    {"sort", mysort},
    {"upper", myupper},
    {"lower", mylower},
    {"chain", chain},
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
    {"true", consTrue},
    {"false", consFalse},
    {"inf", consINF},
    {"nan", consNAN},
    {"_version", version},
    {"_platform", thePlatform},
    {"time", mytime},
    {"date", mydate},
    {"msec", millisec},
    {"sleep", mysleep},
    {"bitand", bitand_},
    {"bitor", bitor_},
    {"bitxor", bitxor},
    {"bitnot", bitnot},
    {"int>bit", inttobits},
    {"bit>int", bitstoint},
    {"fopen", fopen},
    {"fgets", fgets},
    {"fputs", fputs},
    {"fclose", fclose},
    {"<", less},
    {">", greater},
    {"==", isEqual},
    {"!=", notEqual},
    {"<=", lessOrEqual},
    {">=", greaterOrEqual},
    {"and", isAnd},
    {"or", isOr},
    {"not", isNot},
    {"xor", isXor},
    {"cmd", sysCommand},
    {"quit", ended},
    {"print", printItemStack},
    {"input", input},
    {"nl", newLine},
    {"cls", clearscreen},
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
    {"number?", isANumber},
    {"string?", isAString},
};

// Computed here because the header declares the array without a bound, so sizeof works on it only
// after the definition above.
const size_t PredefinedWordCount = sizeof PredefinedWords / sizeof PredefinedWords[0];

void buildWordDictionary() {
    // Built aside first: memory running out leaves the old one in place.
    auto fresh = std::make_unique<std::unordered_map<std::string, WordHandler>>();
    // Assignment through [] means a repeated word would take its last row's handler.
    for (size_t k = 0; k < PredefinedWordCount; ++k)
        (*fresh)[PredefinedWords[k].word] = PredefinedWords[k].handler;
    // The "enddef" row must exist: [] on a missing key would insert a null handler and store that
    // in nothing.
    nothing = (*fresh)["enddef"];
    // On the first build the pointer may be null, which delete accepts. Pointers or iterators into
    // the old map die here.
    delete wordDictionary;
    wordDictionary = fresh.release();
}

// Forgets the user's definitions too, so it suits start-up and a session reset; between entries
// runEntry calls buildWordDictionary alone, which keeps them.
void initSystem() {
    myWordDictionary.clear();
    userWords.clear();
    buildWordDictionary();
}

// The first matching row wins: "." and "drop" share the handler drop, so a failure in either is
// logged as ".".
const char* wordOfHandler(WordHandler h) {
    for (size_t k = 0; k < PredefinedWordCount; ++k)
        if (PredefinedWords[k].handler == h) return PredefinedWords[k].word;
    // The crash log prints "?" for this.
    return nullptr;
}

}  // namespace zarvex
