// Feeds arbitrary bytes as a program through the whole pipeline: loading,
// tokenizing, linking, extraction and execution. The run's end (normal,
// "quit", a failure) comes back as a return value instead of an exit.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>

#include "driver/run.hpp"

// Single allocations above this size fail as if memory ran out, so that a
// program doubling a list in a loop ends through the interpreter's
// out-of-memory failure instead of the fuzzer's memory limit. Every form
// of new and delete goes to malloc and free, so they always pair up.
constexpr size_t ALLOCATION_LIMIT = size_t(256) << 20;

void* allocate(size_t n) {
    if (n > ALLOCATION_LIMIT) return nullptr;
    return std::malloc(n ? n : 1);
}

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

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A scratch folder of our own: files the programs open land there.
    char dir[] = "/tmp/zarvex-fuzz-XXXXXX";
    if (mkdtemp(dir) && chdir(dir) == 0) {
    }
    // Nothing to read: "input" meets the end of input at once. (Run with
    // -close_fd_mask=3 so that the programs' output and reports stay quiet.)
    int null = ::open("/dev/null", O_RDONLY);
    dup2(null, 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string source(reinterpret_cast<const char*>(data), size);
    zarvex::runText(source, {"zarvex", "fuzz.zvx", "arg"});
    return 0;
}
