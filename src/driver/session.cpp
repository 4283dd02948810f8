// The interactive mode. Each entry goes through the front end on its own,
// appended to the tokens, variables and user words of everything before
// it, and then runs against the one data stack. A failure shows its report
// and the session goes on with the stack as the report shows it.
#include "driver/session.hpp"

#include <memory>

#include "driver/predefined_words.hpp"
#include "driver/report.hpp"
#include "driver/run.hpp"
#include "core/state.hpp"
#include "executor/executor.hpp"
#include "values/fold.hpp"
#include "frontend/frontend.hpp"
#include "platform/platform.hpp"
#include "words/stack_words.hpp"

namespace zarvex {

namespace {

constexpr const char* PROMPT = "zarvex> ";
constexpr const char* CONTINUE_PROMPT = "   ...> ";

// Item lists of the entries run so far; bodies defined in them point into
// the body store, so an entry's own list may go once it has run.
std::unique_ptr<std::vector<Item>> entryItems;

void runEntry(const std::string& text) {
    ifstack.clear();
    rstack.clear();
    callStack.clear();
    variableLoan.slot = 0;
    frontEndDone = false;
    buildWordDictionary();
    entryItems = std::make_unique<std::vector<Item>>(preprocess2(preprocess1_5(preprocessMore(text))));
    installItems(*entryItems);
    process();
}

// Runs an entry; false when the session ends (quit), with its status.
bool runGuarded(const std::string& text, int& status) {
    try {
        withFailurePath([&] { runEntry(text); });
    } catch (const FailureShown&) {
        return true;
    } catch (const platform::ProcessExit& e) {
        status = e.status;
        return false;
    }
    return true;
}

}  // namespace

bool entryIsOpen(const std::string& text) {
    int comment = 0;
    bool inString = false, inDefinition = false, nameNext = false;
    std::vector<std::string> tokens;
    splitText(text, tokens);
    for (const std::string& tok : tokens) {
        if (comment > 0) {
            if (tok == "/#") ++comment;
            else if (tok == "#/") --comment;
        } else if (inString) {
            if (tok.back() == '"') inString = false;
        } else if (nameNext) {
            nameNext = false;
        } else if (readLiteral(tok)) {
        } else if (tok[0] == '"') {
            inString = tok.size() < 2 || tok.back() != '"';
        } else if (tok == "/#") {
            comment = 1;
        } else {
            std::string f = foldText(tok);
            if (f == "def") inDefinition = nameNext = true;
            else if (f == "enddef") inDefinition = false;
        }
    }
    return comment > 0 || inString || inDefinition || nameNext;
}

int runSession(const std::vector<std::string>& args) {
    platform::exitThrows = true;
    reportReturns = true;
    startUp(platform::fastCounter());
    platform::installSignalHandlers();
    cmdline = {"zarvex"};
    cmdline.insert(cmdline.end(), args.begin(), args.end());
    initSystem();
    int status = 0;
    if (!args.empty()) {
        try {
            if (!runGuarded(loadCode(args[0], true), status)) return status;
        } catch (const platform::ProcessExit& e) {
            return e.status;  // the file could not be opened
        }
    }
    std::string entry, line;
    int entries = 0;
    while (platform::readLine(entry.empty() ? PROMPT : CONTINUE_PROMPT, line)) {
        entry += line;
        entry += '\n';
        if (entryIsOpen(entry)) continue;
        std::string text;
        try {
            text = expandText(entry, false, "<entry " + std::to_string(++entries) + ">");
        } catch (const platform::ProcessExit&) {
            entry.clear();  // an include that could not be opened: said so, go on
            continue;
        }
        entry.clear();
        if (!runGuarded(text, status)) return status;
        platform::out(stackText());
    }
    platform::out("\n");
    platform::flushOut();
    platform::restoreTerminal();
    return 0;
}

}  // namespace zarvex
