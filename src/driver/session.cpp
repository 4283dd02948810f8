// The interactive mode. Each entry goes through the front end on its own,
// appended to the tokens, variables and user words of everything before
// it, and then runs against the one data stack. An entry costs what its own
// text costs, however much the session holds: variable names are indexed
// as they come, only the entry's new bodies are readied, and the stack is
// shown shortened.
//
// A failure shows its report and the session goes on with the stack as the
// report shows it. Ctrl-C stops a running entry at the loop's next safe
// point and keeps the stack, variables and words as they are there.
#include "driver/session.hpp"

#include <csignal>
#include <memory>
#include <new>

#include "core/state.hpp"
#include "driver/diagnostics.hpp"
#include "driver/options.hpp"
#include "driver/predefined_words.hpp"
#include "driver/report.hpp"
#include "driver/run.hpp"
#include "executor/executor.hpp"
#include "frontend/frontend.hpp"
#include "platform/platform.hpp"
#include "values/fold.hpp"
#include "words/stack_words.hpp"

namespace zarvex {

namespace {

constexpr const char* PROMPT = "zarvex> ";
constexpr const char* CONTINUE_PROMPT = "   ...> ";
// The stack after an entry: this many values from the top, each cut after
// this many bytes.
constexpr size_t SHOWN_VALUES = 20;
constexpr size_t SHOWN_BYTES = 200;

// Item lists of the entries run so far; bodies defined in them point into
// the body store, so an entry's own list may go once it has run.
std::unique_ptr<std::vector<Item>> entryItems;
int entryCount = 0;
// The bodies in the store readied for running: an entry cut short (memory
// running out) may leave bodies stored but not readied; the next one
// readies them.
size_t readiedBodies = 0;

// An entry as the history keeps it: on one line, its lines joined by
// spaces, which separate tokens just as line feeds do; only an include
// directive needs a line of its own.
std::string historyForm(const std::string& entry) {
    std::string text = entry.substr(0, entry.size() - 1);
    for (size_t k = 0; k < text.size(); ++k)
        if (text[k] == '\n' && foldText(text.substr(k + 1, 7)) == "include") return text;
    if (foldText(text.substr(0, 7)) == "include") return text;
    for (char& c : text)
        if (c == '\n') c = ' ';
    return text;
}

void runEntry(const std::string& text) {
    ifstack.clear();
    rstack.clear();
    callStack.clear();
    returnLoanedVariable();
    frontEndDone = false;
    buildWordDictionary();
    entryItems = std::make_unique<std::vector<Item>>(preprocess2(preprocess1_5(preprocessMore(text))));
    installItems(*entryItems, readiedBodies);
    readiedBodies = bodyStore.size();
    printFrontEndDiagnostics();  // a typo, a definition cut short
    process();
}

}  // namespace

bool runInSession(const std::string& text, int& status, bool showStack) {
    try {
        withFailurePath([&] { runEntry(text); });
        // Ctrl-C that came after the last safe point (while a command
        // ran, say) still belongs to this entry.
        if (platform::takeInterrupt()) platform::err("interrupted\n");
    } catch (const FailureShown&) {
        // the report, with its diagnostics, has been shown
    } catch (const platform::Interrupted&) {
        returnLoanedVariable();
        platform::err(diagnosticsOn ? interruptionNote(SIGINT) : "interrupted\n");
    } catch (const platform::ProcessExit& e) {
        status = e.status;
        return false;
    }
    if (!showStack) return true;
    std::string shown = "\n";
    shown += shortStackText(SHOWN_VALUES, SHOWN_BYTES);
    shown += '\n';
    platform::out(shown);
    return true;
}

std::string entryName() { return "<entry " + std::to_string(++entryCount) + ">"; }

void resetSession() {
    platform::closeAllFiles();
    resetState();
    initSystem();
    entryItems.reset();
    entryCount = 0;
    readiedBodies = 0;
}

int runSession(const Invocation& how) {
    platform::exitThrows = true;
    reportReturns = true;
    startUp(platform::fastCounter());
    platform::interruptEntries(true);
    platform::setCompletionSource(completionNames);
    cmdline = how.programCommandLine("zarvex");
    initSystem();
    if (platform::isTerminal(platform::STDIN)) platform::err(sessionBanner());
    int status = 0;
    if (how.source != Invocation::Source::None) {
        try {
            if (!runInSession(programText(how), status, false)) return status;
        } catch (const platform::ProcessExit& e) {
            return e.status;  // the file could not be opened
        }
    }
    std::string entry, line;
    for (;;) {
        platform::LineRead read;
        try {
            read = platform::readLine(entry.empty() ? PROMPT : CONTINUE_PROMPT, line);
        } catch (const platform::ProcessExit& e) {
            return e.status;  // a signal ended the session at the prompt
        }
        if (read == platform::LineRead::End) break;
        if (read == platform::LineRead::Interrupted) {
            entry.clear();
            continue;
        }
        if (entry.empty() && isSessionCommand(line)) {
            platform::addHistory(line);
            if (!runSessionCommand(line, status)) return status;
            continue;
        }
        entry += line;
        entry += '\n';
        if (entryIsOpen(entry)) continue;
        platform::addHistory(historyForm(entry));
        std::string text;
        try {
            text = expandText(entry, false, entryName());
        } catch (const platform::ProcessExit&) {
            entry.clear();  // an include that could not be opened: said so, go on
            continue;
        } catch (const std::bad_alloc&) {
            entry.clear();
            platform::err("zarvex: out of memory: the entry was not run\n");
            continue;
        }
        entry.clear();
        if (!runInSession(text, status)) return status;
    }
    platform::out("\n");
    platform::flushOut();
    platform::restoreTerminal();
    return 0;
}

}  // namespace zarvex
