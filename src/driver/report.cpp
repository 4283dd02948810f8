// The failure path: crash log "ex.err", the fixed screen lines, and the
// report with the stack and the highlighted token. All of it goes to
// standard error, after standard output has been flushed.
#include "driver/report.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <new>
#include <string>

#include "driver/predefined_words.hpp"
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

std::string whereDetected() {
    if (!frontEndDone)
        return "detected by the front end at token " + std::to_string(frontEndToken) + " (\"" +
               tokenText(frontEndToken) + "\")" + placeOf(frontEndToken);
    const Item* it = reportedItem();
    if (!it) return "detected outside any item list";
    return "detected in " + itemName(*it) + " at token " + std::to_string(it->token) + " (\"" +
           tokenText(it->token) + "\")" + placeOf(it->token);
}

// The user words active at the failure, outermost first, each with the
// place of its call.
std::string activeChain() {
    std::string chain = frontEndDone ? "program" : "front end";
    for (const CallFrame& f : callStack) {
        const Item& caller = f.items[f.pitem - 1];
        chain += "\n  > " + (caller.kind == MYWORD ? "user word \"" + userWordName(caller.number) + "\"" : "exec");
        chain += ", called at token " + std::to_string(caller.token) + placeOf(caller.token);
    }
    return chain;
}

std::string shortText(const Value& v) {
    std::string s;
    appendValueText(s, v, true, 1000);
    if (s.size() > 1000) {
        s.resize(1000);
        s += "...";
    }
    return s;
}

void writeLog(const Failure& f) {
    int fd = ::open("ex.err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return;
    std::string log = whereDetected() + "\n";
    log += f.message + "\n";
    log += "active: " + activeChain() + "\n";
    log += "\nGlobal & Local Variables\n";
    std::string st = "[";
    for (size_t k = 0; k < stack.size() && st.size() < 4000; ++k) {
        if (k) st += ", ";
        st += shortText(stack[k]);
    }
    log += "stack = " + st + "]\n";
    for (size_t k = 0; k + 1 < varTable.size(); k += 2)
        log += (varTable[k].isStr() ? varTable[k].strBytes() : "?") + " = " + shortText(varTable[k + 1]) + "\n";
    const char* p = log.data();
    size_t n = log.size();
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w <= 0) break;
        p += w;
        n -= size_t(w);
    }
    ::close(fd);
}

}  // namespace

int report_error(int) {
    using namespace platform;
    std::string normal = colourCode(STDERR, 7), yellow = colourCode(STDERR, 14);
    err(normal + "*** Error detected ***\n");
    // The stack goes out on its own: it may be far larger than the rest.
    try {
#ifdef ZARVEX_FUZZ
        err("*** Stack content:" + stackText(1 << 16));  // fuzzing bounds every run's output
#else
        err("*** Stack content:" + stackText());
#endif
    } catch (const std::bad_alloc&) {
        err("*** Stack content:\n[... too large to show ...]\n");
    }
    std::string r = "*** Location: .. ";
    int32_t L = failingToken();
    int32_t last = int32_t(oitems.size());
    if (L > last) L = last + 1;
    for (int32_t k = L - 10 < 1 ? 1 : L - 10; k < L; ++k) r += oitems[k - 1] + " ";
    r += yellow + tokenText(L) + normal;
    r += " ..";
    if (reportReturns) {
        err(r + "\n");
        return 0;
    }
    r += EXIT_PROMPT;
    err(r);
    waitForKey(STDERR);
    return 0;
}

void failurePath(const Failure& f) {
    returnLoanedVariable();
    platform::keepRunningWithoutOutput();
    platform::flushOut();
    platform::err("\n", 1);
    try {
        writeLog(f);
    } catch (const std::bad_alloc&) {
        // No memory left for the log: the report and the status still follow.
    }
    platform::err(" \n");
    platform::err("\nGlobal & Local Variables\n\n");
    platform::closeAllFiles();
    report_error(0);
    if (reportReturns) throw FailureShown{f.number};
    platform::exitProcess(f.number);
}

}  // namespace zarvex
