// Blocks for the large buffers: aligned to a large page and marked for large pages on Linux.
#include "opaque/raw_vector.h"

#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {
constexpr size_t kLargePage = size_t{2} << 20;
// Below this a block comes from new: a large page would waste most of its room.
constexpr size_t kLargeBlock = kLargePage;

size_t roundedUp(size_t bytes) {
    return (bytes + kLargePage - 1) / kLargePage * kLargePage;
}
}  // namespace

void* takeBlock(size_t bytes) {
#if defined(__linux__)
    if (bytes >= kLargeBlock) {
        void* block = std::aligned_alloc(kLargePage, roundedUp(bytes));
        if (block == nullptr) throw std::bad_alloc();
        // Advice only: where large pages are not to be had, the block works all the same.
        madvise(block, roundedUp(bytes), MADV_HUGEPAGE);
        return block;
    }
#endif
    return ::operator new(bytes);
}

void giveBackBlock(void* block, size_t bytes) {
#if defined(__linux__)
    if (bytes >= kLargeBlock) {
        std::free(block);
        return;
    }
#endif
    ::operator delete(block, bytes);
}
