// Reading lines at a prompt for the interactive mode: GNU readline (line
// editing, Tab completion, history in ~/.zarvex_history) when the build
// found it, else the interpreter's own editor on a terminal, else plain
// lines from a file or pipe.
//
// readline runs in its ordinary blocking mode, reading its keys through
// readKey() below. Its callback mode is not used: there a prefix key
// (Ctrl-X) that ends an incremental search (Ctrl-R) leaves the library's
// key-sequence state half made, and the next key (Enter) reads through a
// null pointer. A signal cuts readKey()'s read() short (EINTR, see
// signals.cpp); readKey() then answers every further request with the end
// of input, which makes readline give up the line and return, and the
// request is taken once readline has let go of the terminal: SIGINT gives
// up the line, a signal that ends the run ends it. Nothing is thrown
// through the library's frames.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/history_file.hpp"
#include "platform/platform.hpp"
#include "platform/terminal_modes.hpp"

#ifdef ZARVEX_HAVE_READLINE
#include <readline/history.h>
#include <readline/readline.h>
#endif

namespace zarvex::platform {

namespace {

CompletionSource completionSource = nullptr;

#ifdef ZARVEX_HAVE_READLINE
constexpr size_t HISTORY_KEPT = 1000;  // entries in the file

std::string historyPath() {
    const char* home = std::getenv("HOME");
    return home && *home ? std::string(home) + "/.zarvex_history" : std::string();
}

// Tab: the names the session offers; after ":load" readline's own file
// name completion.
std::vector<std::string> matches;
size_t nextMatchIndex = 0;

char* nextMatch(const char* text, int state) {
    if (state == 0) {
        matches = completionSource ? completionSource(text) : std::vector<std::string>();
        nextMatchIndex = 0;
    }
    return nextMatchIndex < matches.size() ? strdup(matches[nextMatchIndex++].c_str()) : nullptr;
}

char** complete(const char* text, int start, int) {
    if (start > 0 && std::strncmp(rl_line_buffer, ":load", 5) == 0) return nullptr;
    rl_attempted_completion_over = 1;
    return rl_completion_matches(text, nextMatch);
}

// Set once readKey() met a signal's request: from then on it gives
// readline the end of input until readline returns.
bool givingUp = false;

// The end of the keys, for a line that ends or is given up. readline
// cannot take it everywhere: a paste that ends with it loses its
// terminating NUL (readline then reads past its buffer), and a question
// (Tab's "Display all 108 possibilities? (y or n)", its "--More--") asks
// again for ever. While readline is in such a reader (RL_STATE_MOREINPUT)
// it is given the keys that close a paste and answer no; only then, or
// after a few rounds, the end.
constexpr char CLOSING_KEYS[] = "\x1b[201~n";
constexpr size_t CLOSING_ROUNDS = 8;
size_t closingKeysGiven = 0;

int endOfKeys() {
    constexpr size_t n = sizeof CLOSING_KEYS - 1;
    if ((rl_readline_state & RL_STATE_MOREINPUT) && closingKeysGiven < n * CLOSING_ROUNDS)
        return (unsigned char)CLOSING_KEYS[closingKeysGiven++ % n];
    return EOF;
}

int readKey(FILE*) {
    if (givingUp) return endOfKeys();
    lineEditorHasTerminal();
    int c = readTerminalKey();
    if (c >= 0) return c;
    if (c == KEY_INTERRUPTED) {
        givingUp = true;
        // What readline's own signal handling does at this point: the
        // line's undo list and its history entry's saved state go, so
        // that leaving the line does not revert a history entry through
        // an undo list that no longer fits it (a double free).
        rl_free_line_state();
        rl_replace_line("", 0);
        // Shown where the cursor is, before readline leaves the line
        // (leaving returns the cursor to the start of the line).
        if (interruptPending()) {
            out("^C");
            flushOut();
        }
    }
    return endOfKeys();
}

void prepareReadline() {
    static bool prepared = false;
    if (prepared) return;
    prepared = true;
    rl_readline_name = "zarvex";
    rl_catch_signals = 0;  // signals are received elsewhere
    rl_getc_function = readKey;
    rl_basic_word_break_characters = " \t\n";
    rl_attempted_completion_function = complete;
    std::string path = historyPath();
    if (!path.empty())
        for (const std::string& entry : readHistoryFile(path.c_str())) add_history(entry.c_str());
}

LineRead readWithReadline(const std::string& prompt, std::string& line) {
    prepareReadline();
    for (;;) {
        givingUp = false;
        closingKeysGiven = 0;
        lineEditorStarts();
        char* got = readline(prompt.c_str());
        lineEditorEnds();
        bool gaveUp = givingUp;
        givingUp = false;
        if (got && !gaveUp) line = got;
        std::free(got);
        if (!gaveUp) {
            failOnInputError();
            return got ? LineRead::Line : LineRead::End;
        }
        if (takeInterrupt()) {
            out("\n");
            flushOut();
            return LineRead::Interrupted;
        }
        checkSafePoint();
    }
}
#endif

// A line from a file or pipe, without its line feed (and a carriage return
// before it).
LineRead readPlainLine(std::string& line) {
    for (;;) {
        int c = readByte();
        if (c < 0) return line.empty() ? LineRead::End : LineRead::Line;
        if (c == '\n') break;
        line += char(c);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return LineRead::Line;
}

}  // namespace

void setCompletionSource(CompletionSource source) { completionSource = source; }

LineRead readLine(const std::string& prompt, std::string& line) {
    line.clear();
    flushOut();
    bool terminal = isTerminal(STDIN);
#ifdef ZARVEX_HAVE_READLINE
    if (terminal) {
        suspendKeyboardMode();  // line editing belongs to readline; keys typed ahead stay
        return readWithReadline(prompt, line);
    }
#endif
    out(prompt);
    flushOut();
    try {
        if (terminal) {
            enterKeyboardMode();
            if (inKeyboardMode()) {
                bool got = editTerminalLine(prompt, line, completionSource);
                failOnInputError();
                if (!got) return LineRead::End;
                out("\n");
                return LineRead::Line;
            }
        }
        LineRead read = readPlainLine(line);
        failOnInputError();
        return read;
    } catch (const Interrupted&) {
        if (terminal) out("^C\n");
        return LineRead::Interrupted;
    }
}

void addHistory(const std::string& entry) {
#ifdef ZARVEX_HAVE_READLINE
    if (!isTerminal(STDIN) || entry.empty()) return;
    add_history(entry.c_str());
    std::string path = historyPath();
    if (!path.empty()) appendHistoryFile(path.c_str(), entry, HISTORY_KEPT);
#else
    (void)entry;
#endif
}

}  // namespace zarvex::platform
