// The threads of a run: the interpreter on a thread with a large stack,
// and the process's first thread receiving the signals for it.
#pragma once

namespace zarvex {

// Runs body as the interpreter and ends the process with the status it
// returns. When the large thread cannot be made the interpreter runs on
// the calling thread and a small thread receives the signals.
[[noreturn]] void runInterpreterThread(int (*body)());

}  // namespace zarvex
