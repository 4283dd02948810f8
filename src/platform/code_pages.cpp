// Memory for the native tier's machine code: never writable and executable
// at once.
#include <sys/mman.h>
#include <unistd.h>

#include "platform/platform.hpp"

namespace zarvex::platform {

// Pages start out writable for the code to be copied in, then makeCodeExecutable swaps write for
// execute permission; null means the mapping failed.
void* takeCodePages(size_t bytes) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

// On false the pages are already unmapped, so the caller must neither use nor release them again.
bool makeCodeExecutable(void* pages, size_t bytes) {
    if (faultHook && faultHook(SystemCall::Exec, -1) != 0) [[unlikely]] {
        releaseCodePages(pages, bytes);
        return false;
    }
    if (mprotect(pages, bytes, PROT_READ | PROT_EXEC) == 0) return true;
    releaseCodePages(pages, bytes);
    return false;
}

void releaseCodePages(void* pages, size_t bytes) { munmap(pages, bytes); }

size_t pageSize() { return size_t(sysconf(_SC_PAGESIZE)); }

}  // namespace zarvex::platform
