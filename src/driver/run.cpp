// The run sequence.
#include "driver/run.hpp"

#include <cfenv>
#include <new>

#include "driver/diagnostics.hpp"
#include "driver/options.hpp"
#include "driver/predefined_words.hpp"
#include "driver/report.hpp"
#include "core/state.hpp"
#include "executor/executor.hpp"
#include "frontend/frontend.hpp"
#include "platform/platform.hpp"
#include "tools/listing.hpp"
#include "tools/watch.hpp"
#include "words/arithmetic.hpp"

namespace zarvex {

namespace {

// runText() draws the same numbers every time, so that a run can be
// repeated exactly (the fuzzer reruns the inputs it reports).
constexpr uint64_t FIXED_SEED = 0x5A52564558ull;

// Double precision, round to nearest, every exception masked: invalid
// operations give NaN and overflow gives infinity, never a trap.
void prepareFloatingPoint() {
    std::fesetround(FE_TONEAREST);
    std::feclearexcept(FE_ALL_EXCEPT);
}

[[noreturn]] void endWithPrompt(int status) {
    if (!noPrompt) {
        platform::out(EXIT_PROMPT);
        platform::flushOut();
        waitAfterPrompt(platform::STDOUT);
    }
    platform::exitProcess(status);
}

void compileText(const std::string& text) {
    programItems = preprocess2(preprocess1_5(preprocess1(text)));
    installItems(programItems);
}

// How the program's list runs: the fast loop, or one that a tool watches.
void (*runProgram)() = process;

// While the program runs with the diagnostics on, a signal that ends it
// says where it was.
void sayWhereInterrupted(int sig) { platform::err("\nzarvex: " + interruptionNote(sig)); }
struct WatchingForSignals {
    WatchingForSignals() {
        if (diagnosticsOn) platform::endingAtSafePoint = sayWhereInterrupted;
    }
    ~WatchingForSignals() { platform::endingAtSafePoint = nullptr; }
};

// Runs the front end and the program; failures take the failure path.
template <class Compile>
void runGuarded(Compile compile) {
    withFailurePath([&] {
        compile();
        printFrontEndDiagnostics();
        {
            WatchingForSignals watching;
            runProgram();
        }
        // A program cut short at a token the front end did not recognize
        // has not done what it says, even when its shortened form ran well.
        endWithPrompt(unrecognizedToken != 0 ? 1 : 0);
    });
}

}  // namespace

bool noWait = false;
bool noPrompt = false;

void waitAfterPrompt(platform::Stream promptStream) {
    if (!noWait) platform::waitForKey(promptStream);
    // The shell's prompt must not join ours.
    if (!platform::isTerminal(promptStream)) return;
    if (promptStream == platform::STDOUT) {
        platform::out("\n");
        platform::flushOut();
    } else {
        platform::err("\n");
    }
}

void startUp(uint64_t seed) {
    prepareFloatingPoint();
    platform::startClock();
    seedRandom(seed);
    resetState();
    native::reset();  // nothing compiled for the lists of a run before
}

void installItems(std::vector<Item>& list, size_t firstBody) {
    prepareProgram(list, firstBody);
    items = list.data();
    itemCount = preparedLength(list);
    frontEndDone = true;
}

std::string programText(const Invocation& how) {
    using Source = Invocation::Source;
    if (how.source == Source::Code) return expandText(how.program, false, "<-e>");
    if (how.source == Source::Stdin) {
        // At a terminal the text is typed as lines, Ctrl-D ending it, also
        // when a session's banner has put the keyboard in its own mode.
        platform::suspendKeyboardMode();
        return loadStandardInput(true);
    }
    return loadCode(how.program, true);
}

int runText(const std::string& source, const std::vector<std::string>& args, void (*run)()) {
    platform::exitThrows = true;
    runProgram = run ? run : process;
    startUp(FIXED_SEED);
    cmdline = args;
    try {
        runGuarded([&] {
            initSystem();
            compileText(expandText(source, true));
        });
    } catch (const platform::ProcessExit& e) {
        return e.status;
    }
    return 0;
}

void runInterpreter(const Invocation& how, const std::string& interpreter) {
    using Source = Invocation::Source;
    startUp(platform::fastCounter());
    exactOutput = how.exact;
    diagnosticsOn = !how.exact && (how.diagnostics || platform::isTerminal(platform::STDERR));
    noWait = how.noWait;
    noPrompt = how.noPrompt;
    cmdline = how.programCommandLine(interpreter);
    if (how.trace) {
        tools::traceWords = how.traceWords;
        runProgram = tools::runTraced;
    } else if (how.dump) {
        runProgram = tools::dumpProgram;
    } else if (how.profile) {
        tools::profileOut = how.profileOut;
        runProgram = tools::runProfiled;
    }
    if (how.source == Source::None) {
        platform::out("No program has been specified.");
        if (diagnosticsOn) printNoProgramDiagnostics();
        endWithPrompt(1);
    }
    runGuarded([&] {
        initSystem();
        compileText(programText(how));
    });
    platform::exitProcess(0);
}

}  // namespace zarvex
