// The profiler. A timer raises a count of ticks every millisecond of the
// run; the watched fast loop looks at the count between items and, when
// it is not 0, hands the profiler a sample: the item that ran last and the
// list running. The user words being run come from the frames of the call
// stack: each frame holds the caller's list, and the list of the next
// frame (or the running list) is the body of the word it called. Calls are
// counted exactly. At the end of the run: the words by their own time
// (samples in their own items), the time with their callees (samples
// while the word was anywhere among the calls), and the ten lines where
// most samples fell.
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <map>
#include <unordered_map>
#include <vector>

#include "core/state.hpp"
#include "executor/executor.hpp"
#include "frontend/source_map.hpp"
#include "platform/platform.hpp"
#include "tools/watch.hpp"

namespace zarvex::tools {

std::string profileOut;

namespace {

constexpr long SAMPLE_NANOSECONDS = 1000000;
// A folded stack keeps the outermost and innermost calls of a deep recursion.
constexpr size_t FOLDED_DEPTH = 200;
// A sample walks at most this many frames at each end of the call stack.
constexpr size_t WALKED_FRAMES = 10000;

timer_t timer;

void onTimer(int) {
    int missed = timer_getoverrun(timer);
    loopWatch.ticks = loopWatch.ticks + 1 + (missed > 0 ? missed : 0);
}

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Profiler {
    std::vector<int64_t> calls, self, total;  // user words, by index
    std::vector<int64_t> seen;                // the sample that last counted a word's total
    int64_t programSelf = 0;                  // ticks in the program's own list
    int64_t ticks = 0;
    int64_t samples = 0;
    std::unordered_map<const Item*, int32_t> wordOfBody;
    std::map<std::pair<int32_t, int32_t>, int64_t> lines;  // (file, line)
    std::map<std::pair<int32_t, int32_t>, int32_t> lineToken;
    std::unordered_map<std::string, int64_t> folded;
    std::vector<int32_t> chain;
    double start = now();
    bool reported = false;

    Profiler() {
        size_t n = userWords.size();
        calls.assign(n, 0);
        self.assign(n, 0);
        total.assign(n, 0);
        seen.assign(n, -1);
        for (size_t w = 0; w < n; ++w)
            if (userWords[w].hasBody && userWords[w].bodyCount > 0) wordOfBody[userWords[w].bodyItems] = int32_t(w);
    }

    int32_t wordOf(const Item* list) const {
        auto w = wordOfBody.find(list);
        return w == wordOfBody.end() ? -1 : w->second;
    }

    // The words being run, outermost first.
    void walk(const Item* list) {
        chain.clear();
        size_t n = callStack.size();
        for (size_t k = 1; k < n; ++k) {
            if (n > 2 * WALKED_FRAMES && k == WALKED_FRAMES) k = n - WALKED_FRAMES;
            int32_t w = wordOf(callStack.first[k].items);
            if (w >= 0) chain.push_back(w);
        }
        if (n > 0) {
            int32_t w = wordOf(list);
            if (w >= 0) chain.push_back(w);
        }
    }

    void sample(const Item* list, const Item* ran) {
        int64_t weight = loopWatch.ticks;
        loopWatch.ticks = 0;
        ticks += weight;
        walk(list);
        if (chain.empty()) programSelf += weight;
        else self[size_t(chain.back())] += weight;
        for (int32_t w : chain) {
            if (seen[size_t(w)] == samples) continue;
            seen[size_t(w)] = samples;
            total[size_t(w)] += weight;
        }
        ++samples;
        if (ran->token >= 1 && size_t(ran->token) <= tokenOrigins.size()) {
            const TokenOrigin& o = tokenOrigins[size_t(ran->token - 1)];
            lines[{o.file, o.line}] += weight;
            lineToken.emplace(std::pair{o.file, o.line}, ran->token);
        }
        if (!profileOut.empty()) folded[foldedStack()] += weight;
    }

    // The flame-graph tools split a line at its last space and a stack at ';'.
    static std::string frameName(std::string name) {
        for (char& c : name)
            if (c == ' ' || c == ';') c = '_';
        return name;
    }

    std::string foldedStack() const {
        std::string s = frameName(cmdline.size() > 1 ? cmdline[1] : "program");
        size_t n = chain.size();
        for (size_t k = 0; k < n; ++k) {
            if (n > FOLDED_DEPTH && k == FOLDED_DEPTH / 2) {
                s += ";...";
                k = n - FOLDED_DEPTH / 2;
            }
            s += ';';
            s += frameName(userWords[size_t(chain[k])].name);
        }
        return s;
    }

    void report();
    void writeSamples();
};

Profiler* profiler = nullptr;

std::string seconds(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f s", s);
    return buf;
}

std::string percent(int64_t part, int64_t whole) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%5.1f%%", whole ? 100.0 * double(part) / double(whole) : 0.0);
    return buf;
}

std::string column(std::string s, size_t width, bool right = true) {
    if (s.size() >= width) return s;
    return right ? std::string(width - s.size(), ' ') + s : s + std::string(width - s.size(), ' ');
}

// The folded stacks to profileOut, sorted, replacing what was there only
// once they are all written; a file that cannot be written is said and
// makes the run's status non-zero.
void Profiler::writeSamples() {
    int fd = platform::openLogFile(profileOut.c_str());
    if (fd < 0) {
        platform::err("zarvex: cannot write the profile samples to " + profileOut + ": " + platform::logFileError() +
                      "\n");
        platform::noteLostWrite();
        return;
    }
    std::vector<std::pair<std::string, int64_t>> stacks(folded.begin(), folded.end());
    std::sort(stacks.begin(), stacks.end());
    std::string text;
    for (const auto& [stackText, n] : stacks) text += stackText + " " + std::to_string(n) + "\n";
    bool written = platform::writeLogFile(fd, text.data(), text.size());
    int error = errno;
    if (!platform::closeLogFile(fd, written)) {
        platform::err("zarvex: cannot write the profile samples to " + profileOut + ": " +
                      (written ? platform::logFileError() : std::strerror(error)) + "\n");
        platform::noteLostWrite();
    }
}

void Profiler::report() {
    if (reported) return;
    reported = true;
    timer_delete(timer);
    double run = now() - start;
    // A tick stands for its share of the time of the run.
    auto time = [&](int64_t n) { return seconds(ticks ? run * double(n) / double(ticks) : 0.0); };
    std::string s = "\n=== profile: " + seconds(run) + ", " + std::to_string(ticks) +
                    (ticks == 1 ? " sample" : " samples") + " ===\n";
    std::vector<int32_t> order;
    size_t width = 9;
    for (size_t w = 0; w < userWords.size(); ++w) {
        if (calls[w] == 0 && total[w] == 0) continue;
        order.push_back(int32_t(w));
        width = std::max(width, userWords[w].name.size());
    }
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        if (self[size_t(a)] != self[size_t(b)]) return self[size_t(a)] > self[size_t(b)];
        if (total[size_t(a)] != total[size_t(b)]) return total[size_t(a)] > total[size_t(b)];
        return calls[size_t(a)] > calls[size_t(b)];
    });
    s += column("word", width, false) + column("calls", 12) + column("self", 11) + column("total", 11) +
         column("share", 8) + "\n";
    for (int32_t w : order) {
        s += column(userWords[size_t(w)].name, width, false) + column(std::to_string(calls[size_t(w)]), 12) +
             column(time(self[size_t(w)]), 11) + column(time(total[size_t(w)]), 11) +
             column(percent(self[size_t(w)], ticks), 8) + "\n";
    }
    s += column("(program)", width, false) + column("-", 12) + column(time(programSelf), 11) +
         column(time(ticks), 11) + column(percent(programSelf, ticks), 8) + "\n";
    std::vector<std::pair<int64_t, std::pair<int32_t, int32_t>>> hot;
    for (const auto& [place, n] : lines) hot.push_back({-n, place});
    std::sort(hot.begin(), hot.end());
    if (!hot.empty()) s += "hottest lines:\n";
    for (size_t k = 0; k < hot.size() && k < 10; ++k) {
        auto [file, line] = hot[k].second;
        std::string place = (file >= 0 && size_t(file) < sourceFiles.size() ? sourceFiles[size_t(file)].path : "?") +
                            ":" + std::to_string(line);
        std::string text;
        tokenLine(lineToken[hot[k].second], text);
        size_t b = text.find_first_not_of(" \t");
        text = b == std::string::npos ? "" : text.substr(b);
        if (text.size() > 60) text = text.substr(0, 57) + "...";
        s += "  " + column(percent(-hot[k].first, ticks), 6) + "  " + column(place, 16, false) + "  " + text + "\n";
    }
    platform::err(s);
    if (profileOut.empty()) return;
    writeSamples();
}

}  // namespace

void runProfiled() {
    Profiler p;
    profiler = &p;
    loopWatch.sample = [](const Item* list, const Item* ran) { profiler->sample(list, ran); };
    loopWatch.call = [](int32_t id) {
        int32_t w = userWordIndex(id);
        if (w >= 0 && size_t(w) < profiler->calls.size()) ++profiler->calls[size_t(w)];
    };
    loopWatch.ending = [] { profiler->report(); };
    struct sigaction sa {};
    sa.sa_handler = onTimer;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGPROF, &sa, nullptr);
    sigevent ev{};
    ev.sigev_notify = SIGEV_SIGNAL;
    ev.sigev_signo = SIGPROF;
    timer_create(CLOCK_MONOTONIC, &ev, &timer);
    itimerspec every{{0, SAMPLE_NANOSECONDS}, {0, SAMPLE_NANOSECONDS}};
    timer_settime(timer, 0, &every, nullptr);
    try {
        processWatched();
    } catch (...) {
        p.report();
        throw;
    }
    p.report();
}

}  // namespace zarvex::tools
