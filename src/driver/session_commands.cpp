// The interactive mode's own commands, its banner, and the names Tab
// offers. The commands begin with ":", which starts no word, number or
// string, so an entry that starts with one is never a program.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/state.hpp"
#include "driver/predefined_words.hpp"
#include "driver/report.hpp"
#include "driver/word_help.hpp"
#include "driver/session.hpp"
#include "values/fold.hpp"
#include "frontend/frontend.hpp"
#include "platform/platform.hpp"
#include "words/stack_words.hpp"

namespace zarvex {

namespace {

// A value in a listing: cut after this many bytes.
constexpr size_t LISTED_BYTES = 80;

// Read only by completionNames; the dispatch in runSessionCommand spells each name again, so a new
// command has to be added in both places, and in HELP to be documented.
const char* const COMMANDS[] = {":help", ":quit", ":words", ":vars", ":load", ":reset", ":report"};

const char* const HELP =
    "Type Zarvex code at the prompt: it runs when you press Enter, against a\n"
    "stack, variables and words that last the whole session; the stack is\n"
    "shown after each entry. An open def, if, while, for, comment or string\n"
    "goes on at the next line (prompt \"   ...>\").\n"
    "\n"
    "  :help          this text\n"
    "  :help WORD     the entry of a predefined word: stack effect, what it does, examples\n"
    "  :quit [code]   leave the session (status code, default 0)\n"
    "  :words         the words you defined\n"
    "  :vars          the variables and their values\n"
    "  :load FILE     run a file in this session\n"
    "  :reset         start afresh: no values, variables, words or files\n"
    "  :report        the whole failure report of the last failure\n"
    "\n"
    "Keys: Tab completes names, Ctrl-C stops a running entry or drops the\n"
    "line being typed, Ctrl-D at an empty prompt leaves.\n";

// Drops blanks at both ends and, at the end only, a carriage return, so "  :load a b \r" becomes
// ":load a b". A line of blanks gives the empty string.
std::string trimmed(const std::string& s) {
    size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t\r");
    return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

// Collects the whole listing before printing, so that an empty result can be told apart and
// answered with a message. An entry of userWords without a body is left out.
void listWords() {
    std::string text;
    for (const UserWord& w : userWords)
        if (w.hasBody) text += w.name + "\n";
    platform::err(text.empty() ? "no words defined\n" : text);
}

void listVariables() {
    std::string text;
    // Names and values alternate in varTable: the name at an even k, its value at k + 1. The bound
    // k + 1 < size also keeps an empty table from being read, and a pair whose name is not a
    // string is skipped.
    for (size_t k = 0; k + 1 < varTable.size(); k += 2)
        if (varTable[k].isStr()) text += varTable[k].strBytes() + " = " + shortValueText(varTable[k + 1], LISTED_BYTES) + "\n";
    platform::err(text.empty() ? "no variables\n" : text);
}

// False ends the session with status set; true keeps it going and leaves status alone.
bool quitWith(const std::string& arg, int& status) {
    if (arg.empty()) {
        status = 0;
        return false;
    }
    char* end = nullptr;
    long code = std::strtol(arg.c_str(), &end, 10);
    // strtol stops at the first character that is no part of the number: for "3x" end points at
    // the "x", so the argument is refused and the session goes on instead of ending with status 3.
    if (*end != '\0') {
        platform::err("zarvex: :quit takes a whole number, not '" + arg + "'\n");
        return true;
    }
    status = int(code);
    return false;
}

void helpOnWord(const std::string& word) {
    std::string text;
    // The result can be ignored because wordHelp fills text either way, with the entry or with the
    // line saying there is none.
    wordHelp(word, text);
    platform::err(text);
}

// Returns what runSessionCommand passes on: true when nothing could be run, otherwise the answer
// of runInSession, which is false when the loaded program ends the session.
bool loadFile(const std::string& path, int& status) {
    if (path.empty()) {
        platform::err("zarvex: :load needs a file name\n");
        return true;
    }
    std::string text;
    // A failed open arrives here as an exception only while platform::exitThrows is set, as
    // runSession does at its start.
    try {
        text = loadCode(path, true);
    } catch (const platform::ProcessExit&) {
        return true;  // "couldn't open" said so
    }
    // Called for its count alone, and only after the file was read: with three entries so far, the
    // file takes 4 and the next one typed is "<entry 5>", while a file that fails to open takes no
    // number.
    entryName();  // the file counts as an entry
    return runInSession(text, status);
}

}  // namespace

// runSession asks this only while no entry is open, so a line beginning with ":" inside an
// unfinished def or string stays part of that entry.
bool isSessionCommand(const std::string& line) {
    std::string t = trimmed(line);
    return !t.empty() && t[0] == ':';
}

// Only :quit and :load can return false; every other branch, an unknown name included, falls
// through to the true at the end. Names are compared as typed, without folding.
bool runSessionCommand(const std::string& line, int& status) {
    std::string t = trimmed(line);
    size_t space = t.find_first_of(" \t");
    // Splits at the first blank only, so an argument may contain blanks itself: ":load my file"
    // gives the name ":load" and the argument "my file". Without a blank, space is npos and the
    // first substr takes the whole line.
    std::string name = t.substr(0, space), arg = space == std::string::npos ? "" : trimmed(t.substr(space));
    if (name == ":help" && arg.empty()) platform::err(HELP);
    else if (name == ":help") helpOnWord(arg);
    else if (name == ":quit") return quitWith(arg, status);
    else if (name == ":words") listWords();
    else if (name == ":vars") listVariables();
    else if (name == ":load") return loadFile(arg, status);
    else if (name == ":reset") {
        resetSession();
        platform::err("the session starts afresh: no values, variables, words or open files\n");
    } else if (name == ":report") {
        platform::err(lastReport().empty() ? "no failure in this session yet\n" : lastReport());
    }
    else platform::err("zarvex: unknown command '" + name + "' (try :help)\n");
    return true;
}

// Only the typed word is folded, not the names it is held against, so a name is offered when its
// stored spelling begins with the folded prefix. An empty word matches every name but offers no
// commands, as these need the ":".
std::vector<std::string> completionNames(const std::string& word) {
    std::string prefix = foldText(word);
    std::vector<std::string> names;
    auto offer = [&](const std::string& name) {
        if (name.compare(0, prefix.size(), prefix) == 0) names.push_back(name);
    };
    if (!prefix.empty() && prefix[0] == ':') {
        for (const char* c : COMMANDS) offer(c);
        return names;
    }
    for (size_t k = 0; k < PredefinedWordCount; ++k) offer(PredefinedWords[k].word);
    for (const UserWord& w : userWords) offer(w.name);
    for (size_t k = 0; k + 1 < varTable.size(); k += 2)
        if (varTable[k].isStr()) offer(varTable[k].strBytes());
    // unique removes only neighbours that are equal, so the sort must come first; a name that is
    // both a user word and a variable is then offered once.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

std::string sessionBanner() {
    char version[32];
    // %g drops trailing zeros, so a version of 2.50 would show as 2.5.
    std::snprintf(version, sizeof version, "%g", VERSION);
    return std::string("Zarvex ") + version + " interactive mode. Type :help for help; :quit or Ctrl-D leaves.\n";
}

}  // namespace zarvex
