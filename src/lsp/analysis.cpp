#include "lsp/analysis.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "core/state.hpp"
#include "frontend/frontend.hpp"
#include "values/fold.hpp"

namespace zarvex::lsp {

using tools::ItemKind;
using tools::Severity;

std::string absolutePath(const std::string& path) {
    std::filesystem::path p(path);
    if (p.is_relative()) {
        std::error_code ec;
        auto here = std::filesystem::current_path(ec);
        if (!ec) p = here / p;
    }
    return p.lexically_normal().string();
}

namespace {

// A file of more than this is not read (nothing a person edits).
constexpr off_t LARGEST_FILE = off_t(256) << 20;

// The files given to the loader during one analysis.
struct Reading {
    const OpenText* open = nullptr;
    std::map<std::string, std::shared_ptr<const std::string>> texts;  // by the path the loader used
    std::vector<std::pair<std::string, std::string>> refused;         // path, why
};
Reading* reading = nullptr;

std::shared_ptr<const std::string> readDisk(const std::string& path, std::string& refusal) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return nullptr;
    struct stat st;
    std::shared_ptr<std::string> data;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return nullptr;  // the loader says why
    }
    if (!S_ISREG(st.st_mode)) refusal = "is no regular file: it is not read";
    else if (st.st_size > LARGEST_FILE) refusal = "is larger than 256 MB: it is not read";
    if (!refusal.empty()) {
        ::close(fd);
        return std::make_shared<std::string>();
    }
    data = std::make_shared<std::string>();
    data->resize(size_t(st.st_size));
    size_t done = 0;
    for (;;) {
        if (done == data->size()) data->resize(done + 4096 + done / 2);
        ssize_t n = ::read(fd, data->data() + done, data->size() - done);
        if (n <= 0) break;
        done += size_t(n);
        if (done > size_t(LARGEST_FILE)) break;
    }
    ::close(fd);
    data->resize(done);
    return data;
}

bool serveFile(const std::string& path, std::string& data) {
    if (!reading) return false;
    auto known = reading->texts.find(path);
    std::shared_ptr<const std::string> text;
    if (known != reading->texts.end()) {
        text = known->second;
    } else {
        const std::string* open = (*reading->open)(path);
        if (!open) open = (*reading->open)(absolutePath(path));
        std::string refusal;
        if (open) text = std::make_shared<std::string>(*open);
        else text = readDisk(path, refusal);
        if (!text) return false;
        if (!refusal.empty()) reading->refused.emplace_back(path, refusal);
        reading->texts.emplace(path, text);
    }
    data = *text;
    return true;
}

std::string strip(std::string s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    size_t b = 0, e = s.size();
    while (b < e && blank(s[b])) ++b;
    while (e > b && blank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

}  // namespace

std::unique_ptr<Analysis> analyse(const std::string& path, const OpenText& open) {
    auto a = std::make_unique<Analysis>();
    a->root = path;
    tools::Program& p = a->program;
    p.recordDepths = true;
    Reading r;
    r.open = &open;
    reading = &r;
    fileOverride = serveFile;
    struct Done {
        ~Done() {
            fileOverride = nullptr;
            reading = nullptr;
        }
    } done;
    tools::checkProgram(path, p, true);

    // The files, with their texts and the includes in them.
    a->files.resize(p.files.size());
    for (size_t f = 0; f < p.files.size(); ++f) {
        FileText& t = a->files[f];
        t.path = p.files[f];
        auto text = r.texts.find(t.path);
        t.text = text != r.texts.end() ? text->second : std::make_shared<const std::string>();
        // A document with no file is known by its name.
        t.absolute = open(t.path) ? t.path : absolutePath(t.path);
        t.lines = std::make_shared<const Lines>(*t.text);
    }
    for (size_t f = 0; f < sourceFiles.size() && f < a->files.size(); ++f) {
        const SourceFile& s = sourceFiles[f];
        if (s.includedFrom >= 0 && size_t(s.includedFrom) < a->files.size())
            a->files[size_t(s.includedFrom)].includes.push_back({s.includedAtLine, int32_t(f)});
    }
    for (const auto& [refused, why] : r.refused) {
        for (size_t f = 0; f < sourceFiles.size(); ++f) {
            const SourceFile& s = sourceFiles[f];
            if (s.path == refused && s.includedFrom >= 0)
                p.findings.push_back({s.includedFrom, s.includedAtLine, 1, Severity::Error,
                                      "the included file '" + refused + "' " + why});
        }
    }
    for (size_t k = 0; k < p.tokens.size(); ++k) {
        int32_t f = p.tokens[k].file;
        if (f >= 0 && size_t(f) < a->files.size()) a->files[size_t(f)].tokens.push_back(int32_t(k));
    }
    a->itemOfToken.assign(p.tokens.size(), -1);
    for (size_t k = 0; k < p.items.size(); ++k) a->itemOfToken[size_t(p.items[k].token)] = int32_t(k);

    // The effects, which the checker gives as findings at each definition.
    a->effects.assign(p.definitions.size(), "");
    std::map<int32_t, size_t> definitionAtToken;
    for (size_t d = 0; d < p.definitions.size(); ++d)
        definitionAtToken[p.items[size_t(p.definitions[d].item)].token] = d;
    for (const tools::Finding& f : p.findings) {
        if (f.severity != Severity::Effect || f.file < 0) continue;
        int32_t token = a->tokenStarting(f.file, f.line, f.col);
        auto d = definitionAtToken.find(token);
        if (d == definitionAtToken.end()) continue;
        std::string name = tools::quote(p.tokens[size_t(token)].text) + " ";
        a->effects[d->second] = f.text.compare(0, name.size(), name) == 0 ? f.text.substr(name.size()) : f.text;
    }
    std::erase_if(p.findings, [](const tools::Finding& f) { return f.severity == Severity::Effect; });
    a->findingsOf.assign(a->files.size(), {});
    for (size_t k = 0; k < p.findings.size(); ++k) {
        int32_t f = p.findings[k].file;
        if (f >= 0 && size_t(f) < a->files.size()) a->findingsOf[size_t(f)].push_back(int32_t(k));
    }
    return a;
}

int32_t Analysis::tokenStarting(int32_t file, int32_t line, int32_t column) const {
    if (file < 0 || size_t(file) >= files.size()) return -1;
    const std::vector<int32_t>& ts = files[size_t(file)].tokens;
    auto at = std::lower_bound(ts.begin(), ts.end(), std::pair{line, column}, [&](int32_t t, std::pair<int32_t, int32_t> want) {
        const tools::Token& k = program.tokens[size_t(t)];
        return std::pair{k.line, k.col} < want;
    });
    if (at == ts.end()) return -1;
    const tools::Token& k = program.tokens[size_t(*at)];
    return k.line == line && k.col == column ? *at : -1;
}

int32_t Analysis::tokenAt(int32_t file, int32_t line, int32_t column) const {
    if (file < 0 || size_t(file) >= files.size()) return -1;
    const std::vector<int32_t>& ts = files[size_t(file)].tokens;
    // The last token that starts at or before the place.
    auto after = std::upper_bound(ts.begin(), ts.end(), std::pair{line, column}, [&](std::pair<int32_t, int32_t> want, int32_t t) {
        const tools::Token& k = program.tokens[size_t(t)];
        return want < std::pair{k.line, k.col};
    });
    if (after == ts.begin()) return -1;
    const tools::Token& k = program.tokens[size_t(*(after - 1))];
    if (k.line != line || column > k.col + int32_t(k.text.size())) return -1;
    return *(after - 1);
}

std::vector<int32_t> Analysis::filesAt(const std::string& absolute) const {
    std::vector<int32_t> found;
    for (size_t f = 0; f < files.size(); ++f)
        if (files[f].absolute == absolute) found.push_back(int32_t(f));
    return found;
}

const std::string& Analysis::effectOfWord(int32_t word) const {
    static const std::string none;
    const auto& defs = program.words[size_t(word)].definitions;
    return defs.empty() ? none : effects[size_t(defs.back())];
}

std::string Analysis::commentOf(int32_t definition) const {
    const tools::Program& p = program;
    int32_t name = p.items[size_t(p.definitions[size_t(definition)].item)].token;
    int32_t file = p.tokens[size_t(name)].file;
    // The comment's first and last token: before "def", or after the name.
    int32_t first = -1, last = -1;
    auto is = [&](int32_t t, const char* text) {
        return t >= 0 && size_t(t) < p.tokens.size() && p.tokens[size_t(t)].file == file && p.tokens[size_t(t)].text == text;
    };
    if (is(name - 2, "#/") && p.tokens[size_t(name - 2)].line >= p.tokens[size_t(name - 1)].line - 1) {
        last = name - 2;
        int depth = 0;
        for (int32_t t = last; t >= 0 && p.tokens[size_t(t)].file == file; --t) {
            if (p.tokens[size_t(t)].text == "#/") ++depth;
            else if (p.tokens[size_t(t)].text == "/#" && --depth == 0) {
                first = t;
                break;
            }
        }
    } else if (is(name + 1, "/#")) {
        first = name + 1;
        int depth = 0;
        for (size_t t = size_t(first); t < p.tokens.size() && p.tokens[t].file == file; ++t) {
            if (p.tokens[t].text == "/#") ++depth;
            else if (p.tokens[t].text == "#/" && --depth == 0) {
                last = int32_t(t);
                break;
            }
        }
    }
    if (first < 0 || last < 0) return "";
    // The comment's text as written, from its file.
    const Lines& lines = *files[size_t(file)].lines;
    auto offsetOf = [&](const tools::Token& t) {
        if (size_t(t.line) > lines.count() || t.line < 1) return lines.text().size();
        return lines.byteOfColumn(size_t(t.line - 1), t.col);
    };
    size_t from = offsetOf(p.tokens[size_t(first)]) + 2;
    size_t to = offsetOf(p.tokens[size_t(last)]);
    if (to < from) return "";
    std::string text = lines.text().substr(from, to - from);
    // Each line without the indentation all share.
    std::vector<std::string> rows;
    for (size_t b = 0;;) {
        size_t e = text.find('\n', b);
        rows.push_back(text.substr(b, e == std::string::npos ? std::string::npos : e - b));
        if (e == std::string::npos) break;
        b = e + 1;
    }
    size_t indent = std::string::npos;
    for (size_t k = 1; k < rows.size(); ++k) {
        size_t n = rows[k].find_first_not_of(" \t\r");
        if (n != std::string::npos) indent = std::min(indent, n);
    }
    std::string out = strip(rows[0]);
    for (size_t k = 1; k < rows.size(); ++k) {
        std::string row = rows[k];
        if (indent != std::string::npos && row.size() >= indent) row = row.substr(indent);
        while (!row.empty() && (row.back() == '\r' || row.back() == ' ' || row.back() == '\t')) row.pop_back();
        out += "\n" + row;
    }
    return strip(out);
}

}  // namespace zarvex::lsp
