// "input", "nl", "cls", and the file words "fopen", "fgets", "fputs" and
// "fclose".
//
// File numbers: 0 is the keyboard, 1 the console output, 2 the error
// output; "fopen" gives 3 and up. Entry k of openFiles holds file number
// k + 3. A closed entry goes on a free list and the most recently released
// number is given out first; "-9 fclose" closes every file and empties the
// table. Files in text mode drop every carriage return on reading and write
// each line feed as carriage return + line feed; byte mode ("b") leaves the
// bytes alone. The console and the error output are never translated.
#include "words/console_files.hpp"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/failure.hpp"
#include "core/state.hpp"
#include "platform/platform.hpp"
#include "core/stack.hpp"

namespace zarvex {

namespace {

// "input" at the end of the input with nothing typed (Ctrl-D or Ctrl-Z at
// an empty line, or the end of a file or pipe) fails with number 8, "end
// of input", a number no other failure uses. "fgets" on 0 gives -1 there
// instead, so a program that must see the end reads with "0 fgets".
constexpr int FAIL_END_OF_INPUT = 8;

constexpr int CLOSE_ALL = -9;
constexpr int FIRST_FILE = 3;

struct OpenFileEntry {
    platform::FileHandle* handle = nullptr;  // nullptr once closed
    bool canRead = false;
    bool canWrite = false;
    bool text = false;
};

std::vector<OpenFileEntry> openFiles;
std::vector<size_t> freeEntries;  // released entries, the most recent last
// The platform's count of closeAllFiles() calls when the table was last
// valid: every end of a run closes all files behind the table's back (a
// failure in the interactive mode, each of the fuzzer's runs), and the
// table then starts afresh, as after "-9 fclose".
uint64_t tableGeneration = 0;

void forgetAllFiles() {
    openFiles.clear();
    freeEntries.clear();
    tableGeneration = platform::allFilesClosedCount();
}

// The table of open files, emptied first when the files were closed since.
std::vector<OpenFileEntry>& fileTable() {
    if (tableGeneration != platform::allFilesClosedCount()) forgetAllFiles();
    return openFiles;
}

// A write to a file that the system refused (a full disk, the file-size
// limit, an I/O error): the program's files are closed with what was
// written before, and the run ends with the same status as for lost
// standard output.
[[noreturn]] void failWrite(int32_t fn, const std::string& path, int error) {
    raiseFailure(platform::WRITE_FAILED, "cannot write file " + std::to_string(fn) + " (\"" + path +
                                             "\"): " + std::strerror(error));
}

// A read the system refused (an I/O error, a folder as standard input, a
// closed standard input) is no end of input: the run ends, with the same
// status as for a lost write.
[[noreturn]] void failRead(const std::string& what, int error) {
    raiseFailure(platform::READ_FAILED, "cannot read " + what + ": " + std::strerror(error));
}

void checkKeyboardRead() {
    if (int error = platform::takeInputError()) failRead("standard input", error);
}

void checkWrite(int32_t fn, platform::FileHandle* handle) {
    if (int error = platform::takeWriteError(handle)) failWrite(fn, platform::filePath(handle), error);
}

[[noreturn]] void failFileMode() { raiseFailure(59, "wrong file mode for attempted operation"); }

[[noreturn]] void failFileNumber(int32_t fn) {
    raiseFailure(58, "invalid file number (" + std::to_string(fn) + ")");
}

// A file number must be an integer; anything else is a type check failure.
int32_t fileNumber(const Value& fn) {
    if (!fn.isInt()) failTypeCheck("fn", fn);
    return fn.i;
}

// The open entry of a file number of "fopen" (3 and up). Failure 58 for a
// negative number or one beyond the table, 59 for a closed file or one
// opened without the access asked for.
OpenFileEntry& openEntry(int32_t fn, bool forWriting) {
    std::vector<OpenFileEntry>& table = fileTable();
    if (fn < 0 || size_t(fn) >= table.size() + FIRST_FILE) failFileNumber(fn);
    OpenFileEntry& e = table[size_t(fn) - FIRST_FILE];
    if (!e.handle || !(forWriting ? e.canWrite : e.canRead)) failFileMode();
    return e;
}

// The byte a number stands for in text to write or in a file name: the
// lowest 8 bits of the integer, a float first rounded to the nearest one.
char byteOf(const Value& number) {
    if (number.isInt()) return char(number.i & 0xFF);
    double r = std::nearbyint(number.d);
    if (!std::isfinite(r)) return 0;
    double low = std::fmod(r, 256.0);
    if (low < 0) low += 256.0;
    return char(int(low));
}

// The bytes of a string, a number or a list of numbers; failure
// `nestedFailure` for a list holding a string or list.
std::string bytesOf(const Value& v, int nestedFailure, const char* nestedMessage) {
    if (v.isStr()) return v.strBytes();
    if (v.isNumber()) return std::string(1, byteOf(v));
    std::string bytes;
    bytes.reserve(v.listItems().size());
    for (const Value& e : v.listItems()) {
        if (!e.isNumber()) raiseFailure(nestedFailure, nestedMessage);
        bytes += byteOf(e);
    }
    return bytes;
}

// Closes the file of entry k; a write that failed ends the run.
void closeEntry(size_t k) {
    OpenFileEntry& e = openFiles[k];
    std::string path = platform::filePath(e.handle);
    int error = platform::closeFile(e.handle);
    e = OpenFileEntry();
    if (error) failWrite(int32_t(k) + FIRST_FILE, path, error);
}

struct OpenMode {
    platform::FileMode mode;
    bool canRead, canWrite, text;
};

// "r", "w", "a" or "u" (either case), alone or followed by "b" or "B" for
// byte mode; a character code in place of a one-character string.
bool parseMode(const Value& v, OpenMode& m) {
    std::string s;
    if (v.isStr()) s = v.strBytes();
    else if (v.isByte()) s = std::string(1, char(v.i));
    else return false;
    if (s.size() == 2 && (s[1] == 'b' || s[1] == 'B')) m.text = false;
    else if (s.size() == 1) m.text = true;
    else return false;
    switch (s[0] | 0x20) {
        case 'r': m.mode = platform::FileMode::Read; m.canRead = true; m.canWrite = false; return true;
        case 'w': m.mode = platform::FileMode::Write; m.canRead = false; m.canWrite = true; return true;
        case 'a': m.mode = platform::FileMode::Append; m.canRead = false; m.canWrite = true; return true;
        case 'u': m.mode = platform::FileMode::Update; m.canRead = true; m.canWrite = true; return true;
        default: return false;
    }
}

}  // namespace

// [prompt] -- line : a string on top is written as the prompt and taken
// off. The line loses its line feed, except that an empty line gives the
// one-character string "\n". A line cut short by the end of the input is
// kept whole. The end of the input with nothing typed fails; the prompt is
// gone by then.
void input() {
    if (!stack.empty() && stack.back().isStr()) {
        platform::out(stack.back().strBytes());
        stack.pop_back();
    }
    std::string line;
    bool got = platform::readKeyboardLine(line);
    checkKeyboardRead();
    if (!got) raiseFailure(FAIL_END_OF_INPUT, "end of input");
    if (line.size() > 1 && line.back() == '\n') line.pop_back();
    pile(Value::str(std::move(line)));
}

// -- : a line feed on the console.
void newLine() { platform::out("\n", 1); }

// -- : clears the terminal and homes the cursor.
void clearscreen() { platform::clearScreen(); }

// name mode -- fn : fn is the new file number, or -1 when the system
// refuses the file (or the fuzzing build does not allow the path).
void fopen() {
    const Value& name = at(-2);
    const Value& mode = at(-1);
    if (name.isNumber()) failTypeCheck("filepath", name);
    std::string path = bytesOf(name, 57, "invalid file name");
    OpenMode m;
    if (!parseMode(mode, m)) raiseFailure(61, "invalid open mode");
    std::vector<OpenFileEntry>& table = fileTable();
    errno = EACCES;  // a path the build does not allow
    platform::FileHandle* handle = platform::pathAllowed(path) ? platform::openFile(path, m.mode) : nullptr;
    if (!handle) {
        refusedOpen = RefusedOpen{items && pitem >= 1 && pitem <= itemCount ? items[pitem - 1].token : 0, path, errno};
        replaceTwo(Value::integer(-1));
        return;
    }
    size_t k;
    if (!freeEntries.empty()) {
        k = freeEntries.back();
        freeEntries.pop_back();
    } else {
        k = table.size();
        table.emplace_back();
    }
    table[k] = OpenFileEntry{handle, m.canRead, m.canWrite, m.text};
    replaceTwo(Value::integer(int32_t(k) + FIRST_FILE));
}

// fn -- line : the next line with its line feed (a last line may have
// none), or -1 at the end. 0 reads the keyboard.
void fgets() {
    Value& fnValue = top();
    int32_t fn = fileNumber(fnValue);
    std::string line;
    if (fn == 0) {
        bool got = platform::readKeyboardLine(line);
        checkKeyboardRead();
        fnValue = got ? Value::str(std::move(line)) : Value::integer(-1);
        return;
    }
    if (fn == 1 || fn == 2) failFileMode();
    OpenFileEntry& e = openEntry(fn, false);
    bool got = platform::readFileLine(e.handle, line);
    checkWrite(fn, e.handle);  // output pending before the read
    if (int error = platform::takeReadError(e.handle))
        failRead("file " + std::to_string(fn) + " (\"" + platform::filePath(e.handle) + "\")", error);
    if (got && e.text) std::erase(line, '\r');
    // In text mode carriage returns alone at the end are no line either.
    fnValue = got && !line.empty() ? Value::str(std::move(line)) : Value::integer(-1);
}

// text fn -- : writes a string, a number (one byte) or a list of numbers.
// Everything is checked before the first byte is written.
void fputs() {
    const Value& text = at(-2);
    int32_t fn = fileNumber(at(-1));
    if (fn == 0) failFileMode();
    OpenFileEntry* e = fn == 1 || fn == 2 ? nullptr : &openEntry(fn, true);
    std::string bytes = bytesOf(text, 65, "sequence found in character string");
    if (fn == 1) {
        platform::out(bytes);
    } else if (fn == 2) {
        platform::err(bytes);
    } else if (e->text) {
        std::string crlf;
        crlf.reserve(bytes.size() + bytes.size() / 8);
        for (char c : bytes) {
            if (c == '\n') crlf += '\r';
            crlf += c;
        }
        platform::writeFile(e->handle, crlf.data(), crlf.size());
    } else {
        platform::writeFile(e->handle, bytes.data(), bytes.size());
    }
    if (e) checkWrite(fn, e->handle);
    stack.pop_back();
    stack.pop_back();
}

// fn -- : closes an open file after writing out its output; -9 closes
// every file. Other numbers (the console's, closed or unknown files) are
// ignored. Output that cannot be written fails (the file is closed all the
// same, and with -9 every other file too).
void fclose() {
    int32_t fn = fileNumber(top());
    std::vector<OpenFileEntry>& table = fileTable();
    if (fn == CLOSE_ALL) {
        struct ForgetAll {
            ~ForgetAll() { forgetAllFiles(); }
        } forget;
        for (size_t k = 0; k < table.size(); ++k)
            if (table[k].handle) closeEntry(k);
    } else if (fn >= FIRST_FILE && size_t(fn) < table.size() + FIRST_FILE) {
        size_t k = size_t(fn) - FIRST_FILE;
        if (table[k].handle) {
            freeEntries.push_back(k);
            closeEntry(k);
        }
    }
    stack.pop_back();
}

}  // namespace zarvex
