// The rows of the predefined words (see word_table.hpp). Columns: name,
// handler; the stack effect (in, out, rule, the kind of the result, keeps
// the top); the loop's operation; how the in-place analysis follows the
// stack through it; what it does to its operands.
#include "executor/word_table.hpp"

#include <unordered_map>

#include "executor/executor.hpp"
#include "words/arithmetic.hpp"
#include "words/compare_bits.hpp"
#include "words/console_files.hpp"
#include "words/conversions.hpp"
#include "words/lists_strings.hpp"
#include "words/stack_words.hpp"
#include "words/system_time.hpp"

namespace zarvex {

namespace {

using R = effects::Rule;
// One-letter names keep the rows of the table in columns. A also fills the result column where a
// word leaves nothing, so the A of "drop" (1 in, 0 out) describes no value, while the A of "get"
// stands for an element that may be of any kind. Q is the entry for words whose result is a string
// or a list, such as "reverse", and S and L are for words that give just the one, such as "subst"
// and "split".
constexpr effects::ValueKind A = effects::ValueKind::Any, N = effects::ValueKind::Num, S = effects::ValueKind::Str,
                             L = effects::ValueKind::List, Q = effects::ValueKind::Seq;
// F belongs to the stack effect column and is not the FIXED of the later column, which comes from
// WordMove. The two vary independently: "swap" has F but moves as SWAP, and "stklen" has a rule of
// its own but moves as FIXED. A new row needs both chosen separately.
constexpr R F = R::Fixed;
using enum WordMove;
using enum WordOperands;

}  // namespace

// Fields are filled by position, so a new row must keep the column order. The out count includes
// operands that stay: "get" takes a list and a position, 2 in, and leaves the list with the
// element above it, 2 out, hence KEEPS_FIRST. "set" takes list, value and position, 3 in, and
// leaves only the changed list, 1 out, hence CHANGES_FIRST. The flag for keeping the top is about
// the value that ends up on top: "nip" removes the value below it and has true, "get" puts an
// element on top and has false.
const WordRow PredefinedWords[] = {
    // Arithmetic and mathematics.
    {"+",         suma,            2, 1, F,           N, false, OP_ADD,         FIXED,    NUMBERS},
    {"-",         sub,             2, 1, F,           N, false, OP_SUB,         FIXED,    NUMBERS},
    {"*",         mul,             2, 1, F,           N, false, OP_MUL,         FIXED,    NUMBERS},
    {"/",         div,             2, 1, F,           N, false, OP_DIV,         FIXED,    ANY},
    {"mod",       modulus,         2, 1, F,           N, false, OP_MOD,         FIXED,    ANY},
    {"neg",       negate,          1, 1, F,           N, false, OP_CALL,        FIXED,    ANY},
    {"abs",       absolute,        1, 1, F,           N, false, OP_CALL,        FIXED,    ANY},
    {"max",       maxim,           1, 1, R::MaxMin,   A, false, OP_MAX,         UNKNOWN,  ANY},
    {"min",       minim,           1, 1, R::MaxMin,   A, false, OP_MIN,         UNKNOWN,  ANY},
    {"sum",       mysum,           1, 1, F,           N, false, OP_CALL,        FIXED,    ANY},
    {"sqrt",      mysqrt,          1, 1, F,           N, false, OP_CALL,        FIXED,    ANY},
    {"rand",      myrnd,           0, 1, F,           N, false, OP_CALL,        FIXED,    ANY},
    {"sin",       mysin,           1, 1, F,           N, false, OP_CALL,        FIXED,    ANY},
    {"arcsin",    myarcsin,        1, 1, F,           N, false, OP_CALL,        FIXED,    ANY},
    {"cos",       mycos,           1, 1, F,           N, false, OP_CALL,        FIXED,    ANY},
    {"arccos",    myarccos,        1, 1, F,           N, false, OP_CALL,        FIXED,    ANY},
    {"tan",       mytan,           1, 1, F,           N, false, OP_CALL,        FIXED,    ANY},
    {"arctan",    myarctan,        1, 1, F,           N, false, OP_CALL,        FIXED,    ANY},
    {"log",       mylog,           1, 1, F,           N, false, OP_CALL,        FIXED,    ANY},
    {"sign",      mysign,          1, 1, F,           N, false, OP_CALL,        FIXED,    ANY},
    {"int",       myint,           1, 1, F,           N, false, OP_CALL,        FIXED,    ANY},
    {"power",     mypower,         2, 1, F,           N, false, OP_CALL,        FIXED,    ANY},
    {"pi",        mypi,            0, 1, F,           N, false, OP_CALL,        FIXED,    ANY},
    // Conversions.
    {"tonum",     tonum,           1, 1, F,           A, false, OP_CALL,        FIXED,    ANY},
    {"tochar",    tochar,          1, 1, F,           Q, false, OP_CALL,        FIXED,    ANY},
    {"tostr",     tostr,           1, 1, F,           Q, false, OP_CALL,        FIXED,    ANY},
    {"tolist",    tolist,          1, 1, R::ToList,   A, false, OP_CALL,        UNKNOWN,  ANY},
    // Lists and strings.
    {"len",       len,             1, 2, F,           N, false, OP_LEN,         FIXED,    KEEPS_FIRST},
    {"get",       lget,            2, 2, F,           A, false, OP_GET,         FIXED,    KEEPS_FIRST},
    {"set",       lset,            3, 1, F,           Q, false, OP_SET,         SET,      CHANGES_FIRST},
    {"put",       lput,            3, 1, F,           Q, false, OP_PUT,         FIXED,    CHANGES_FIRST},
    {"del",       ldel,            2, 1, F,           Q, false, OP_DEL,         FIXED,    CHANGES_FIRST},
    {"flush",     lflush,          1, 1, F,           A, false, OP_CALL,        FIXED,    ANY},
    {"head",      headItem,        1, 2, F,           A, false, OP_HEAD,        FIXED,    KEEPS_FIRST},
    {"tail",      tailItem,        1, 2, F,           Q, false, OP_CALL,        FIXED,    KEEPS_FIRST},
    {"repeat",    repe,            2, 1, F,           Q, false, OP_CALL,        FIXED,    ANY},
    {"reverse",   rever,           1, 1, F,           Q, false, OP_REVERSE,     FIXED,    ANY},
    {"flatten",   flat,            1, 1, F,           Q, false, OP_CALL,        FIXED,    ANY},
    {"split",     mysplit,         1, 1, F,           L, false, OP_CALL,        FIXED,    ANY},
    {"trim",      mytrim,          1, 1, F,           A, false, OP_CALL,        FIXED,    ANY},
    {"subst",     mysubst,         3, 1, F,           S, false, OP_CALL,        FIXED,    ANY},
    {"slice",     slice,           3, 2, F,           Q, false, OP_SLICE,       FIXED,    KEEPS_FIRST},
    {"find",      myfind,          2, 2, F,           N, false, OP_CALL,        FIXED,    KEEPS_FIRST},
    {"sort",      mysort,          1, 1, F,           Q, false, OP_CALL,        FIXED,    ANY},
    {"upper",     myupper,         1, 1, F,           A, false, OP_CALL,        FIXED,    ANY},
    {"lower",     mylower,         1, 1, F,           A, false, OP_CALL,        FIXED,    ANY},
    {"chain",     chain,           2, 1, F,           Q, false, OP_CHAIN,       FIXED,    CHANGES_FIRST},
    // The stack.
    {".",         drop,            1, 0, F,           A, false, OP_DROP,        DROP,     ANY},
    {"drop",      drop,            1, 0, F,           A, false, OP_DROP,        DROP,     ANY},
    {"clear",     clear,           0, 0, R::Clear,    A, false, OP_CALL,        UNKNOWN,  ANY},
    {"dup",       duplicate,       1, 2, F,           A, true, OP_DUP,         DUP,      ANY},
    {"swap",      swap,            2, 2, F,           A, false, OP_SWAP,        SWAP,     ANY},
    {"rot",       rotate,          3, 3, F,           A, false, OP_CALL,        ROT,      ANY},
    {"nip",       nip,             2, 1, F,           A, true, OP_NIP,         NIP,      ANY},
    {"over",      over,            2, 3, F,           A, false, OP_OVER,        OVER,     ANY},
    {"pstack",    pstack,          0, 0, F,           A, true, OP_CALL,        UNKNOWN,  ANY},
    {"stklen",    stklen,          0, 1, R::StkLen,   N, false, OP_CALL,        FIXED,    ANY},
    // Variables, constants, time.
    {"var",       setvar,          1, 0, R::Var,      A, false, OP_CALL,        STORE,    ANY},
    {"true",      consTrue,        0, 1, F,           N, false, OP_CALL,        FIXED,    ANY},
    {"false",     consFalse,       0, 1, F,           N, false, OP_CALL,        FIXED,    ANY},
    {"inf",       consINF,         0, 1, F,           N, false, OP_CALL,        FIXED,    ANY},
    {"nan",       consNAN,         0, 1, F,           N, false, OP_CALL,        FIXED,    ANY},
    {"_version",  version,         0, 1, F,           N, false, OP_CALL,        FIXED,    ANY},
    {"_platform", thePlatform,     0, 1, F,           S, false, OP_CALL,        FIXED,    ANY},
    {"time",      mytime,          0, 1, F,           L, false, OP_CALL,        FIXED,    ANY},
    {"date",      mydate,          0, 1, F,           L, false, OP_CALL,        FIXED,    ANY},
    {"msec",      millisec,        0, 1, F,           N, false, OP_CALL,        FIXED,    ANY},
    {"sleep",     mysleep,         1, 0, F,           A, false, OP_CALL,        FIXED,    ANY},
    // Bits.
    {"bitand",    bitand_,         2, 1, F,           N, false, OP_CALL,        FIXED,    ANY},
    {"bitor",     bitor_,          2, 1, F,           N, false, OP_CALL,        FIXED,    ANY},
    {"bitxor",    bitxor,          2, 1, F,           N, false, OP_CALL,        FIXED,    ANY},
    {"bitnot",    bitnot,          1, 1, F,           N, false, OP_CALL,        FIXED,    ANY},
    {"int>bit",   inttobits,       2, 1, F,           L, false, OP_CALL,        FIXED,    ANY},
    {"bit>int",   bitstoint,       1, 1, F,           N, false, OP_CALL,        FIXED,    ANY},
    // Files.
    {"fopen",     fopen,           2, 1, F,           N, false, OP_CALL,        FIXED,    ANY},
    {"fgets",     fgets,           1, 1, F,           A, false, OP_CALL,        FIXED,    ANY},
    {"fputs",     fputs,           2, 0, F,           A, false, OP_CALL,        FIXED,    ANY},
    {"fclose",    fclose,          1, 0, F,           A, false, OP_CALL,        FIXED,    ANY},
    // Comparison and logic.
    {"<",         less,            2, 1, F,           N, false, OP_LT,          FIXED,    NUMBERS},
    {">",         greater,         2, 1, F,           N, false, OP_GT,          FIXED,    NUMBERS},
    {"==",        isEqual,         2, 1, F,           N, false, OP_EQ,          FIXED,    NUMBERS},
    {"!=",        notEqual,        2, 1, F,           N, false, OP_NE,          FIXED,    NUMBERS},
    {"<=",        lessOrEqual,     2, 1, F,           N, false, OP_LE,          FIXED,    NUMBERS},
    {">=",        greaterOrEqual,  2, 1, F,           N, false, OP_GE,          FIXED,    NUMBERS},
    {"and",       isAnd,           2, 1, F,           N, false, OP_AND,         FIXED,    ANY},
    {"or",        isOr,            2, 1, F,           N, false, OP_OR,          FIXED,    ANY},
    {"not",       isNot,           1, 1, F,           N, false, OP_NOT,         FIXED,    ANY},
    {"xor",       isXor,           2, 1, F,           N, false, OP_CALL,        FIXED,    ANY},
    // System, console.
    {"cmd",       sysCommand,      1, 1, F,           N, false, OP_CALL,        FIXED,    ANY},
    {"quit",      ended,           1, 0, R::Quit,     A, false, OP_CALL,        BARRIER,  ANY},
    {"print",     printItemStack,  1, 0, F,           A, false, OP_CALL,        FIXED,    ANY},
    {"input",     input,           0, 1, R::Input,    S, false, OP_CALL,        UNKNOWN,  ANY},
    {"nl",        newLine,         0, 0, F,           A, true, OP_CALL,        FIXED,    ANY},
    {"cls",       clearscreen,     0, 0, F,           A, true, OP_CALL,        FIXED,    ANY},
    // Control flow.
    {"if",        myif,            1, 0, R::If,       A, false, OP_IF,          IF,       ANY},
    {"else",      myelse,          0, 0, R::Else,     A, true, OP_ELSE,        ELSE,     ANY},
    {"endif",     myendif,         0, 0, R::EndIf,    A, true, OP_ENDIF,       ENDIF,    ANY},
    {"while",     mywhile,         1, 0, R::While,    A, false, OP_CALL,        WHILE,    ANY},
    {"endwhile",  myendwhile,      1, 0, R::EndWhile, A, false, OP_ENDWHILE,    ENDWHILE, ANY},
    {"for",       myfor,           1, 1, R::For,      N, false, OP_CALL,        FOR,      ANY},
    {"endfor",    myendfor,        0, 0, R::EndFor,   A, false, OP_ENDFOR,      ENDFOR,   ANY},
    {"exitfor",   exitfor,         0, 0, R::ExitFor,  A, true, OP_CALL,        UNKNOWN,  ANY},
    // Words of the executor.
    {"enddef",    void_,           0, 0, F,           A, true, OP_CALL,        FIXED,    ANY},
    {"getid",     getid,           0, 1, R::GetId,    N, false, OP_CALL,        BARRIER,  ANY},
    {"exec",      myexec,          1, 0, R::Exec,     A, false, OP_CALL,        BARRIER,  ANY},
    {"argument",  argument,        0, 1, F,           L, false, OP_CALL,        FIXED,    ANY},
    {"number?",   isANumber,       1, 2, F,           N, false, OP_CALL,        FIXED,    KEEPS_FIRST},
    {"string?",   isAString,       1, 2, F,           N, false, OP_CALL,        FIXED,    KEEPS_FIRST},
};

// The count follows from the array itself, so adding or removing a row needs no second edit. The
// division works only where the compiler has seen the whole initializer, which is why it stands
// directly after the table. Both lookup maps below use it as their bound.
const size_t PredefinedWordCount = sizeof PredefinedWords / sizeof PredefinedWords[0];

namespace {

// Built when the process starts: the loop's readying looks words up and
// must not allocate.
const std::unordered_map<WordHandler, const WordRow*> byHandler = [] {
    // The map holds pointers into the table, not copies, and they stay valid because the table
    // lives as long as the process. Objects of one source file are initialized in the order of
    // their definitions, so this map has to stay below the table. Between source files that order
    // is not fixed, so an initializer of a global elsewhere must not count on this map being
    // filled.
    std::unordered_map<WordHandler, const WordRow*> m;
    // emplace leaves an existing key alone, so the first row of a handler wins. This matters for
    // drop, which stands in two rows: the lookup by handler gives the row of ".", never that of
    // "drop". The two rows agree in everything but the name, and they must go on doing so, since a
    // change made only in the second would not be seen through the handler.
    for (size_t k = 0; k < PredefinedWordCount; ++k) m.emplace(PredefinedWords[k].handler, &PredefinedWords[k]);
    // From here on the map is const, so later lookups only read it and neither insert nor
    // allocate.
    return m;
}();

}  // namespace

// Only the tools look words up by name: built at the first lookup.
const WordRow* wordNamed(const std::string& folded) {
    // A static local is initialized once, on the first call, and the language makes other threads
    // wait until that is done. That first call allocates the map and its string keys, so this
    // function does not suit places that must not allocate; the lookup by handler does.
    static const std::unordered_map<std::string, const WordRow*> byName = [] {
        std::unordered_map<std::string, const WordRow*> m;
        // Keys are the names exactly as the table spells them, and nothing here folds the
        // argument. The caller has to pass the folded form: "dup" finds its row, "DUP" finds none.
        // Unlike in the map by handler, "." and "drop" each have their own entry here, since their
        // names differ.
        for (size_t k = 0; k < PredefinedWordCount; ++k) m.emplace(PredefinedWords[k].word, &PredefinedWords[k]);
        return m;
    }();
    auto it = byName.find(folded);
    // A name without a row gives nullptr rather than an error, so the caller must test the result
    // before using it. A row that is found belongs to the table and must not be freed.
    return it == byName.end() ? nullptr : it->second;
}

// Finds the row through the map built at start, with a single hash lookup and no allocation. The
// result is nullptr for a handler that no row lists, which inlineOp relies on for its default.
const WordRow* wordOfHandlerRow(WordHandler h) {
    auto it = byHandler.find(h);
    return it == byHandler.end() ? nullptr : it->second;
}

// Turns a handler into the operation the loop runs for it: lget gives OP_GET, while mysort gives
// OP_CALL because its row says so. For drop the answer comes from the row of ".", which is
// OP_DROP.
Op inlineOp(WordHandler h) {
    const WordRow* w = wordOfHandlerRow(h);
    // A handler without a row falls back to OP_CALL, the same value that many rows carry. The
    // result therefore cannot tell an unlisted handler from a listed one; a caller that needs the
    // difference has to ask wordOfHandlerRow.
    return w ? w->op : OP_CALL;
}

}  // namespace zarvex
