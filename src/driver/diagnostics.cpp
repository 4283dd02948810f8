/*
 * Turns a failure, a cut program or an interruption into text for a person. placeOfFailure picks
 * the token to show and the headline, located prints them with the quoted source line, an explain
 * function adds a meaning chosen by failure number and word, and callChain lists the calls. They
 * read the interpreter's global state (tokens, items, pitem, stack, callStack, front-end notes) as
 * it stands, so they must run before that state changes. Token numbers count from 1, with 0 for
 * none, while oitems is indexed from 0.
 */
#include "driver/diagnostics.hpp"

#include <algorithm>
#include <csignal>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "core/state.hpp"
#include "driver/predefined_words.hpp"
#include "driver/report.hpp"
#include "frontend/open_notes.hpp"
#include "frontend/source_map.hpp"
#include "frontend/suggest.hpp"
#include "platform/platform.hpp"
#include "values/fold.hpp"
#include "words/stack_words.hpp"

namespace zarvex {

namespace {

// Lines of calls shown at each end of a long chain; the middle is counted.
constexpr size_t RECENT_CALLS = 8, FIRST_CALLS = 3;
constexpr size_t LONGEST_QUOTED_LINE = 100;

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// Gives "" for 0, a negative number or one past the end, so callers may ask for the token after
// the last one (opened + 1) without a check of their own.
std::string tokenAtPosition(int32_t token) {
    return token >= 1 && size_t(token) <= oitems.size() ? oitems[token - 1] : "";
}

// The line of a token with a mark under it, each line indented.
std::string quoteLine(int32_t token) {
    std::string line;
    if (!tokenLine(token, line) || token < 1 || size_t(token) > tokenOrigins.size()) return "";
    size_t column = size_t(tokenOrigins[token - 1].column), length = oitems[token - 1].size();
    // Columns count from 1. The cast has turned a negative column into a huge one, so these tests
    // reject it too.
    if (column < 1 || column > line.size() + 1) return "";
    size_t start = 0;
    std::string lead = "    ";
    if (line.size() > LONGEST_QUOTED_LINE) {
        // From column 51 on, the window moves so that the token starts 33 bytes into it: column
        // 120 gives 120 - 1 - 33 = 86, and bytes 86 to 185 are quoted. With column at least 51 the
        // unsigned subtraction cannot wrap.
        if (column > LONGEST_QUOTED_LINE / 2) start = column - 1 - LONGEST_QUOTED_LINE / 3;
        bool cut = line.size() > start + LONGEST_QUOTED_LINE;
        line = line.substr(start, LONGEST_QUOTED_LINE) + (cut ? "..." : "");
        if (start > 0) lead += "...";
    }
    // Sized after "..." may have joined the lead, so that the mark still lines up.
    std::string mark(lead.size(), ' ');
    // Walks the bytes before the token. A tab is copied as a tab, so both lines move to the same
    // stop, and UTF-8 continuation bytes (0x80 to 0xBF) add nothing.
    for (size_t k = start; k + 1 < column; ++k) {
        unsigned char c = (unsigned char)line[k - start];
        if (c == '\t') mark += '\t';
        else if (c < 0x80 || c >= 0xC0) mark += ' ';  // one column for each UTF-8 character
    }
    mark += '^';
    // The caret stands for the first byte, hence the - 1: a token of 5 bytes that fits in the
    // quoted text gets "^~~~~".
    if (length > 1) mark += std::string(std::min(length, line.size() + start + 1 - column) - 1, '~');
    return lead + line + "\n" + mark + "\n";
}

// "zarvex: FILE:LINE:COL: headline": the one line that a failure or a cut
// always writes (unless the output is exact).
std::string summaryLine(int32_t token, const std::string& headline) {
    std::string place = tokenPlace(token);
    return "zarvex: " + (place.empty() ? "" : place + ": ") + headline + "\n";
}

// "FILE:LINE:COL: headline" and the quoted line; the summary line itself
// when summary is set.
std::string located(int32_t token, const std::string& headline, bool summary = false) {
    std::string place = tokenPlace(token);
    // Only the summary form puts "zarvex: " before a known place; the plain form uses "zarvex"
    // just to replace a missing one.
    std::string s = summary ? summaryLine(token, headline)
                            : (place.empty() ? std::string("zarvex") : place) + ": " + headline + "\n";
    s += quoteLine(token);
    for (const std::string& from : includedFrom(token)) s += "  included from " + from + "\n";
    return s;
}

// Whether a block opened at the token lost its closer to the cut at an
// unrecognized token: the opener stands before the cut, and the closer
// comes in the text that the cut left unread.
bool closerCutOff(int32_t opener, const std::string& closer) {
    // Nesting is not tracked: one matching closer after the cut is enough, even if it belonged to
    // another block.
    if (unrecognizedToken <= 0 || opener >= unrecognizedToken) return false;
    // As an index from 0, unrecognizedToken already means the token after the unrecognized one.
    for (size_t k = size_t(unrecognizedToken); k < oitems.size(); ++k)
        if (foldText(oitems[k]) == closer) return true;
    return false;
}

// Call only when hasCut() holds: oitems is indexed without a check.
std::string cutHeadline() {
    return quoted(oitems[unrecognizedToken - 1]) + " is not a word, a variable or a number";
}

bool hasCut() { return unrecognizedToken > 0 && size_t(unrecognizedToken) <= oitems.size(); }

// Gives "?" for an identifier of no user word. The cast makes a negative index huge, so one
// comparison covers both ends.
std::string userWordName(int32_t id) {
    int32_t index = userWordIndex(id);
    return id >= 1 && size_t(index) < userWords.size() ? userWords[index].name : "?";
}

// The user word whose body is the list at items, or "" (exec's callee).
std::string wordOfBody(const Item* body) {
    // Compares addresses, not contents: a list equal to a word's body but stored elsewhere gives
    // "".
    for (const UserWord& w : userWords)
        if (w.hasBody && w.bodyItems == body) return w.name;
    return "";
}

// The item the report points at (see report_error), or null.
const Item* failingItem() {
    if (!frontEndDone || items == nullptr || itemCount == 0) return nullptr;
    // Clamped to 1..itemCount: with 10 items, pitem 0 gives the first item and 11 the tenth.
    int32_t p = pitem < 1 ? 1 : (pitem > itemCount ? itemCount : pitem);
    return &items[p - 1];
}

// Whether the item follows a "getid" (which fails on the item it reads).
bool afterGetid(const Item* it) {
    // The first item has no predecessor, so it > items must be tested before it[-1] is read.
    return it && it > items && foldText(tokenAtPosition(it[-1].token)) == "getid";
}

// The two numbers of "index %d out of bounds, ... length %d".
bool indexAndLength(const std::string& message, long long& index, long long& length) {
    // A result of 2 means that both numbers were read. If the first pattern stores the index and
    // then fails at "reading", the second try overwrites it. Neither number may be used when the
    // result is false.
    return std::sscanf(message.c_str(), "index %lld out of bounds, reading sequence length %lld", &index,
                       &length) == 2 ||
           std::sscanf(message.c_str(), "index %lld out of bounds, assigning to sequence length %lld", &index,
                       &length) == 2;
}

std::string kindOfText(const std::string& value) {
    if (value.empty()) return "value";
    if (value[0] == '{') return "list";
    if (value[0] == '"') return "string";
    return "number";
}

// A definition cut short whose inner "def" names the word, if any.
const FrontEndNotes::NestedDefinition* nestingOf(const std::string& name) {
    // n.inner is the position of the inner "def", so the name is the token after it. Only that
    // side is folded: name must come in folded form. The pointer returned leads into
    // frontEndNotes.nested and holds only while that list is unchanged.
    for (const auto& n : frontEndNotes.nested)
        if (foldText(tokenAtPosition(n.inner + 1)) == name) return &n;
    return nullptr;
}

std::string nestedExplanation(const FrontEndNotes::NestedDefinition& n) {
    std::string outer = foldText(tokenAtPosition(n.outer + 1)), inner = foldText(tokenAtPosition(n.inner + 1));
    return quoted(outer) + " (" + tokenPlace(n.outer) + ") has no enddef of its own before \"def " + inner +
           "\": it takes everything up to the next enddef, and " + quoted(inner) + " gets no definition";
}

// What a front-end failure means.
std::string explainFrontEnd(const std::string& word) {
    // A failing position past the last token means that the program ended while something was
    // open. The token at openedAt then decides: a definition, a comment or, for anything else, a
    // string.
    int32_t opened = frontEndNotes.openedAt;
    if (opened > 0 && frontEndToken > int32_t(oitems.size())) {
        std::string opener = tokenAtPosition(opened);
        if (foldText(opener) == "def") {
            // Tested first, because the text below quotes the token after "def" as the name.
            if (size_t(opened) == oitems.size()) return "\"def\" is the last token: it names no word";
            return "the definition of " + quoted(foldText(tokenAtPosition(opened + 1))) +
                   " that begins here has no enddef: the end of the program came first" +
                   (unrecognizedToken > 0 ? " (the program ends at the token above)" : "");
        }
        if (opener == "/#") return "the comment that begins here is never closed: it needs a matching #/ (comments nest)";
        return "the string that begins here is never closed: a string ends at the first token that ends with a double quote";
    }
    if (word == "else" || word == "endif") return quoted(word) + " belongs to no \"if\": no \"if\" block is open here";
    if (word == "endwhile") return "\"endwhile\" closes no \"while\": no \"while\" block is open here";
    return "";
}

std::string explainPosition(const Failure& f, const Item* it, const std::string& word) {
    // Several causes share the out-of-bounds message, so the order of the tests matters: first the
    // words that give it a meaning of their own, then a stack that is too short, and only what
    // remains is read as a position in a string or list.
    long long index, length;
    if (!indexAndLength(f.message, index, length)) return "";
    if (word == "else" || word == "endif" || word == "endwhile")
        return quoted(word) + " runs without a matching block running (a jump into the middle of a block?)";
    if (word == "endfor" || word == "exitfor") return quoted(word) + " runs while no \"for\" loop is running";
    // For var and getid, a positive index is taken as a read past the last item; a negative one
    // goes on to the stack test below.
    if (word == "var" && index > 0) return "\"var\" is the last item: it names no variable";
    if (word == "getid" && index > 0) return "\"getid\" is the last item: it names no user word";
    // A missing operand shows as a negative index that reaches beyond a length equal to the
    // stack's size. With one value on the stack, index -2 and length 1 give "needs 2 values on the
    // stack, and the stack holds only 1".
    if (it && it->kind == WORD && index < 0 && length == (long long)stack.size() && -index > length) {
        std::string needs = -index == 1 ? "a value" : std::to_string(-index) + " values";
        std::string holds = length == 0 ? "the stack is empty" : "the stack holds only " + std::to_string(length);
        return quoted(word) + " needs " + needs + " on the stack, and " + holds;
    }
    if (length == 0) return "position " + std::to_string(index) + " of an empty string or list";
    return "position " + std::to_string(index) + " is outside the string or list, whose positions run from 1 to " +
           std::to_string(length) + " (or -" + std::to_string(length) + " to -1 from the end)";
}

std::string explainType(const Failure& f, const Item* it, const std::string& word) {
    const std::string prefix = f.number == 120 ? "for loop error, " : "type check failure, ";
    if (f.message.compare(0, prefix.size(), prefix) != 0) return "";
    std::string rest = f.message.substr(prefix.size());
    // Splits at the first " is ": for number 1, "type check failure, x is {1,2}" gives operand "x"
    // and value "{1,2}", and so "cannot take a list as its operand x (here {1,2})".
    size_t is = rest.find(" is ");
    if (is == std::string::npos) return "";
    std::string operand = rest.substr(0, is), value = rest.substr(is + 4);
    // A user word without a body: if an enclosing definition swallowed its def, nestingOf finds
    // that and the text can name the real cause.
    if (operand == "word" && it && it->kind == MYWORD) {
        std::string name = userWordName(it->number);
        const FrontEndNotes::NestedDefinition* n = nestingOf(name);
        if (n) return quoted(name) + " was never defined: " + nestedExplanation(*n);
        return quoted(name) + " was named by a def but never given a body";
    }
    if (operand == "id")
        return "exec runs the user word whose identifier is on top of the stack (getid gives it), and " + value +
               " is the identifier of no user word";
    if (operand == "name") return "\"var\" must be followed by a variable name, not " + value;
    // These numbers ask for a whole number. The general text below would say "cannot take a
    // number" for a value such as 1.5, which would mislead.
    if (f.number == 110 || f.number == 120)
        return quoted(word) + " needs a whole number as its " + operand + ", and got " + value;
    return quoted(word) + " cannot take a " + kindOfText(value) + " as its operand " + operand + " (here " + value + ")";
}

std::string explainSequenceOp(const Failure& f, const std::string& word) {
    // Takes the text between the first parentheses: "(add)" gives op "add", the name "sq_add" and
    // the hint about chain. Without a "(", open is npos, which is not below close, and op stays
    // empty.
    size_t open = f.message.find('('), close = f.message.find(')');
    std::string op = open < close && close != std::string::npos ? f.message.substr(open + 1, close - open - 1) : "";
    if (word == "slice") return "\"slice\" takes its start and length as numbers";
    std::string s = quoted(word) + " works on numbers only, and got a string or a list; there is no word \"sq_" + op +
                    "\" in Zarvex";
    if (op == "add") s += " (to join strings or lists, use chain)";
    return s;
}

// "fopen" refused its mode: the stack still holds the name and the mode.
std::string explainOpenMode() {
    const std::string known = "the modes \"r\", \"w\", \"a\" and \"u\", each with an optional \"b\" for bytes";
    if (stack.empty()) return "\"fopen\" knows " + known;
    std::string s = "\"fopen\" got the mode " + shortValueText(stack.back(), 40) + ", and it knows " + known;
    // A mode text found where the file name belongs suggests that the two were pushed in the wrong
    // order.
    if (stack.size() >= 2 && stack[stack.size() - 2].isStr()) {
        std::string below = stack[stack.size() - 2].strBytes();
        if (below == "r" || below == "w" || below == "a" || below == "u" || below == "rb" || below == "wb" ||
            below == "ab" || below == "ub")
            s += "; the name and the mode look swapped: the name comes first, \"notes.txt\" \"r\" fopen";
    }
    return s;
}

// One failure number can have several causes, which the word, the item before or the message tells
// apart. A number not listed gives "", and failureDiagnostics then names the failing token
// instead.
std::string explainRunTime(const Failure& f, const Item* it, const std::string& word) {
    switch (f.number) {
        case 1:
        case 110:
        case 120: return explainType(f, it, word);
        case 2:
            // The failing item may be getid itself or the one after it, so both are tested before
            // the number is read as a division by 0.
            if (word == "getid" || afterGetid(it)) return "\"getid\" must be followed by the name of a user word";
            if (word == "for") return "a list given to \"for\" holds 2 or 3 numbers: {first,last} or {first,last,step}";
            return "an integer was divided by the integer 0";
        case 3: return "a condition must be a number (0 is false, any other number true), not a string or a list";
        case 4: return "only strings and lists have positions, and " + quoted(word) + " got a number";
        case 6:
        case 106: return explainPosition(f, it, word);
        case 9:
        case 10:
        case 11:
            if (word == "." || word == "drop") return "the stack is empty: there is nothing to drop";
            return "the slice reaches outside the string or list";
        case 14: return explainSequenceOp(f, word);
        case 35: return "the result of \"power\" is too large for a number";
        case 36: return "\"len\" takes a string or a list; a number has no length";
        case 52: return "the count must be a whole number, 0 or more";
        case 54: return "a negative number has no power with a fractional exponent";
        case 57: return "\"fopen\" takes the file name as a string (or a list of character codes)";
        case 58:
            // A refused fopen is blamed only when the file number is exactly -1 and refusedOpen
            // holds a token; other bad numbers get the general text.
            if (f.message == "invalid file number (-1)" && refusedOpen.token > 0)
                return "-1 is what \"fopen\" at " + tokenPlace(refusedOpen.token) + " gave when it could not open " +
                       quoted(refusedOpen.path) + ": " + refusalReason(refusedOpen.error) +
                       " (test the file number: dup -1 == if ... endif)";
            return "that file number is not open: \"fopen\" gives the numbers of the files it opens";
        case 59: return "the file's open mode does not allow this (\"r\" reads, \"w\" and \"a\" write, \"u\" does both)";
        case 61: return explainOpenMode();
        case 65: return "text to write is a string, a character code or a list of character codes";
        case 81: {
            std::string closer = word == "while" ? "endwhile" : "endif";
            return "this " + quoted(word) + " opens a block that no " + quoted(closer) +
                   " closes, so it cannot run (the parameters the message misses are the block's links)";
        }
        case 87: return "\"quit\" ends the program with the integer on top of the stack as its exit status, "
                        "and the top is no integer";
        case 102: return "0 cannot be raised to a power of 0 or less";
        case 103: return "the remainder of a division by 0 is not defined";
        case 111: return "\"bitnot\" works on numbers that fit in 32 bits";
        case 115: return "\"sleep\" takes a number, not a list";
        case FAIL_OUT_OF_MEMORY:
            // 22 is the length of the text compared; change the two together.
            if (f.message.compare(0, 22, "user-word calls nested") == 0)
                return "user words called one another too deep: a recursion that never stops?";
            return "the interpreter ran out of memory";
        case 8: return "\"input\" found the end of standard input";
        default: return "";
    }
}

// The chain of user-word calls, most recent first. Calls from the same
// place in a row (a recursion) make one line with their count, and a long
// chain shows only its most recent and its first lines, with the number of
// calls between them.
std::string callChain() {
    if (!frontEndDone) return "";
    size_t n = callStack.size();
    const CallFrame* frames = callStack.begin();
    // frames[i] holds the caller's item list and its position, counted from 1, so this is the item
    // that made call i. Runs compare these addresses: calls are merged only when the very same
    // item made them. Frame 0 is the oldest call.
    auto callerOf = [&](size_t i) { return &frames[i].items[frames[i].pitem - 1]; };
    auto line = [&](size_t i, size_t times) {
        const Item& caller = *callerOf(i);
        // A user-word item names what it called, but exec does not. Its callee is found by its
        // body: the next frame saved the list that was running when that call was made, and for
        // the newest call it is the current items.
        std::string name = caller.kind == MYWORD ? userWordName(caller.number)
                                                 : wordOfBody(i + 1 < n ? frames[i + 1].items : items);
        std::string how = caller.kind == MYWORD ? ", called at " : ", run by exec at ";
        std::string s = "  in " + quoted(name) + how + tokenPlace(caller.token);
        if (times > 1) s += " (" + std::to_string(times) + " calls in a row)";
        return s + "\n";
    };
    // Runs of frames with the same caller, as [first, end) index ranges.
    struct Run {
        size_t first, end;
    };
    auto runDown = [&](size_t end) {  // the run that ends just below end
        size_t first = end - 1;
        while (first > 0 && callerOf(first - 1) == callerOf(end - 1)) --first;
        return Run{first, end};
    };
    // Needs no stop at top: the recent run that starts there begins where the caller changes, so a
    // run from below ends at or before it.
    auto runUp = [&](size_t first) {  // the run that starts at first
        size_t end = first + 1;
        while (end < n && callerOf(end) == callerOf(first)) ++end;
        return Run{first, end};
    };
    std::vector<Run> recent, oldest;
    // Frames from top up and below bottom are already taken. With 20 calls from 20 different
    // places, the recent runs take frames 19 to 12 and the oldest take 0 to 2, which leaves top 12
    // and bottom 3: "... 9 more calls ...".
    size_t top = n, bottom = 0;
    while (top > bottom && recent.size() < RECENT_CALLS) {
        recent.push_back(runDown(top));
        top = recent.back().first;
    }
    while (bottom < top && oldest.size() < FIRST_CALLS) {
        oldest.push_back(runUp(bottom));
        bottom = oldest.back().end;
    }
    std::string s;
    for (const Run& r : recent) s += line(r.first, r.end - r.first);
    if (bottom < top) {
        // Runs left out may continue the runs on either side of the gap.
        s += "  ... " + std::to_string(top - bottom) + " more calls ...\n";
    }
    // oldest was filled from the first call upward, so it is walked backwards to keep the most
    // recent call first.
    for (size_t k = oldest.size(); k-- > 0;) s += line(oldest[k].first, oldest[k].end - oldest[k].first);
    return s;
}

// The notes on the unrecognized token, cut definitions and open blocks.
std::string frontEndNotesText() {
    std::string s;
    if (hasCut()) {
        int32_t t = unrecognizedToken;
        const std::string& token = oitems[t - 1];
        std::string folded = foldText(token);
        s += located(t, cutHeadline(), true);
        // Index t is the token after the unrecognized one. k is the index of a "def" counted from
        // 0, so its token number is k + 1. The first def found is enough.
        for (size_t k = size_t(t); k + 1 < oitems.size(); ++k)
            if (foldText(oitems[k]) == "def" && foldText(oitems[k + 1]) == folded) {
                s += "  " + quoted(token) + " is defined further on, at " + tokenPlace(int32_t(k + 1)) +
                     ": a word can be used only after its def\n";
                break;
            }
        if (folded == "include") s += "  include works only at the very start of a line\n";
        if (token == "#/") s += "  \"#/\" ends a comment, but no comment is open\n";
        // Upper-casing must change the token for the hint to appear: "#ff" gives "#FF", while
        // "#12" gives none.
        std::string upper = token;
        for (char& c : upper) c = char(std::toupper((unsigned char)c));
        if (upper != token && (token[0] == '#' || token.compare(0, 2, "-#") == 0))
            s += "  hexadecimal digits are written in upper case: " + upper + "\n";
        // A known habit goes before guesses by spelling: nearestNames is asked only when habitHint
        // has nothing to say.
        std::string habit = habitHint(token, reportReturns);
        std::vector<std::string> near = habit.empty() ? nearestNames(token, knownNames()) : std::vector<std::string>{};
        if (!habit.empty()) s += "  in Zarvex, " + habit + "\n";
        if (!near.empty()) {
            s += "  did you mean ";
            for (size_t k = 0; k < near.size(); ++k)
                s += (k == 0 ? "" : k + 1 == near.size() ? " or " : ", ") + quoted(near[k]);
            s += "?\n";
        }
        s += "  the program runs only up to this token: the rest is not read\n";
    }
    for (const auto& n : frontEndNotes.nested)
        s += located(n.inner, "this def begins inside another definition") + "  " + nestedExplanation(n) + "\n";
    // Reported even when the front end failed, unlike the open blocks below. closerCutOff tells an
    // "endfor" that stands in the unread text from one that was never written.
    for (int32_t t : frontEndNotes.unclosedFors)
        s += located(t, closerCutOff(t, "endfor") ? "this \"for\" lost its \"endfor\" to the cut at " +
                                                        tokenPlace(unrecognizedToken) + ": its loop never repeats"
                                                  : "this \"for\" has no \"endfor\": its loop never repeats");
    // Only a program that runs reaches its blocks.
    for (int32_t t : frontEndDone ? frontEndNotes.unclosedBlocks : std::vector<int32_t>{}) {
        // An opener other than "if" is taken as a "while", so a new kind of block would need its
        // own case here.
        std::string opener = foldText(tokenAtPosition(t)), closer = opener == "if" ? "endif" : "endwhile";
        if (closerCutOff(t, closer))
            s += located(t, "this " + quoted(opener) + " lost its " + quoted(closer) + " to the cut at " +
                                tokenPlace(unrecognizedToken) + ": the program fails when it reaches it");
        else
            s += located(t, "this " + quoted(opener) + " has no " + quoted(closer) +
                                ": the program fails when it reaches it (failure 81)");
    }
    return s;
}

// What a failure is called in its headline: its message, or, for one that
// the cut at an unrecognized token caused (a definition or block that lost
// its closer to it), what the cut did, with the message after it.
std::string failureHeadline(const Failure& f, const Item* it, const std::string& word) {
    // Before the front end is done there is no item, so the cut is looked for in the open
    // definition; afterwards only failure 81 at an "if" or "while" is put down to it.
    if (!frontEndDone) {
        int32_t opened = frontEndNotes.openedAt;
        if (opened > 0 && foldText(tokenAtPosition(opened)) == "def" && closerCutOff(opened, "enddef"))
            return "the definition of " + quoted(foldText(tokenAtPosition(opened + 1))) +
                   " lost its enddef to the cut at " + tokenPlace(unrecognizedToken) + " (" + f.message + ")";
        return f.message;
    }
    if (f.number == 81 && it && (word == "if" || word == "while")) {
        std::string closer = word == "if" ? "endif" : "endwhile";
        if (closerCutOff(it->token, closer))
            return "this " + quoted(word) + " lost its " + quoted(closer) + " to the cut at " +
                   tokenPlace(unrecognizedToken) + " (" + f.message + ")";
    }
    // placeOfFailure compares the result with f.message to learn whether the cut was the cause, so
    // in all other cases the message must come back unchanged.
    return f.message;
}

// Where the failure points, what it is, and whether the cut caused it.
struct FailurePlace {
    const Item* it;
    // token is where the failure arose and may lie past the last token; shown is the one quoted to
    // the reader.
    int32_t token, shown;
    std::string word, headline;
    bool causedByCut;
};

FailurePlace placeOfFailure(const Failure& f) {
    FailurePlace p;
    p.it = failingItem();
    p.token = frontEndDone ? (p.it ? p.it->token : 0) : frontEndToken;
    int32_t last = int32_t(oitems.size());
    p.word = foldText(tokenAtPosition(p.token));
    p.shown = p.token;
    // A failure at the end of the program has no token to quote, so the opener of what was left
    // open stands in, or else the last token. failureDiagnostics tells this case by shown !=
    // token.
    if (p.token > last) p.shown = frontEndNotes.openedAt > 0 ? frontEndNotes.openedAt : last;
    p.headline = failureHeadline(f, p.it, p.word);
    p.causedByCut = p.headline != f.message;
    return p;
}

}  // namespace

std::vector<std::string> knownNames() {
    std::vector<std::string> names{"def"};
    for (size_t k = 0; k < PredefinedWordCount; ++k) names.emplace_back(PredefinedWords[k].word);
    for (const UserWord& w : userWords) names.push_back(w.name);
    // The table is walked in pairs with the name first. An unpaired last entry is left out, and a
    // pair whose first entry is no string is skipped.
    for (size_t k = 0; k + 1 < varTable.size(); k += 2)
        if (varTable[k].isStr()) names.push_back(varTable[k].strBytes());
    return names;
}

std::string failureDiagnostics(const Failure& f) {
    // Once the front end is done, its notes are left to printFrontEndDiagnostics, so they are not
    // repeated here.
    std::string s = frontEndDone ? "" : frontEndNotesText();
    FailurePlace p = placeOfFailure(f);
    s += located(p.shown, p.headline, true);
    std::string meaning;
    if (p.causedByCut)
        meaning = "a consequence of the unrecognized token at " + tokenPlace(unrecognizedToken) +
                  ", where the program was cut short: mend that token and this goes too";
    else
        meaning = frontEndDone ? explainRunTime(f, p.it, p.word) : explainFrontEnd(p.word);
    // When shown stands in for a position past the end, there is no failing token to quote, and
    // the meaning stays empty.
    if (meaning.empty() && p.shown == p.token) meaning = "the failing token is " + quoted(tokenAtPosition(p.token));
    if (!meaning.empty()) s += "  " + meaning + "\n";
    s += callChain();
    s += "  the crash log ex.err holds the report with the stack and every variable";
    return "\n" + s;
}

std::string failureSummary(const Failure& f) {
    // A front-end failure after a cut gives two lines, with the unrecognized token first.
    std::string s = !frontEndDone && hasCut() ? summaryLine(unrecognizedToken, cutHeadline()) : "";
    FailurePlace p = placeOfFailure(f);
    s += summaryLine(p.shown, p.headline);
    // summaryLine ends with a line feed, so s is not empty here and loses just that one.
    s.pop_back();
    return "\n" + s;
}

void printFrontEndDiagnostics() {
    std::string s;
    // With the diagnostics on, exactOutput is not consulted; with them off, it decides between one
    // line and silence.
    if (diagnosticsOn) s = frontEndNotesText();
    else if (!exactOutput && hasCut()) s = summaryLine(unrecognizedToken, cutHeadline());
    if (!s.empty()) platform::err(s);
}

std::string interruptionNote(int sig) {
    std::string s = sig == SIGINT ? "interrupted" : "interrupted by signal " + std::to_string(sig);
    const Item* it = failingItem();
    if (!it) return s + "\n";
    std::string place = tokenPlace(it->token);
    if (!place.empty()) s += " at " + place;
    if (!callStack.empty()) {
        // The item that made the newest call tells which word is running; for exec, the word is
        // looked up by the list now in items. With no frames, the program itself is running and no
        // word is named.
        const CallFrame& f = callStack.begin()[callStack.size() - 1];
        const Item& caller = f.items[f.pitem - 1];
        std::string name = caller.kind == MYWORD ? userWordName(caller.number) : wordOfBody(items);
        if (!name.empty()) s += " in " + quoted(name);
    }
    return s + "\n" + callChain();
}

void printNoProgramDiagnostics() {
    platform::err("\nzarvex: name the program to run: zarvex PROGRAM.zvx [ARGUMENTS...]; zarvex -i starts the "
                  "interactive mode, zarvex --help lists the options");
}

}  // namespace zarvex
