// The terminal's modes as the platform's own files share them
// (terminal.cpp keeps them).
#pragma once

namespace zarvex::platform {

// At start-up: the settings every end of the run puts back.
void saveTerminalSettings();
// Around a line editor that sets the terminal itself (readline): before
// it starts, once it has the terminal (its first key read: SIGCONT then
// puts its mode back), and after it returns.
void lineEditorStarts();
void lineEditorHasTerminal();
void lineEditorEnds();
// Async-signal-safe: the settings the run found; the mode the run is in
// (for SIGCONT).
void emergencyRestoreTerminal();
void resumeTerminalMode();

}  // namespace zarvex::platform
