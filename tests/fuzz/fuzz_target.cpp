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

namespace {

// Single allocations above this size fail as if memory ran out, so that a
// program that doubles a list in a loop ends through the interpreter's
// out-of-memory failure instead of the fuzzer's memory limit.
constexpr size_t ALLOCATION_LIMIT = size_t(256) << 20;

}  // namespace

void* operator new(size_t n) {
    if (n > ALLOCATION_LIMIT) throw std::bad_alloc();
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    return p;
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A scratch folder of our own: files the programs open land there.
    char dir[] = "/tmp/zarvex-fuzz-XXXXXX";
    if (mkdtemp(dir) && chdir(dir) == 0) {
    }
    int null = ::open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string source(reinterpret_cast<const char*>(data), size);
    zarvex::runText(source, {"zarvex", "fuzz.zvx", "arg"});
    return 0;
}
