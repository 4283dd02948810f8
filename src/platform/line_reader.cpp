// Reading lines at a prompt for the interactive mode: GNU readline (line
// editing, history in ~/.zarvex_history) when the build found it, else a
// plain reader on standard input.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/platform.hpp"

#ifdef ZARVEX_HAVE_READLINE
#include <readline/history.h>
#include <readline/readline.h>
#endif

namespace zarvex::platform {

namespace {

#ifdef ZARVEX_HAVE_READLINE
std::string historyPath() {
    const char* home = std::getenv("HOME");
    return home && *home ? std::string(home) + "/.zarvex_history" : std::string();
}

bool historyLoaded = false;
#endif

}  // namespace

bool readLine(const std::string& prompt, std::string& line) {
    flushOut();
    restoreTerminal();  // line editing belongs to the reader, not to raw mode
#ifdef ZARVEX_HAVE_READLINE
    if (isTerminal(STDIN)) {
        std::string path = historyPath();
        if (!historyLoaded) {
            historyLoaded = true;
            if (!path.empty()) read_history(path.c_str());
        }
        char* got = readline(prompt.c_str());
        if (!got) return false;
        line = got;
        std::free(got);
        if (!line.empty()) {
            add_history(line.c_str());
            if (!path.empty()) {
                write_history(path.c_str());
                history_truncate_file(path.c_str(), 1000);
            }
        }
        return true;
    }
#endif
    out(prompt);
    flushOut();
    line.clear();
    for (;;) {
        int c = readInputByte();  // the program's "input" reads from the same buffer
        if (c < 0) return !line.empty();
        if (c == '\n') return true;
        line += char(c);
    }
}

}  // namespace zarvex::platform
