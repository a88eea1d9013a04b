// Large buffers aligned to the large page and advised to be backed by large pages.
#include "plot/large_buffer.h"

#include <cstdlib>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/mman.h>
#endif

namespace {
// The large page of the usual systems; below it, plain allocation is as good.
constexpr size_t kLargePage = size_t{2} << 20;
}  // namespace

void* allocateLarge(size_t bytes) {
    if (bytes == 0) return nullptr;
    if (bytes < kLargePage) {
        void* memory = std::malloc(bytes);
        if (memory == nullptr) throw std::bad_alloc();
        return memory;
    }
    const size_t rounded = (bytes + kLargePage - 1) / kLargePage * kLargePage;
    void* memory = nullptr;
    if (posix_memalign(&memory, kLargePage, rounded) != 0) throw std::bad_alloc();
#if defined(MADV_HUGEPAGE)
    // Advice only: where large pages are not to be had, the memory works in small ones.
    madvise(memory, rounded, MADV_HUGEPAGE);
#endif
    return memory;
}

void releaseLarge(void* memory) {
    std::free(memory);
}
