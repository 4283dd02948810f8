// The run sequence.
#include "driver/run.hpp"

#include <cfenv>
#include <new>

#include "driver/predefined_words.hpp"
#include "driver/report.hpp"
#include "driver/state.hpp"
#include "executor/executor.hpp"
#include "frontend/frontend.hpp"
#include "platform/platform.hpp"
#include "words/arithmetic.hpp"

namespace zarvex {

namespace {

// Double precision, round to nearest, every exception masked: invalid
// operations give NaN and overflow gives infinity, never a trap.
void prepareFloatingPoint() {
    std::fesetround(FE_TONEAREST);
    std::feclearexcept(FE_ALL_EXCEPT);
}

[[noreturn]] void endWithPrompt(int status) {
    platform::out(EXIT_PROMPT);
    platform::flushOut();
    platform::waitForKey(platform::STDOUT);
    platform::exitProcess(status);
}

}  // namespace

namespace {

void compileText(const std::string& text) {
    programItems = preprocess2(preprocess1_5(preprocess1(text)));
    prepareItems(programItems);
    for (auto& body : bodyStore) prepareItems(*body);
    items = programItems.data();
    itemCount = int32_t(programItems.size());
    frontEndDone = true;
}

// Runs the front end and the program; failures take the failure path.
template <class Compile>
void runGuarded(Compile compile) {
    try {
        compile();
        process();
        endWithPrompt(0);
    } catch (const Failure& f) {
        failurePath(f);
    } catch (const std::bad_alloc&) {
        failurePath(Failure{FAIL_OUT_OF_MEMORY, "out of memory"});
    }
}

}  // namespace

void compileProgram(const std::string& path) {
    initSystem();
    compileText(loadCode(path, true));
}

int runText(const std::string& source, const std::vector<std::string>& args) {
    platform::exitThrows = true;
    prepareFloatingPoint();
    resetState();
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

void runInterpreter(const std::vector<std::string>& args) {
    prepareFloatingPoint();
    platform::startClock();
    seedRandom(platform::fastCounter());
    resetState();
    platform::installSignalHandlers();
    cmdline = args;
    if (cmdline.size() < 2) {
        platform::out("No program has been specified.");
        endWithPrompt(1);
    }
    runGuarded([] { compileProgram(cmdline[1]); });
    platform::exitProcess(0);
}

}  // namespace zarvex
