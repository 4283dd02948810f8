// Reading lines at a prompt for the interactive mode: GNU readline (line
// editing, Tab completion, history in ~/.zarvex_history) when the build
// found it, else the interpreter's own editor on a terminal, else plain
// lines from a file or pipe.
//
// readline runs in its callback mode under a poll() of our own, so that a
// signal (which cuts poll short with EINTR, see signals.cpp) acts at once:
// SIGINT gives up the line, a signal that ends the run ends it.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform.hpp"

#ifdef ZARVEX_HAVE_READLINE
#include <readline/history.h>
#include <readline/readline.h>
#endif

namespace zarvex::platform {

namespace {

CompletionSource completionSource = nullptr;

#ifdef ZARVEX_HAVE_READLINE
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

void prepareReadline() {
    static bool prepared = false;
    if (prepared) return;
    prepared = true;
    rl_readline_name = "zarvex";
    rl_catch_signals = 0;  // signals are received elsewhere
    rl_basic_word_break_characters = " \t\n";
    rl_attempted_completion_function = complete;
    std::string path = historyPath();
    if (!path.empty()) read_history(path.c_str());
}

bool lineDone = false;
bool lineEnded = false;
std::string lineRead;

void onLine(char* got) {
    lineDone = true;
    lineEnded = got == nullptr;
    if (got) {
        lineRead = got;
        std::free(got);
    }
    rl_callback_handler_remove();
}

LineRead readWithReadline(const std::string& prompt, std::string& line) {
    prepareReadline();
    lineDone = false;
    rl_callback_handler_install(prompt.c_str(), onLine);
    // Leaves readline's terminal modes however this ends (a signal that
    // ends the run throws from checkSafePoint()).
    struct Installed {
        ~Installed() {
            if (!lineDone) rl_callback_handler_remove();
        }
    } installed;
    while (!lineDone) {
        pollfd p = {0, POLLIN, 0};
        int r = ::poll(&p, 1, -1);
        if (r < 0 && errno == EINTR) {
            if (takeInterrupt()) {
                rl_free_line_state();
                rl_callback_sigcleanup();
                rl_replace_line("", 0);
                // Written before readline leaves the terminal: leaving
                // returns the cursor to the start of the line.
                out("^C\n");
                flushOut();
                return LineRead::Interrupted;
            }
            checkSafePoint();
            continue;
        }
        if (r < 0) return LineRead::End;
        rl_callback_read_char();
    }
    if (lineEnded) return LineRead::End;
    line = lineRead;
    return LineRead::Line;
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
                if (!editTerminalLine(prompt, line, completionSource)) return LineRead::End;
                out("\n");
                return LineRead::Line;
            }
        }
        return readPlainLine(line);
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
    if (!path.empty() && append_history(1, path.c_str()) != 0) write_history(path.c_str());  // a first entry
    if (!path.empty()) history_truncate_file(path.c_str(), 1000);
#else
    (void)entry;
#endif
}

}  // namespace zarvex::platform
