// Pauses in the browser. The program runs in a worker, which may block:
// it waits on a buffer of its own that nothing wakes, for the time asked.
// Without cross-origin isolation there is no such buffer, and the pause
// watches the clock instead.
#include <emscripten.h>

#include "platform/platform.hpp"

namespace zarvex::platform {

namespace {

EM_JS(void, waitInWorker, (double ms), {
    if (typeof SharedArrayBuffer === "function" && self.crossOriginIsolated) {
        Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, ms);
    } else {
        var end = performance.now() + ms;
        while (performance.now() < end) {}
    }
});

}  // namespace

void sleepMs(int64_t ms) {
    if (ms > 0) waitInWorker(double(ms));
}

}  // namespace zarvex::platform
