// The keyboard reader: one line at a time, with the interpreter's own echo
// and editing on a terminal, and plain line splitting on a file or pipe.
#include <string>
#include <vector>

#include "platform/platform.hpp"

namespace zarvex::platform {

namespace {

constexpr int END_OF_INPUT_KEY = 26;  // Ctrl-Z
constexpr int CTRL_D = 4;
constexpr int BACKSPACE = 8;
constexpr int DELETE = 127;
constexpr int ESCAPE = 27;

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

// The UTF-8 character that ends line: its length in bytes and its code
// point, or a length of 1 and -1 for a byte that is no part of a whole,
// valid character (each such byte stands alone).
size_t lastCharacter(const std::string& line, long& codePoint) {
    codePoint = -1;
    size_t n = line.size(), k = n;
    while (k > 0 && n - k < 4 && (static_cast<unsigned char>(line[k - 1]) & 0xC0) == 0x80) --k;
    if (k == 0 || k == n) return 1;
    unsigned char lead = static_cast<unsigned char>(line[k - 1]);
    size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
    if (length != n - k + 1 || lead > 0xF4) return 1;
    long cp = lead & (0x7F >> length);
    for (size_t j = k; j < n; ++j) cp = (cp << 6) | (static_cast<unsigned char>(line[j]) & 0x3F);
    // Overlong forms, surrogates and values past U+10FFFF are no characters.
    static const long LEAST[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < LEAST[length] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return 1;
    codePoint = cp;
    return length;
}

// The columns a character takes on the terminal: none for combining
// marks, two for the wide characters of East Asian scripts and emoji.
int columnsOf(long cp) {
    if (cp < 0) return 1;  // a lone byte: the terminal shows one replacement glyph
    if ((cp >= 0x300 && cp <= 0x36F) || (cp >= 0x200B && cp <= 0x200F) || (cp >= 0xFE00 && cp <= 0xFE0F))
        return 0;
    static const long WIDE[][2] = {{0x1100, 0x115F},   {0x2E80, 0x303E},   {0x3041, 0x33FF},
                                   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},
                                   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE30, 0xFE4F},
                                   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x1F300, 0x1F64F},
                                   {0x1F900, 0x1F9FF}, {0x20000, 0x3FFFD}};
    for (const auto& range : WIDE)
        if (cp >= range[0] && cp <= range[1]) return 2;
    return 1;
}

// Backspace erases the last character (all its bytes, and its columns on
// the screen), with the combining marks after it; any other key is typed.
void editKey(int c, std::string& line) {
    if (c == BACKSPACE || c == DELETE) {
        int columns = 0;
        while (!line.empty() && columns == 0) {
            long cp;
            line.resize(line.size() - lastCharacter(line, cp));
            columns = columnsOf(cp);
        }
        for (; columns > 0; --columns) echo("\b \b", 3);
        return;
    }
    char ch = char(c);
    line += ch;
    echo(&ch, 1);
}

bool readFromTerminal(std::string& line) {
    for (;;) {
        int c = readByte();
        if (c < 0 || c == END_OF_INPUT_KEY || c == CTRL_D) return !line.empty();
        if (c == '\r') {
            line += '\n';
            return true;
        }
        editKey(c, line);
    }
}

// Tab: the word being typed grows by what all the names offered for it
// share; when that is nothing, the names are listed under the line.
void completeWord(const std::string& prompt, std::string& line, CompletionSource source) {
    size_t start = line.find_last_of(" \t");
    start = start == std::string::npos ? 0 : start + 1;
    std::vector<std::string> names = source(line.substr(start));
    if (names.empty()) return;
    size_t typed = line.size() - start, shared = names[0].size();
    for (const std::string& n : names) {
        size_t k = 0;
        while (k < shared && k < n.size() && n[k] == names[0][k]) ++k;
        shared = k;
    }
    if (shared > typed) {
        std::string more = names[0].substr(typed, shared - typed);
        if (names.size() == 1) more += ' ';
        for (char c : more) editKey((unsigned char)c, line);
        return;
    }
    if (names.size() < 2) return;
    std::string list = "\n";
    for (const std::string& n : names) list += n + "  ";
    list += "\n" + prompt + line;
    echo(list.data(), list.size());
}

// The rest of an escape sequence (ESC [ digits ; letter, or ESC letter).
void skipEscape() {
    int c = readByte();
    if (c != '[' && c != 'O') return;
    do c = readByte();
    while (c >= 0 && !((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '~'));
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
    if (end == '\r') {
        // The line feed of a CRLF is taken with its line, where that needs
        // no wait (it is read ahead, or the input is a file), so that a
        // command or the next process reading on starts after it.
        int next = peekInputByte();
        if (next == '\n') readInputByte();
        afterCarriageReturn = next == NOT_READ_YET;
    }
    line += '\n';
    return true;
}

}  // namespace

bool editTerminalLine(const std::string& prompt, std::string& line, CompletionSource source) {
    for (;;) {
        int c = readByte();
        if (c < 0 || ((c == CTRL_D || c == END_OF_INPUT_KEY) && line.empty())) return false;
        if (c == '\r' || c == '\n') return true;
        if (c == '\t' && source) completeWord(prompt, line, source);
        else if (c == ESCAPE) skipEscape();
        else if (c >= 0x20 || c == BACKSPACE) editKey(c, line);
    }
}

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
