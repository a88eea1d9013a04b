// A vector whose new elements are left unset, for buffers that the threads then write whole.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

// Large blocks on pages of their own size where the system offers them, small ones as new gives
// them.
void* takeBlock(size_t bytes);
void giveBackBlock(void* block, size_t bytes);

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
