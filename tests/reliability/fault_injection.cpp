// The fault-injection build of the interpreter, zarvex-faults: the
// interpreter itself, with one system call or allocation made to fail as
// the environment variable ZARVEX_FAULT says:
//
//   write:N[:ERROR]   the N-th write (standard error not counted) fails
//                     with ERROR: ENOSPC (the default), EIO, EFBIG, or
//                     SHORT, a short write of half the bytes
//   open:N[:ERROR]    the N-th open fails (ENOENT by default, EACCES,
//                     EMFILE, ...)
//   read:N[:ERROR]    the N-th read of standard input or of a file fails
//                     (EIO by default)
//   alloc:N           the N-th allocation throws std::bad_alloc
//   exec:N            the N-th request to make machine code executable
//                     is refused (the native tier then compiles no more)
//
// A "+" at the end makes every later call of that kind fail too (a disk
// that stays full, memory that stays exhausted). When the fault is
// injected, a line "zarvex-faults: KIND N" goes to standard error, so a
// test knows that step N was reached (and, once the line is missing, that
// the run makes fewer calls of that kind).
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/platform.hpp"

namespace {

enum Kind { WRITE, OPEN, READ, ALLOC, EXEC, KINDS };
const char* const KIND_NAMES[KINDS] = {"write", "open", "read", "alloc", "exec"};

struct Plan {
    bool active = false;
    Kind kind = WRITE;
    long step = 0;
    int error = ENOSPC;
    bool persistent = false;
};

Plan plan;
std::atomic<long> calls[KINDS];
bool announced = false;

// Plain write() to standard error: async-signal-safe, and outside the seam.
void say(const char* text) {
    ssize_t ignored = ::write(2, text, std::strlen(text));
    (void)ignored;
}

void sayNumber(long n) {
    char digits[24];
    int k = 0;
    do digits[k++] = char('0' + n % 10);
    while ((n /= 10) > 0 && k < 23);
    char text[24];
    for (int j = 0; j < k; ++j) text[j] = digits[k - 1 - j];
    text[k] = 0;
    say(text);
}

// 0, or the error the call of this kind fails with.
int decide(Kind kind) {
    if (!plan.active || plan.kind != kind) return 0;
    long n = ++calls[kind];
    if (n < plan.step || (n > plan.step && !plan.persistent)) return 0;
    if (!announced) {
        announced = true;
        say("zarvex-faults: ");
        say(KIND_NAMES[kind]);
        say(" ");
        sayNumber(n);
        say("\n");
    }
    return plan.error;
}

int hook(zarvex::platform::SystemCall call, int fd) {
    if (call == zarvex::platform::SystemCall::Write) return fd == 2 ? 0 : decide(WRITE);
    if (call == zarvex::platform::SystemCall::Read) return decide(READ);
    if (call == zarvex::platform::SystemCall::Exec) return decide(EXEC) ? EACCES : 0;
    return decide(OPEN);
}

int errorNamed(const char* name, int fallback) {
    struct Named {
        const char* name;
        int error;
    };
    static const Named names[] = {{"ENOSPC", ENOSPC}, {"EIO", EIO},       {"EFBIG", EFBIG},   {"EACCES", EACCES},
                                  {"ENOENT", ENOENT}, {"EMFILE", EMFILE}, {"EINTR", EINTR},   {"SHORT", zarvex::platform::SHORT_WRITE}};
    if (!name || !*name) return fallback;
    for (const Named& n : names)
        if (std::strcmp(n.name, name) == 0) return n.error;
    return fallback;
}

// Reads ZARVEX_FAULT as main() begins: allocations of the static
// initializers before it are not counted (nothing could take their failure).
void arm() {
    const char* spec = std::getenv("ZARVEX_FAULT");
    if (!spec) return;
    zarvex::platform::faultHook = hook;
    char kind[16] = {0}, error[16] = {0};
    long step = 0;
    if (std::sscanf(spec, "%15[a-z]:%ld:%15[A-Z]", kind, &step, error) < 2 || step < 1) return;
    for (int k = 0; k < KINDS; ++k)
        if (std::strcmp(kind, KIND_NAMES[k]) == 0) plan.kind = Kind(k);
    plan.step = step;
    plan.error = errorNamed(error, plan.kind == OPEN ? ENOENT : plan.kind == READ ? EIO : ENOSPC);
    plan.persistent = spec[std::strlen(spec) - 1] == '+';
    plan.active = true;
}

void* allocate(size_t n) {
    if (decide(ALLOC)) return nullptr;
    return std::malloc(n ? n : 1);
}

}  // namespace

// The interpreter's own main() is compiled as zarvexMain in this build.
#undef main
int zarvexMain(int argc, char** argv);

int main(int argc, char** argv) {
    arm();
    return zarvexMain(argc, argv);
}

// Every form of new and delete goes to malloc and free, so they pair up.
void* operator new(size_t n) {
    if (void* p = allocate(n)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t n) {
    if (void* p = allocate(n)) return p;
    throw std::bad_alloc();
}
void* operator new(size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
