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

void compileProgram(const std::string& path) {
    initSystem();
    std::string text = loadCode(path, true);
    programItems = preprocess2(preprocess1_5(preprocess1(text)));
    items = programItems.data();
    itemCount = int32_t(programItems.size());
    frontEndDone = true;
}

void runInterpreter(const std::vector<std::string>& args) {
    prepareFloatingPoint();
    platform::startClock();
    resetState();
    platform::installSignalHandlers();
    cmdline = args;
    try {
        if (cmdline.size() < 2) {
            platform::out("No program has been specified.");
            endWithPrompt(1);
        }
        compileProgram(cmdline[1]);
        process();
        endWithPrompt(0);
    } catch (const Failure& f) {
        failurePath(f);
    } catch (const std::bad_alloc&) {
        failurePath(Failure{FAIL_OUT_OF_MEMORY, "out of memory"});
    }
}

}  // namespace zarvex
