// The keyboard reader: one line at a time, with the interpreter's own echo
// and editing on a terminal, and plain line splitting on a file or pipe.
#include <string>

#include "platform/platform.hpp"

namespace zarvex::platform {

namespace {

constexpr int END_OF_INPUT_KEY = 26;  // Ctrl-Z
constexpr int CTRL_D = 4;
constexpr int BACKSPACE = 8;
constexpr int DELETE = 127;

// A carriage return ended the last redirected line: a line feed that comes
// next belongs to it and is dropped. Deciding this when the next line is
// read, not by reading ahead, keeps a pipe from blocking after the line.
bool afterCarriageReturn = false;

// The echo goes to the console: standard output, or standard error when
// only that is a terminal; never into a file.
void echo(const char* bytes, size_t n) {
    if (isTerminal(STDOUT)) out(bytes, n);
    else if (isTerminal(STDERR)) err(bytes, n);
}

bool readFromTerminal(std::string& line) {
    for (;;) {
        int c = readByte();
        if (c < 0 || c == END_OF_INPUT_KEY || c == CTRL_D) return !line.empty();
        if (c == '\r') {
            line += '\n';
            return true;
        }
        if (c == BACKSPACE || c == DELETE) {
            if (!line.empty()) {
                line.pop_back();
                echo("\b \b", 3);
            }
            continue;
        }
        char ch = char(c);
        line += ch;
        echo(&ch, 1);
    }
}

// A file or pipe: every byte is data; a line ends at a line feed or at a
// carriage return, whose line feed (if it follows) is dropped.
bool readRedirected(std::string& line) {
    if (afterCarriageReturn) {
        afterCarriageReturn = false;
        int c = readByte();
        if (c < 0) return false;
        if (c != '\n') {
            if (c == '\r') {
                afterCarriageReturn = true;
                line += '\n';
                return true;
            }
            line += char(c);
        }
    }
    int end = readInputUntilLineEnd(line);
    if (end < 0) return !line.empty();
    afterCarriageReturn = end == '\r';
    line += '\n';
    return true;
}

}  // namespace

bool readKeyboardLine(std::string& line) {
    line.clear();
    if (isTerminal(STDIN)) {
        enterKeyboardMode();
        // A terminal that refused keyboard mode still edits and echoes by
        // itself, and Enter arrives as a line feed: read it like a pipe.
        if (inKeyboardMode()) return readFromTerminal(line);
    }
    return readRedirected(line);
}

}  // namespace zarvex::platform
