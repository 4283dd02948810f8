#include "driver/threads.hpp"

#include <pthread.h>

#include "platform/platform.hpp"

namespace zarvex {

namespace {

// Room for the recursive parts of the interpreter (deeply nested lists).
constexpr size_t INTERPRETER_STACK = size_t(1) << 30;

int (*interpreterBody)() = nullptr;

[[noreturn]] void finish(int status) {
    platform::exitThrows = false;
    platform::exitProcess(status);
}

void* interpreterMain(void*) {
    platform::crashStackForThisThread();
    finish(interpreterBody());
}

}  // namespace

void runInterpreterThread(int (*body)()) {
    interpreterBody = body;
    platform::blockRunSignals();  // before any thread: they all inherit the mask
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, INTERPRETER_STACK);
    pthread_t thread;
    bool made = pthread_create(&thread, &attr, interpreterMain, nullptr) == 0;
    pthread_attr_destroy(&attr);
    if (made) platform::receiveSignals(thread);
    if (!platform::startSignalThread()) platform::receiveSignalsInline();
    platform::crashStackForThisThread();
    finish(body());
}

}  // namespace zarvex
