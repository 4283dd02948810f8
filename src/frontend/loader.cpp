// Loading source files, with include directives expanded in place.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <utility>
#include <vector>

#include "values/fold.hpp"
#include "frontend/frontend.hpp"
#include "frontend/open_notes.hpp"
#include "frontend/source_map.hpp"
#include "platform/platform.hpp"

namespace zarvex {

namespace {

// The files being loaded right now (device and inode), to stop a file that
// includes itself before it recurses without end.
std::vector<std::pair<dev_t, ino_t>> loading;

// "couldn't open" on standard output, and with the diagnostics why;
// parent and line name the include directive (parent -1: the program).
// A tool that reads programs without running them may take the report
// instead, and the loading goes on.
void cannotOpen(const std::string& path, int error, int32_t parent, int32_t line) {
    if (unreadableFile) return unreadableFile(path, error, parent, line);
    platform::out("couldn't open " + path + "\n");
    if (diagnosticsOn) platform::err(openFailureNote(path, error, parent, line));
    platform::exitProcess(2);
}

bool readWhole(int fd, std::string& data) {
    char buf[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0) return true;
        if (n < 0) return false;
        data.append(buf, size_t(n));
    }
}

std::string trimName(const std::string& s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    size_t b = 0, e = s.size();
    while (b < e && blank(s[b])) ++b;
    while (e > b && blank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

bool isDirective(const std::string& line) {
    if (line.size() <= 7) return false;
    return foldText(line.substr(0, 7)) == "include";
}

}  // namespace

void (*unreadableFile)(const std::string& path, int error, int32_t includingFile, int32_t line) = nullptr;
bool (*fileOverride)(const std::string& path, std::string& data) = nullptr;

namespace {

void loadInto(std::string& text, const std::string& path, bool skipShebang, int32_t parent, int32_t parentLine);
void expandFile(std::string& text, const std::string& data, const std::string& path,
                std::pair<dev_t, ino_t> identity, bool skipShebang, int32_t parent, int32_t parentLine);

// Appends the lines of a file's bytes to the text, each as a space and the
// line, carriage returns dropped and include directives expanded.
void expandInto(std::string& text, const std::string& data, bool skipShebang, int32_t file) {
    size_t pos = 0;
    int32_t number = 0;
    std::string line;
    while (pos < data.size()) {
        size_t nl = data.find('\n', pos);
        size_t end = nl == std::string::npos ? data.size() : nl + 1;
        line.clear();
        for (size_t k = pos; k < end; ++k)
            if (data[k] != '\r') line += data[k];
        pos = end;
        ++number;
        if (number == 1 && skipShebang && line.size() >= 2 && line[0] == '#' && line[1] == '!')
            line = line.back() == '\n' ? "\n" : "";
        sourceLines.push_back(SourceLine{text.size(), file, number});
        text += ' ';
        if (isDirective(line)) loadInto(text, trimName(line.substr(7)), false, file, number);
        else text += line;
    }
}

// A file given by fileOverride: known by its device and inode when it is
// on disk too, otherwise by its path.
bool loadOverridden(std::string& data, const std::string& path, std::pair<dev_t, ino_t>& identity) {
    if (!fileOverride || !fileOverride(path, data)) return false;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) identity = {st.st_dev, st.st_ino};
    else identity = {dev_t(-1), ino_t(std::hash<std::string>{}(path))};
    return true;
}

// A file that is being loaded already: the includes form a cycle.
bool cycles(std::pair<dev_t, ino_t> identity, const std::string& path, int32_t parent, int32_t parentLine) {
    for (auto& f : loading) {
        if (f != identity) continue;
        if (unreadableFile) {
            unreadableFile(path, 0, parent, parentLine);
            return true;
        }
        platform::out("include cycle: " + path + "\n");
        if (diagnosticsOn) platform::err(includeCycleNote(path, parent, parentLine));
        platform::exitProcess(2);
    }
    return false;
}

void loadInto(std::string& text, const std::string& path, bool skipShebang, int32_t parent, int32_t parentLine) {
    std::string data;
    std::pair<dev_t, ino_t> identity;
    if (loadOverridden(data, path, identity)) {
        if (!cycles(identity, path, parent, parentLine))
            expandFile(text, data, path, identity, skipShebang, parent, parentLine);
        return;
    }
    int fd = platform::pathAllowed(path) ? ::open(path.c_str(), O_RDONLY) : -1;
    if (fd < 0) return cannotOpen(path, platform::pathAllowed(path) ? errno : EACCES, parent, parentLine);
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        int error = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(fd);
        return cannotOpen(path, error, parent, parentLine);
    }
    if (cycles({st.st_dev, st.st_ino}, path, parent, parentLine)) {
        ::close(fd);
        return;
    }
    bool ok = readWhole(fd, data);
    int error = errno;
    ::close(fd);
    if (!ok) return cannotOpen(path, error, parent, parentLine);
    expandFile(text, data, path, {st.st_dev, st.st_ino}, skipShebang, parent, parentLine);
}

void expandFile(std::string& text, const std::string& data, const std::string& path,
                std::pair<dev_t, ino_t> identity, bool skipShebang, int32_t parent, int32_t parentLine) {
    loading.push_back(identity);
    struct Done {
        ~Done() { loading.pop_back(); }
    } done;
    int32_t file = int32_t(sourceFiles.size());
    sourceFiles.push_back(SourceFile{path, parent, parentLine});
    expandInto(text, data, skipShebang, file);
}

}  // namespace

std::string expandText(const std::string& data, bool skipShebang, const std::string& name) {
    std::string text;
    sourceLines.clear();
    int32_t file = int32_t(sourceFiles.size());
    sourceFiles.push_back(SourceFile{name, -1, 0});
    expandInto(text, data, skipShebang, file);
    sourceText = text;
    return text;
}

std::string loadStandardInput(bool skipShebang) {
    std::string data;
    readWhole(0, data);  // a read error ends the program text where it happened
    return expandText(data, skipShebang, "<stdin>");
}

std::string loadCode(const std::string& path, bool skipShebang) {
    std::string text;
    sourceLines.clear();
    loadInto(text, path, skipShebang, -1, 0);
    sourceText = text;
    return text;
}

}  // namespace zarvex
