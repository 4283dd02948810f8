/*
 * Holds the single definition of each global that the interpreter's parts share, and the routine
 * that empties them between runs. INF and NAN start as 0 and get their real values only in
 * resetState(), so it has to run before code relies on either.
 */
#include "core/state.hpp"

#include <cstring>

#include "values/journal.hpp"


namespace zarvex {

DataStack stack;
std::vector<Value> varTable;
std::unordered_map<std::string, int32_t> variableSlotIndex;
size_t variableNamesIndexed = 0;
FrameStack<BlockFrame> ifstack;
std::vector<ForFrame> rstack;
const Item* items = nullptr;
int32_t itemCount = 0;
int32_t pitem = 0;
FrameStack<CallFrame> callStack;
std::vector<std::string> oitems;
std::unordered_map<std::string, WordHandler>* wordDictionary = nullptr;
std::unordered_map<std::string, int32_t> myWordDictionary;
std::deque<UserWord> userWords;
std::vector<Item> programItems;
std::vector<std::unique_ptr<std::vector<Item>>> bodyStore;
std::vector<int32_t> bodyWords;
WordHandler nothing = nullptr;
std::vector<SourceFile> sourceFiles;
std::vector<SourceLine> sourceLines;
std::vector<TokenOrigin> tokenOrigins;
std::string sourceText;
FrontEndNotes frontEndNotes;
RefusedOpen refusedOpen;
bool diagnosticsOn = false;
bool exactOutput = true;
std::vector<VariableLoan> loans;
FrameStack<OpenHole> openHoles;
bool generalPathsOnly = false;
bool bodiesStructured = true;
std::vector<Value> settledValues;
std::vector<std::string> cmdline;
double INF = 0;
double NAN = 0;
const double VERSION = 1.3;
int32_t frontEndToken = 0;
bool frontEndDone = false;
int32_t unrecognizedToken = 0;

namespace {

// Infinity divided by itself is the processor's default NaN, which has its
// sign bit set; its absolute value is the quiet NaN with the sign bit clear.
double makeNan(double inf) {
    volatile double x = inf;
    double n = x / x;
    return std::fabs(n);
}

}  // namespace

// Leaves cmdline, diagnosticsOn, exactOutput and generalPathsOnly as they are, so settings made
// before a reset survive it.
void resetState() {
    stack.clear();
    varTable.clear();
    // The index and its reach go back together with varTable, as old slot numbers would point at
    // values that are gone.
    variableSlotIndex.clear();
    variableNamesIndexed = 0;
    ifstack.clear();
    rstack.clear();
    items = nullptr;
    itemCount = 0;
    pitem = 0;
    callStack.clear();
    oitems.clear();
    // The dictionary is owned here and must come from new; nulling the pointer keeps a second
    // reset from deleting it twice.
    delete wordDictionary;
    wordDictionary = nullptr;
    myWordDictionary.clear();
    userWords.clear();
    programItems.clear();
    bodyStore.clear();
    bodyWords.clear();
    nothing = nullptr;
    frontEndToken = 0;
    frontEndDone = false;
    unrecognizedToken = 0;
    sourceFiles.clear();
    sourceLines.clear();
    tokenOrigins.clear();
    sourceText.clear();
    frontEndNotes = FrontEndNotes{};
    refusedOpen = RefusedOpen{};
    // Loans and holes hold plain pointers to objects the journal keeps, so they go before
    // clearJournal().
    loans.clear();
    openHoles.clear();
    settledValues.clear();
    clearJournal();
    // With no bodies left, the claim that every one is structured holds again.
    bodiesStructured = true;
    volatile double big = 1e308;
    // 1e308 * 10 exceeds the largest double, about 1.8e308, and becomes infinity; volatile makes
    // the multiplication happen at run time.
    INF = big * 10;
    NAN = makeNan(INF);
}

}  // namespace zarvex
