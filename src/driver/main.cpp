// The process entry.
#include <pthread.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "driver/predefined_words.hpp"
#include "driver/run.hpp"
#include "driver/session.hpp"

namespace {

const char* const USAGE =
    "usage: zarvex PROGRAM.zvx [ARGUMENTS...]\n"
    "       zarvex -i [PROGRAM.zvx [ARGUMENTS...]]\n"
    "       zarvex --help | --version\n"
    "\n"
    "Runs a Zarvex program. The arguments from PROGRAM.zvx on are available\n"
    "to the program through the word \"argument\". With -i, runs the program\n"
    "first if one is given, then reads entries at a prompt and runs each.\n";

std::vector<std::string> arguments;
int sessionStatus = 0;

void* interpreterThread(void*) {
    if (arguments.size() >= 2 && arguments[1] == "-i") {
        sessionStatus = zarvex::runSession({arguments.begin() + 2, arguments.end()});
        return nullptr;
    }
    zarvex::runInterpreter(arguments);
}

}  // namespace

int main(int argc, char** argv) {
    arguments.assign(argv, argv + argc);
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(USAGE, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--words") == 0) {
        // The predefined words, sorted, one a line (editor files are checked against it).
        std::vector<std::string> names;
        for (size_t i = 0; i < zarvex::PredefinedWordCount; ++i) names.emplace_back(zarvex::PredefinedWords[i].word);
        std::sort(names.begin(), names.end());
        for (const auto& name : names) std::printf("%s\n", name.c_str());
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::fputs("zarvex 1.3\n", stdout);
        return 0;
    }
    // The interpreter runs on a thread with a large stack, so that the
    // recursive parts (comparing or copying deeply nested lists) have room.
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, size_t(1) << 30);
    pthread_t thread;
    if (pthread_create(&thread, &attr, interpreterThread, nullptr) != 0) interpreterThread(nullptr);
    else pthread_join(thread, nullptr);
    return sessionStatus;
}
