// The terminal's modes: the settings the run found (saved at start-up and
// put back at every end, a crash too), the keyboard mode of the
// interpreter's own reader, and the mode a line editor (readline) set.
// After a stop from outside (kill -TSTP, then fg) the shell hands the
// terminal back in its own modes; SIGCONT puts back the one the run is in.
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include "platform/platform.hpp"

namespace zarvex::platform {

namespace {

bool terminalSaved = false;
termios savedTerminal;
termios rawTerminal;
termios editorTerminal;
bool keyboardMode = false;
// Whether the run changed the settings (so that the end puts them back).
volatile sig_atomic_t terminalChanged = false;

// The mode SIGCONT puts back.
enum Mode : sig_atomic_t { NONE, RAW, EDITOR };
volatile sig_atomic_t currentMode = NONE;

void saveTerminal() {
    if (terminalSaved || !isatty(0)) return;
    if (tcgetattr(0, &savedTerminal) == 0) terminalSaved = true;
}

// Raw input: no line editing, no echo, one byte at a time, Enter arriving
// as a carriage return. Ctrl-C still interrupts; Ctrl-Z no longer suspends
// but arrives as the byte 26, the end-of-input key (a suspended run would
// come back with the terminal in the shell's modes). Keys typed ahead are
// kept (TCSANOW, not TCSAFLUSH).
void setRaw() {
    saveTerminal();
    if (!terminalSaved) return;
    rawTerminal = savedTerminal;
    rawTerminal.c_lflag &= ~tcflag_t(ICANON | ECHO);
    rawTerminal.c_iflag &= ~tcflag_t(ICRNL | INLCR | IGNCR);
    rawTerminal.c_cc[VMIN] = 1;
    rawTerminal.c_cc[VTIME] = 0;
    rawTerminal.c_cc[VSUSP] = _POSIX_VDISABLE;
    terminalChanged = true;
    currentMode = RAW;
    tcsetattr(0, TCSANOW, &rawTerminal);
}

}  // namespace

void saveTerminalSettings() { saveTerminal(); }

void enterKeyboardMode() {
    if (keyboardMode || !isatty(0)) return;
    setRaw();
    keyboardMode = terminalSaved;
}

bool inKeyboardMode() { return keyboardMode; }

bool suspendKeyboardMode() {
    if (!keyboardMode) return false;
    currentMode = NONE;
    tcsetattr(0, TCSANOW, &savedTerminal);
    keyboardMode = false;
    return true;
}

void resumeKeyboardMode() {
    setRaw();
    keyboardMode = terminalSaved;
}

void lineEditorStarts() {
    if (!terminalSaved) return;
    terminalChanged = true;
}

void lineEditorHasTerminal() {
    if (currentMode == EDITOR || tcgetattr(0, &editorTerminal) != 0) return;
    currentMode = EDITOR;
}

void lineEditorEnds() {
    if (currentMode == EDITOR) currentMode = NONE;
}

void restoreTerminal() {
    currentMode = NONE;
    if (terminalChanged) tcsetattr(0, TCSAFLUSH, &savedTerminal);
    keyboardMode = false;
}

// Async-signal-safe, for the signal handlers.
void emergencyRestoreTerminal() {
    currentMode = NONE;
    if (terminalChanged) tcsetattr(0, TCSANOW, &savedTerminal);
}

// SIGCONT: the mode the run is in, when the run is in the foreground (a
// job continued in the background would only be stopped again by
// touching the terminal).
void resumeTerminalMode() {
    sig_atomic_t mode = currentMode;
    if (mode == NONE || tcgetpgrp(0) != getpgrp()) return;
    tcsetattr(0, TCSANOW, mode == RAW ? &rawTerminal : &editorTerminal);
}

}  // namespace zarvex::platform
