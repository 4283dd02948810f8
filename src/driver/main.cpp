// The process entry.
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/failure.hpp"
#include "core/state.hpp"
#include "driver/options.hpp"
#include "driver/predefined_words.hpp"
#include "driver/run.hpp"
#include "driver/session.hpp"
#include "driver/threads.hpp"
#include "lsp/server.hpp"
#include "driver/word_help.hpp"
#include "native/native.hpp"
#include "platform/platform.hpp"
#include "tools/check.hpp"

namespace {

zarvex::Invocation invocation;
std::vector<std::string> arguments;

// Memory that runs out where no failure path can take it (at start-up, or
// within the failure path itself) still ends the run cleanly.
[[noreturn]] void outOfMemory() {
    zarvex::platform::err("zarvex: out of memory\n");
    zarvex::platform::exitThrows = false;
    zarvex::platform::exitProcess(zarvex::FAIL_OUT_OF_MEMORY);
}

int interpreterBody() try {
    if (invocation.action == zarvex::Invocation::Action::Session) {
        zarvex::diagnosticsOn = !invocation.exact;  // the interactive mode explains
        return zarvex::runSession(invocation);
    }
    zarvex::runInterpreter(invocation, arguments[0]);
} catch (const std::bad_alloc&) {
    outOfMemory();
} catch (const zarvex::platform::ProcessExit& e) {
    return e.status;  // the session's standard output was lost
}

// The predefined words, sorted, one a line (editor files are checked against it).
void printWords() {
    std::vector<std::string> names;
    for (size_t i = 0; i < zarvex::PredefinedWordCount; ++i) names.emplace_back(zarvex::PredefinedWords[i].word);
    std::sort(names.begin(), names.end());
    for (const auto& name : names) std::printf("%s\n", name.c_str());
}

// The general help, or the entry of one word; a program's name after
// --help (a name with a dot or a slash that is no word) shows the general
// help.
int help(const std::string& word) {
    std::string text;
    bool found = !word.empty() && zarvex::wordHelp(word, text);
    if (word.empty() || (!found && word.find_first_of("./") != std::string::npos)) {
        std::fputs(zarvex::helpText().c_str(), stdout);
        return 0;
    }
    if (!found) {
        zarvex::platform::err(text);
        return 1;
    }
    std::fputs(text.c_str(), stdout);
    return 0;
}

// The end of a tool that wrote to standard output through stdio: output
// that could not be written ends as a program's does, with a message and
// WRITE_FAILED (a closed pipe with the status of SIGPIPE, quietly). A tool
// that flushed at its end and failed there has left the write's errno.
int outputWritten(int status) {
    int earlier = errno;
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
    int error = errno ? errno : earlier ? earlier : EIO;
    if (error == EPIPE) return 128 + SIGPIPE;
    zarvex::platform::err(std::string("zarvex: cannot write standard output: ") + std::strerror(error) + "\n");
    return zarvex::platform::WRITE_FAILED;
}

}  // namespace

int main(int argc, char** argv) try {
    using Action = zarvex::Invocation::Action;
    arguments.assign(argv, argv + argc);
    if (arguments.empty()) arguments.emplace_back("zarvex");
    invocation = zarvex::parseCommandLine(arguments);
    zarvex::applyEnvironment(invocation);
    zarvex::chooseNativeTier(invocation);
    switch (invocation.action) {
        case Action::Stop: return outputWritten(invocation.status);
        case Action::Help: return outputWritten(help(invocation.helpWord));
        case Action::Version:
            std::fputs("zarvex 1.3\n", stdout);
            // Whether this build has native code, for people only.
            if (!invocation.exact && (invocation.diagnostics || zarvex::platform::isTerminal(zarvex::platform::STDERR)))
                zarvex::platform::err(zarvex::native::description() + "\n");
            return outputWritten(0);
        case Action::Words: printWords(); return outputWritten(0);
        case Action::Lsp: return zarvex::lsp::serve();
        case Action::Check: {
            std::vector<std::string> files{invocation.program};
            files.insert(files.end(), invocation.arguments.begin(), invocation.arguments.end());
            return outputWritten(zarvex::tools::checkPrograms(files, invocation.showEffects));
        }
        default: break;
    }
    zarvex::runInterpreterThread(interpreterBody);
} catch (const std::bad_alloc&) {
    outOfMemory();
}
