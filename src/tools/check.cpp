/*
 * Runs the checking passes over one program after another and prints their findings. Each path
 * gets a fresh Program, handed from pass to pass; its findings are then sorted, freed of repeats
 * and printed. Only the error and warning totals carry over between programs, and errors alone
 * decide the result.
 */
#include "tools/check.hpp"

#include <algorithm>
#include <cstdio>
#include <tuple>

#include "tools/check_model.hpp"

namespace zarvex::tools {

namespace {

const char* severityName(Severity s) {
    return s == Severity::Error ? "error" : s == Severity::Warning ? "warning" : "effect";
}

std::string plural(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string quote(const std::string& s) {
    static const char hex[] = "0123456789ABCDEF";
    std::string r(1, '\'');
    // Unsigned, so that a byte from 0x80 up gives no negative value: it is copied as it is, while
    // a newline (0x0A) becomes \x0A.
    for (unsigned char c : s) {
        if (c < 0x20 || c == 0x7F) {
            r += "\\x";
            r += hex[c >> 4];
            r += hex[c & 15];
        } else {
            r += char(c);
        }
    }
    r += '\'';
    return r;
}

void checkProgram(const std::string& path, Program& p, bool showEffects) {
    readProgram(path, p);
    checkNames(p);
    analyseStack(p, showEffects);
    auto key = [](const Finding& f) { return std::tie(f.file, f.line, f.col, f.severity, f.text); };
    std::stable_sort(p.findings.begin(), p.findings.end(),
                     [&](const Finding& a, const Finding& b) { return key(a) < key(b); });
    // unique() drops only neighbours, so it relies on the sort by the same key; findings that
    // differ just in severity or text both stay.
    p.findings.erase(std::unique(p.findings.begin(), p.findings.end(),
                                 [&](const Finding& a, const Finding& b) { return key(a) == key(b); }),
                     p.findings.end());
}

int checkPrograms(const std::vector<std::string>& paths, bool showEffects) {
    size_t errors = 0, warnings = 0;
    for (const std::string& path : paths) {
        Program p;
        checkProgram(path, p, showEffects);
        for (const Finding& f : p.findings) {
            // A negative file index means the finding has no position: the program's path stands
            // alone, without line and column.
            std::string where = f.file < 0 ? path : p.files[size_t(f.file)] + ":" + std::to_string(f.line) + ":" +
                                                        std::to_string(f.col);
            std::printf("%s: %s: %s\n", where.c_str(), severityName(f.severity), f.text.c_str());
            // Effect lines are printed but enter neither total.
            errors += f.severity == Severity::Error;
            warnings += f.severity == Severity::Warning;
        }
    }
    std::printf("%s checked: %s, %s\n", plural(paths.size(), "file", "files").c_str(),
                plural(errors, "error", "errors").c_str(), plural(warnings, "warning", "warnings").c_str());
    std::fflush(stdout);
    return errors ? 1 : 0;
}

}  // namespace zarvex::tools
