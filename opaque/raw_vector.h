// A vector whose new elements are left unset, for buffers that the threads then write whole.
#pragma once

#include <memory>
#include <new>
#include <utility>
#include <vector>

// Growing a std::vector sets every new element on the calling thread first; for a buffer of tens
// of megabytes that the threads overwrite anyway, that is a pass over memory on one thread, and
// the pages are then first touched there instead of by the thread that uses them.
template <typename T>
struct LeftUnset : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = LeftUnset<U>;
    };
    LeftUnset() = default;
    template <typename U>
    LeftUnset(const LeftUnset<U>&) noexcept {}
    template <typename U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

template <typename T>
using RawVector = std::vector<T, LeftUnset<T>>;
