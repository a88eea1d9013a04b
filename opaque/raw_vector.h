// A vector whose new elements are left unset, for buffers that the threads then write whole.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

// Kept in this header, as the web build lists the folder's sources by name.
namespace raw_blocks {
constexpr size_t kLargePage = size_t{2} << 20;
// Below this a block comes from new: a fresh large page costs more to take than the faults it
// saves on a block this small.
constexpr size_t kLargeBlock = 8 * kLargePage;

inline size_t roundedUp(size_t bytes) {
    return (bytes + kLargePage - 1) / kLargePage * kLargePage;
}
}  // namespace raw_blocks

// Large blocks aligned to a large page and marked for large pages on Linux, small ones as new
// gives them.
inline void* takeBlock(size_t bytes) {
#if defined(__linux__)
    if (bytes >= raw_blocks::kLargeBlock) {
        void* block = std::aligned_alloc(raw_blocks::kLargePage, raw_blocks::roundedUp(bytes));
        if (block == nullptr) throw std::bad_alloc();
        // Advice only: where large pages are not to be had, the block works all the same.
        madvise(block, raw_blocks::roundedUp(bytes), MADV_HUGEPAGE);
        return block;
    }
#endif
    return ::operator new(bytes);
}

inline void giveBackBlock(void* block, [[maybe_unused]] size_t bytes) {
#if defined(__linux__)
    if (bytes >= raw_blocks::kLargeBlock) {
        std::free(block);
        return;
    }
#endif
    ::operator delete(block);
}

// Growing a std::vector sets every new element on the calling thread first; for a buffer of tens
// of megabytes that the threads overwrite anyway, that is a pass over memory on one thread, and
// the pages are then first touched there instead of by the thread that uses them. A buffer that
// large also comes on large pages, so that touching it first takes a few faults, not thousands.
template <typename T>
struct LeftUnset {
    using value_type = T;
    LeftUnset() = default;
    template <typename U>
    LeftUnset(const LeftUnset<U>&) noexcept {}
    T* allocate(size_t n) { return static_cast<T*>(takeBlock(n * sizeof(T))); }
    void deallocate(T* p, size_t n) noexcept { giveBackBlock(p, n * sizeof(T)); }
    template <typename U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

template <typename T, typename U>
bool operator==(const LeftUnset<T>&, const LeftUnset<U>&) {
    return true;
}
template <typename T, typename U>
bool operator!=(const LeftUnset<T>&, const LeftUnset<U>&) {
    return false;
}

template <typename T>
using RawVector = std::vector<T, LeftUnset<T>>;
