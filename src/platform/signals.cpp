// Signals, handled in one place. The interpreter thread blocks the signals
// that end a run; a thread of their own receives them (sigwait) and asks
// the interpreter to stop at its next safe point, where the run ends on the
// interpreter thread itself: output written out once, files closed, the
// terminal restored, status 128 + N. In the interactive mode SIGINT stops
// the running entry instead (Interrupted).
//
// The receiver "kicks" the interpreter thread with KICK_SIGNAL, whose
// handler does nothing but is installed without SA_RESTART: a blocking call
// (a read of the keyboard, a pause, a write to a stalled pipe) returns
// EINTR and its caller looks at the request. Kicks repeat every TICK_MS
// until the request is taken, so a kick that lands just before a blocking
// call only delays it by one tick.
//
// A terminated run whose standard output does not drain gives that output
// up after GIVE_UP_OUTPUT_MS and still saves its files; one that reaches no
// safe point in EMERGENCY_MS (a long sort, a stalled file) is ended from the
// kick handler with the async-signal-safe emergency path; HARD_EXIT_MS
// after the signal the receiver ends the process itself.
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/platform.hpp"
#include "platform/terminal_modes.hpp"

namespace zarvex::platform {

void emergencyFlushOut();

std::atomic<bool> safePointRequested{false};
void (*endingAtSafePoint)(int sig) = nullptr;

namespace {

constexpr int KICK_SIGNAL = SIGURG;  // ignored by default: one sent from outside does no harm
constexpr long TICK_MS = 10;
constexpr int64_t GIVE_UP_OUTPUT_MS = 1000;
constexpr int64_t EMERGENCY_MS = 2000;
constexpr int64_t HARD_EXIT_MS = 3000;

std::atomic<int> endingSignal{0};         // the signal that ends the run, 0 while none
std::atomic<bool> interruptRequested{false};
std::atomic<bool> interruptsEntries{false};
std::atomic<bool> outputGivenUp{false};
std::atomic<bool> emergency{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free &&
                  std::atomic<pid_t>::is_always_lock_free,
              "signal handlers need lock-free atomics");

constexpr int RUN_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ, SIGXCPU};

// The signals whose action was "ignore" when the run started (nohup, trap
// '' HUP, the SIGINT and SIGQUIT of a script's background job) stay
// ignored: they are neither blocked (Linux queues a blocked signal even
// when it is ignored, and the receiver would take it) nor handled, and
// commands inherit them ignored.
sigset_t ignoredAtStart;

void noteIgnoredSignals() {
    sigemptyset(&ignoredAtStart);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ, SIGXCPU, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU}) {
        struct sigaction old;
        if (sigaction(sig, nullptr, &old) == 0 && !(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_IGN)
            sigaddset(&ignoredAtStart, sig);
    }
}

sigset_t runSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : RUN_SIGNALS)
        if (!sigismember(&ignoredAtStart, sig)) sigaddset(&set, sig);
    return set;
}

int64_t nowMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// A command still running when the run ends for good goes with it.
void killCommand() {
    pid_t child = runningCommand.load();
    if (child > 0) kill(child, SIGKILL);
}

[[noreturn]] void emergencyEnd() {
    killCommand();
    emergencyCloseFiles();  // first: the files matter more than a slow standard output
    emergencyFlushOut();
    emergencyRestoreTerminal();
    _exit(128 + endingSignal.load());
}

void onKick(int) {
    if (emergency.load()) emergencyEnd();
}

// A command the run started gets the signal too.
void passToCommand(int sig) {
    pid_t child = runningCommand.load();
    if (child > 0) kill(child, sig);
}

// Records a signal; only atomics and kill(), so that the fallback handler
// can call it too. The request is recorded before the command hears of it:
// a command that ends of the signal must find the run's request already
// pending, or the interpreter would go on to its next command.
void takeSignal(int sig) {
    if (sig == SIGINT && interruptsEntries.load() && endingSignal.load() == 0) {
        interruptRequested.store(true);
    } else {
        int none = 0;
        endingSignal.compare_exchange_strong(none, sig);
    }
    safePointRequested.store(true);
    passToCommand(sig);
}

bool requestPending() { return endingSignal.load() != 0 || interruptRequested.load(); }

pthread_t interpreter;

void* receiverThread(void*) { receiveSignals(interpreter); }

// Without a receiving thread the signals arrive on the interpreter thread
// itself; blocking calls still return EINTR. An interval timer stands in
// for the receiver's ticks: SIGALRM cuts blocking calls short every TICK_MS
// while a request is pending, and counts the time of a run that is ending.
int inlineTicks = 0;  // only touched by the handler, which masks every signal

void setTicking(bool on) {
    itimerval t = {};
    if (on) t.it_interval.tv_usec = t.it_value.tv_usec = TICK_MS * 1000;
    setitimer(ITIMER_REAL, &t, nullptr);
}

void onSignalInline(int sig) {
    int saved = errno;
    if (sig != SIGALRM) {
        takeSignal(sig);
        setTicking(true);
    } else if (!requestPending()) {
        setTicking(false);
    } else if (endingSignal.load() != 0) {
        int64_t waited = int64_t(++inlineTicks) * TICK_MS;
        if (waited >= GIVE_UP_OUTPUT_MS) outputGivenUp.store(true);
        if (waited >= EMERGENCY_MS) emergencyEnd();
    }
    errno = saved;
}

// A fatal signal (a crash, an abort) puts the terminal back before the
// process dies of it: the handler restores the saved settings, then hands
// the signal to the handler that was there before (a sanitizer's report),
// or raises it again with its default action.
constexpr int FATAL_SIGNALS[] = {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL};
struct sigaction beforeUs[NSIG];

void onFatalSignal(int sig, siginfo_t* info, void* context) {
    emergencyRestoreTerminal();
    const struct sigaction& old = beforeUs[sig];
    if ((old.sa_flags & SA_SIGINFO) && old.sa_sigaction) {
        old.sa_sigaction(sig, info, context);
        return;
    }
    if (!(old.sa_flags & SA_SIGINFO) && old.sa_handler != SIG_DFL && old.sa_handler != SIG_IGN) {
        old.sa_handler(sig);
        return;
    }
    signal(sig, SIG_DFL);
    raise(sig);  // delivered once the handler returns (or the faulting instruction runs again)
}

void restoreTerminalOnCrash() {
    struct sigaction sa = {};
    sa.sa_sigaction = onFatalSignal;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&sa.sa_mask);
    for (int sig : FATAL_SIGNALS)
        if (sigaction(sig, nullptr, &beforeUs[sig]) == 0) sigaction(sig, &sa, nullptr);
}

void onContinue(int) {
    int saved = errno;
    resumeTerminalMode();
    errno = saved;
}

}  // namespace

void crashStackForThisThread() {
    static char stack[1 << 16];
    static bool given = false;
    stack_t old;
    if (given || sigaltstack(nullptr, &old) != 0 || !(old.ss_flags & SS_DISABLE)) return;
    stack_t ss = {};
    ss.ss_sp = stack;
    ss.ss_size = sizeof stack;
    given = sigaltstack(&ss, nullptr) == 0;
}

bool ignoredAtStartup(int sig) { return sigismember(&ignoredAtStart, sig) == 1; }

void blockRunSignals() {
    noteIgnoredSignals();
    guardStandardStreams();
    saveTerminalSettings();
    restoreTerminalOnCrash();
    struct sigaction cont = {};
    cont.sa_handler = onContinue;
    cont.sa_flags = SA_RESTART;
    sigfillset(&cont.sa_mask);
    sigaction(SIGCONT, &cont, nullptr);
    sigset_t set = runSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    struct sigaction sa = {};
    sa.sa_handler = onKick;
    sigfillset(&sa.sa_mask);
    sigaction(KICK_SIGNAL, &sa, nullptr);  // no SA_RESTART: blocking calls return EINTR
    signal(SIGPIPE, SIG_IGN);
}

void receiveSignals(pthread_t interpreterThread) {
    sigset_t all;
    sigfillset(&all);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT}) sigdelset(&all, sig);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);  // SIGWINCH and the like belong to the interpreter
    sigset_t set = runSignals();
    int64_t endingSince = 0;
    for (;;) {
        int sig;
        if (requestPending()) {
            timespec tick = {0, TICK_MS * 1000000};
            sig = sigtimedwait(&set, nullptr, &tick);
        } else {
            sig = sigwaitinfo(&set, nullptr);
        }
        if (sig > 0) {
            takeSignal(sig);
            if (endingSince == 0 && endingSignal.load() != 0) endingSince = nowMs();
        }
        if (!requestPending()) continue;
        if (endingSince != 0) {
            int64_t waited = nowMs() - endingSince;
            if (waited >= HARD_EXIT_MS) {
                killCommand();
                emergencyRestoreTerminal();
                _exit(128 + endingSignal.load());
            }
            if (waited >= GIVE_UP_OUTPUT_MS) outputGivenUp.store(true);
            if (waited >= EMERGENCY_MS) emergency.store(true);
        }
        pthread_kill(interpreterThread, KICK_SIGNAL);
    }
}

bool startSignalThread() {
    interpreter = pthread_self();
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, size_t(1) << 16);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    bool made = pthread_create(&thread, &attr, receiverThread, nullptr) == 0;
    pthread_attr_destroy(&attr);
    return made;
}

void receiveSignalsInline() {
    struct sigaction sa = {};
    sa.sa_handler = onSignalInline;
    sigfillset(&sa.sa_mask);
    sigaction(SIGALRM, &sa, nullptr);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXCPU})
        if (!ignoredAtStartup(sig)) sigaction(sig, &sa, nullptr);
    signal(SIGXFSZ, SIG_IGN);  // a write over the file-size limit then fails with EFBIG
    sigset_t set = runSignals();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void interruptEntries(bool on) { interruptsEntries.store(on); }

bool takeInterrupt() {
    if (!interruptRequested.load()) return false;
    if (endingSignal.load() == 0) safePointRequested.store(false);
    return interruptRequested.exchange(false);
}

bool interruptPending() { return interruptRequested.load(); }

int endingStatus(int status) {
    int sig = endingSignal.load();
    return sig != 0 ? 128 + sig : status;
}

bool outputAbandoned() { return outputGivenUp.load(std::memory_order_relaxed); }

void atSafePoint() {
    // Cleared before the requests are read: one that comes in meanwhile
    // sets it again.
    safePointRequested.store(false);
    if (int sig = endingSignal.load()) {
        safePointRequested.store(true);  // stays set: every later check ends the run too
        if (void (*say)(int) = endingAtSafePoint) {
            endingAtSafePoint = nullptr;  // a safe point met while it writes ends the run at once
            say(sig);
        }
        exitProcess(128 + sig);
    }
    if (interruptRequested.exchange(false)) throw Interrupted{};
}

}  // namespace zarvex::platform
