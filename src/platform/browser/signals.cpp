// Signals in the browser: there are none. A run is stopped from the page
// by ending the worker it runs in, which needs nothing from the
// interpreter, so no safe point is ever requested and no run ends by a
// signal.
#include "platform/platform.hpp"

namespace zarvex::platform {

std::atomic<bool> safePointRequested{false};
void (*endingAtSafePoint)(int sig) = nullptr;  // no signal ends a run here

void blockRunSignals() { guardStandardStreams(); }
void crashStackForThisThread() {}  // a crash ends the worker; the page shows it
bool ignoredAtStartup(int) { return false; }

void receiveSignals(pthread_t) {
    // Only reached when a thread was made for the interpreter, which a
    // build without threads never does.
    for (;;) sleepMs(1 << 30);
}

bool startSignalThread() { return true; }  // nothing to receive: no thread needed
void receiveSignalsInline() {}
void interruptEntries(bool) {}
bool takeInterrupt() { return false; }
bool interruptPending() { return false; }
int endingStatus(int status) { return status; }
bool outputAbandoned() { return false; }
void atSafePoint() { safePointRequested.store(false); }

}  // namespace zarvex::platform
