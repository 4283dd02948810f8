/*
 * Holds a constant table of what each predefined word does to the stack and finds a row in it by
 * name. The rows are plain data in static storage; the first lookup builds a hash index over them,
 * and later lookups reuse it. Callers get pointers into the table itself, so there is nothing to
 * free.
 */
#include "tools/stack_effects.hpp"

#include <unordered_map>

namespace zarvex::tools {

namespace {

// Short names keep the rows readable. A claims nothing about the top value, and it also fills the
// result column of the rows that leave no value.
constexpr ValueKind A = ValueKind::Any, N = ValueKind::Num, S = ValueKind::Str, L = ValueKind::List,
                    Q = ValueKind::Seq;
constexpr Rule F = Rule::Fixed;

}  // namespace

// The columns follow the field order of StackEffect, since the rows are initialized by position.
// The depth changes by out minus in for Fixed rows: "len" with 1, 2 raises it by one and leaves a
// number on top, while "rot" with 3, 3 keeps it but needs three values. For other rules the counts
// alone do not suffice: "max" states 1, though with a number on top it takes two.
const StackEffect StackEffects[] = {
    // Arithmetic and mathematics.
    {"+", 2, 1, F, N, false}, {"-", 2, 1, F, N, false}, {"*", 2, 1, F, N, false}, {"/", 2, 1, F, N, false},
    {"mod", 2, 1, F, N, false}, {"neg", 1, 1, F, N, false}, {"abs", 1, 1, F, N, false},
    {"max", 1, 1, Rule::MaxMin, A, false}, {"min", 1, 1, Rule::MaxMin, A, false}, {"sum", 1, 1, F, N, false},
    {"sqrt", 1, 1, F, N, false}, {"rand", 0, 1, F, N, false}, {"sin", 1, 1, F, N, false},
    {"arcsin", 1, 1, F, N, false}, {"cos", 1, 1, F, N, false}, {"arccos", 1, 1, F, N, false},
    {"tan", 1, 1, F, N, false}, {"arctan", 1, 1, F, N, false}, {"log", 1, 1, F, N, false},
    {"sign", 1, 1, F, N, false}, {"int", 1, 1, F, N, false}, {"power", 2, 1, F, N, false},
    {"pi", 0, 1, F, N, false},
    // Conversions.
    {"tonum", 1, 1, F, A, false}, {"tochar", 1, 1, F, Q, false}, {"tostr", 1, 1, F, Q, false},
    {"tolist", 1, 1, Rule::ToList, A, false},
    // Lists and strings.
    {"len", 1, 2, F, N, false}, {"get", 2, 2, F, A, false}, {"set", 3, 1, F, Q, false},
    {"put", 3, 1, F, Q, false}, {"del", 2, 1, F, Q, false}, {"flush", 1, 1, F, A, false},
    {"head", 1, 2, F, A, false}, {"tail", 1, 2, F, Q, false}, {"repeat", 2, 1, F, Q, false},
    {"reverse", 1, 1, F, Q, false}, {"flatten", 1, 1, F, Q, false}, {"split", 1, 1, F, L, false},
    {"trim", 1, 1, F, A, false}, {"subst", 3, 1, F, S, false}, {"slice", 3, 2, F, Q, false},
    {"find", 2, 2, F, N, false}, {"sort", 1, 1, F, Q, false}, {"upper", 1, 1, F, A, false},
    {"lower", 1, 1, F, A, false}, {"chain", 2, 1, F, Q, false},
    // The stack.
    {".", 1, 0, F, A, false}, {"drop", 1, 0, F, A, false}, {"clear", 0, 0, Rule::Clear, A, false},
    {"dup", 1, 2, F, A, true}, {"swap", 2, 2, F, A, false}, {"rot", 3, 3, F, A, false},
    {"nip", 2, 1, F, A, true}, {"over", 2, 3, F, A, false}, {"pstack", 0, 0, F, A, true},
    {"stklen", 0, 1, Rule::StkLen, N, false},
    // Variables, constants, time.
    {"var", 1, 0, Rule::Var, A, false}, {"true", 0, 1, F, N, false}, {"false", 0, 1, F, N, false},
    {"inf", 0, 1, F, N, false}, {"nan", 0, 1, F, N, false}, {"_version", 0, 1, F, N, false},
    {"_platform", 0, 1, F, S, false}, {"time", 0, 1, F, L, false}, {"date", 0, 1, F, L, false},
    {"msec", 0, 1, F, N, false}, {"sleep", 1, 0, F, A, false},
    // Bits.
    {"bitand", 2, 1, F, N, false}, {"bitor", 2, 1, F, N, false}, {"bitxor", 2, 1, F, N, false},
    {"bitnot", 1, 1, F, N, false}, {"int>bit", 2, 1, F, L, false}, {"bit>int", 1, 1, F, N, false},
    // Files.
    {"fopen", 2, 1, F, N, false}, {"fgets", 1, 1, F, A, false}, {"fputs", 2, 0, F, A, false},
    {"fclose", 1, 0, F, A, false},
    // Comparison and logic.
    {"<", 2, 1, F, N, false}, {">", 2, 1, F, N, false}, {"==", 2, 1, F, N, false}, {"!=", 2, 1, F, N, false},
    {"<=", 2, 1, F, N, false}, {">=", 2, 1, F, N, false}, {"and", 2, 1, F, N, false},
    {"or", 2, 1, F, N, false}, {"not", 1, 1, F, N, false}, {"xor", 2, 1, F, N, false},
    // System, console.
    {"cmd", 1, 1, F, N, false}, {"quit", 1, 0, Rule::Quit, A, false}, {"print", 1, 0, F, A, false},
    {"input", 0, 1, Rule::Input, S, false}, {"nl", 0, 0, F, A, true}, {"cls", 0, 0, F, A, true},
    // Control flow.
    {"if", 1, 0, Rule::If, A, false}, {"else", 0, 0, Rule::Else, A, true},
    {"endif", 0, 0, Rule::EndIf, A, true}, {"while", 1, 0, Rule::While, A, false},
    {"endwhile", 1, 0, Rule::EndWhile, A, false}, {"for", 1, 1, Rule::For, N, false},
    {"endfor", 0, 0, Rule::EndFor, A, false}, {"exitfor", 0, 0, Rule::ExitFor, A, true},
    // Words of the executor.
    {"enddef", 0, 0, F, A, true}, {"getid", 0, 1, Rule::GetId, N, false},
    {"exec", 1, 0, Rule::Exec, A, false}, {"argument", 0, 1, F, L, false},
    {"number?", 1, 2, F, N, false}, {"string?", 1, 2, F, N, false},
};

// Must be computed here, where the array's size is known; the header declares it without a bound,
// so sizeof would not compile there.
const size_t StackEffectCount = sizeof StackEffects / sizeof StackEffects[0];

// The name must already be folded, because the comparison is exact: "dup" is found, "DUP" gives
// nullptr.
const StackEffect* stackEffectOf(const std::string& folded) {
    // Built once, on the first call; the language makes that initialization safe when threads call
    // at the same time.
    static const std::unordered_map<std::string, const StackEffect*> byName = [] {
        std::unordered_map<std::string, const StackEffect*> m;
        // emplace keeps the first entry for a key, so a second row with the same word would be
        // ignored without notice.
        for (size_t k = 0; k < StackEffectCount; ++k) m.emplace(StackEffects[k].word, &StackEffects[k]);
        return m;
    }();
    auto it = byName.find(folded);
    return it == byName.end() ? nullptr : it->second;
}

}  // namespace zarvex::tools
