// The failure path: crash log "ex.err", the fixed screen lines, and the
// report with the stack and the highlighted token. All of it goes to
// standard error, after standard output has been flushed.
#include "driver/report.hpp"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "driver/diagnostics.hpp"
#include "driver/predefined_words.hpp"
#include "driver/run.hpp"
#include "core/state.hpp"
#include "executor/executor.hpp"
#include "frontend/source_map.hpp"
#include "platform/platform.hpp"
#include "words/stack_words.hpp"
#include "values/text.hpp"

namespace zarvex {

const char* const EXIT_PROMPT = "\n=== Press any key to exit ===";
bool reportReturns = false;

namespace {

constexpr const char* END_OF_FILE = "<end of file>";

// The failure the report is shown for, for the diagnostics.
const Failure* shownFailure = nullptr;

// In the interactive mode with its diagnostics the report's block is kept
// for :report, and the screen gets the diagnostics alone.
bool keepingReport = false;
std::string keptReport;

void screen(const char* s) {
    if (keepingReport) keptReport += s;
    else platform::err(s);
}
void screen(const std::string& s) {
    if (keepingReport) keptReport += s;
    else platform::err(s);
}

// The first token of the text the token at L came from: in the interactive
// mode every entry is a text of its own, and the report's window keeps to
// the entry of the failing token.
int32_t firstTokenOfText(int32_t L) {
    if (!reportReturns) return 1;
    int32_t t = L > int32_t(oitems.size()) ? L - 1 : L;
    int32_t first = t;
    while (first > 1 && sameText(first - 1, t)) --first;
    return first < 1 ? 1 : first;
}

// The item the report points at: the current one, or the nearest of the
// running list when pitem has left it ("getid" as the last item); null when
// there is no list.
const Item* reportedItem() {
    if (items == nullptr || itemCount == 0) return nullptr;
    int32_t p = pitem < 1 ? 1 : (pitem > itemCount ? itemCount : pitem);
    return &items[p - 1];
}

// The token position the report points at, or oitems.size() + 1 when the
// front end ran past its end.
int32_t failingToken() {
    if (!frontEndDone) return frontEndToken;
    const Item* it = reportedItem();
    return it ? it->token : int32_t(oitems.size()) + 1;
}

std::string tokenText(int32_t pos) {
    if (pos >= 1 && size_t(pos) <= oitems.size()) return oitems[pos - 1];
    return END_OF_FILE;
}

std::string userWordName(int32_t id) {
    int32_t index = userWordIndex(id);
    if (id >= 1 && size_t(index) < userWords.size()) return userWords[index].name;
    return "?";
}

// The name of what an item runs, for the log.
std::string itemName(const Item& it) {
    switch (it.kind) {
        case WORD: {
            const char* w = wordOfHandler(it.handler);
            return std::string("word \"") + (w ? w : "?") + "\"";
        }
        case MYWORD: return "user word \"" + userWordName(it.number) + "\"";
        case VARIABLE: return "variable read";
        default: return "literal";
    }
}

// " in a.zvx:3 (included from main.zvx:2)", or "" when unknown.
std::string placeOf(int32_t token) {
    std::string where = describeToken(token);
    return where.empty() ? "" : " in " + where;
}

// The crash log goes out through a fixed buffer, section by section, so
// writing it needs no memory of the size of the program's data, and
// what was written before memory ran out stays in the file. The whole log
// is capped at LOG_LIMIT bytes; each part shortens itself well before.
constexpr size_t LOG_LIMIT = 256 * 1024;
constexpr size_t TOKEN_LIMIT = 200;      // a token or a name quoted in the log
constexpr size_t MESSAGE_LIMIT = 4000;   // the failure's message
constexpr size_t VALUE_LIMIT = 1000;     // one value
constexpr size_t STACK_LIMIT = 4000;     // the stack line
constexpr size_t VARIABLES_LIMIT = 128 * 1024;
constexpr size_t CHAIN_ENDS = 50;        // calls kept at each end of the chain

class LogWriter {
public:
    explicit LogWriter(int fd) : fd(fd) {}
    ~LogWriter() { flush(); }
    size_t written() const { return total; }
    void put(const char* p, size_t n) {
        if (total >= LOG_LIMIT) return;
        if (n > LOG_LIMIT - total) n = LOG_LIMIT - total;
        total += n;
        while (n > 0) {
            size_t take = sizeof buffer - fill < n ? sizeof buffer - fill : n;
            std::memcpy(buffer + fill, p, take);
            fill += take;
            p += take;
            n -= take;
            if (fill == sizeof buffer) flush();
        }
    }
    void put(const std::string& s) { put(s.data(), s.size()); }
    void put(const char* s) { put(s, std::strlen(s)); }
    void flush() {
        if (fill > 0 && ok) ok = platform::writeLogFile(fd, buffer, fill);
        fill = 0;
    }
    // Flushes; whether everything put has been written.
    bool finish() {
        flush();
        return ok;
    }

private:
    int fd;
    bool ok = true;
    size_t fill = 0, total = 0;
    char buffer[8192];
};

// s cut to limit bytes, "..." marking the cut.
std::string shortened(std::string s, size_t limit) {
    if (s.size() > limit) {
        s.resize(limit);
        s += "...";
    }
    return s;
}

std::string shortText(const Value& v) {
    std::string s;
    appendValueText(s, v, true, VALUE_LIMIT);
    return shortened(std::move(s), VALUE_LIMIT);
}

std::string logWhereDetected() {
    if (!frontEndDone)
        return "detected by the front end at token " + std::to_string(frontEndToken) + " (\"" +
               shortened(tokenText(frontEndToken), TOKEN_LIMIT) + "\")" + placeOf(frontEndToken);
    const Item* it = reportedItem();
    if (!it) return "detected outside any item list";
    return "detected in " + itemName(*it) + " at token " + std::to_string(it->token) + " (\"" +
           shortened(tokenText(it->token), TOKEN_LIMIT) + "\")" + placeOf(it->token);
}

std::string callLine(const CallFrame& f) {
    const Item& caller = f.items[f.pitem - 1];
    return "\n  > " + (caller.kind == MYWORD ? "user word \"" + userWordName(caller.number) + "\"" : "exec") +
           ", called at token " + std::to_string(caller.token) + placeOf(caller.token);
}

// The user words active at the failure, outermost first, each with the
// place of its call; of a long chain only both ends.
void logActiveChain(LogWriter& log) {
    log.put(frontEndDone ? "program" : "front end");
    size_t n = callStack.size();
    const CallFrame* frames = callStack.begin();
    for (size_t k = 0; k < n; ++k) {
        if (k == CHAIN_ENDS && n > 2 * CHAIN_ENDS) {
            log.put("\n  ... " + std::to_string(n - 2 * CHAIN_ENDS) + " calls left out ...");
            k = n - CHAIN_ENDS;
        }
        log.put(callLine(frames[k]));
    }
}

void logStack(LogWriter& log) {
    std::string st = "stack = [";
    for (size_t k = 0; k < stack.size() && st.size() < STACK_LIMIT; ++k) {
        if (k) st += ", ";
        st += shortText(stack[k]);
    }
    log.put(st + "]\n");
}

void logVariables(LogWriter& log) {
    size_t start = log.written();
    for (size_t k = 0; k + 1 < varTable.size(); k += 2) {
        if (log.written() - start > VARIABLES_LIMIT) {
            log.put("... " + std::to_string((varTable.size() - k) / 2) + " more variables\n");
            return;
        }
        std::string name = varTable[k].isStr() ? shortened(varTable[k].strBytes(), TOKEN_LIMIT) : "?";
        log.put(name + " = " + shortText(varTable[k + 1]) + "\n");
    }
}

// One part of the log; memory running out within it shortens the log there.
template <class Part>
void logPart(LogWriter& log, Part part) {
    try {
        part();
    } catch (const std::bad_alloc&) {
        log.put("\n[... out of memory ...]\n");
    }
}

void writeLog(const Failure& f) {
    int fd = platform::openLogFile("ex.err");
    if (fd < 0) return;
    bool complete;
    {
        LogWriter log(fd);
        logPart(log, [&] { log.put(logWhereDetected() + "\n"); });
        log.put(f.message.data(), f.message.size() < MESSAGE_LIMIT ? f.message.size() : MESSAGE_LIMIT);
        if (f.message.size() > MESSAGE_LIMIT) log.put("...");
        log.put("\nactive: ");
        logPart(log, [&] { logActiveChain(log); });
        log.put("\n\nGlobal & Local Variables\n");
        logPart(log, [&] { logStack(log); });
        logPart(log, [&] { logVariables(log); });
        complete = log.finish();
    }
    platform::closeLogFile(fd, complete);
}

}  // namespace

const std::string& lastReport() { return keptReport; }

int report_error(int) {
    using namespace platform;
    std::string normal = colourCode(STDERR, 7), yellow = colourCode(STDERR, 14);
    screen(normal);
    screen("*** Error detected ***\n");  // without allocating: memory may have run out
    // The stack goes out on its own: it may be far larger than the rest.
    try {
#ifdef ZARVEX_FUZZ
        screen("*** Stack content:" + stackText(1 << 16));  // fuzzing bounds every run's output
#else
        screen("*** Stack content:" + stackText());
#endif
    } catch (const std::bad_alloc&) {
        screen("*** Stack content:\n[... too large to show ...]\n");
    }
    std::string r = "*** Location: .. ";
    int32_t L = failingToken();
    int32_t last = int32_t(oitems.size());
    if (L > last) L = last + 1;
    int32_t from = std::max(L - 10, firstTokenOfText(L));
    for (int32_t k = from < 1 ? 1 : from; k < L; ++k) r += oitems[k - 1] + " ";
    r += yellow + tokenText(L) + normal;
    r += " ..";
    std::string notes;
    if (diagnosticsOn && shownFailure) notes = failureDiagnostics(*shownFailure);
    else if (!exactOutput && shownFailure) notes = failureSummary(*shownFailure);
    if (keepingReport) {
        keptReport += r + "\n";
        err(notes.substr(notes.empty() ? 0 : 1) + "\n  :report shows the whole report\n");
        return 0;
    }
    r += notes;
    if (reportReturns || noPrompt) {
        err(r + "\n");
        return 0;
    }
    r += EXIT_PROMPT;
    err(r);
    waitAfterPrompt(STDERR);
    return 0;
}

void failurePath(const Failure& f) {
    returnLoanedVariable();
    platform::keepRunningWithoutOutput();
    platform::flushOut();
    keepingReport = reportReturns && diagnosticsOn;
    if (keepingReport) keptReport.clear();
    if (keepingReport) keptReport += "\n";
    else platform::err("\n", 1);
    try {
        writeLog(f);
    } catch (const std::bad_alloc&) {
        // No memory left for the log: the report and the status still follow.
    }
    screen(" \n");
    screen("\nGlobal & Local Variables\n\n");
    platform::closeAllFiles();
    shownFailure = &f;
    try {
        report_error(0);
    } catch (const std::bad_alloc&) {
        platform::err("\n*** out of memory: the report is cut short ***\n");
    }
    shownFailure = nullptr;
    keepingReport = false;
    if (reportReturns) throw FailureShown{f.number};
    // A program cut short at an unrecognized token ends with status 1,
    // also when its shortened form fails.
    platform::exitProcess(!exactOutput && unrecognizedToken != 0 ? 1 : f.number);
}

}  // namespace zarvex
