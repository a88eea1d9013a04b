// Room for a large array of plain values, taken from the system in large pages where it gives them.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/mman.h>
#endif

// Fresh memory costs a page fault every page the first time it is written, some microseconds on a
// virtual machine (50 MB of heights in small pages took 40 ms on one thread); one large page
// takes the place of 512 small ones. Null for zero bytes; throws std::bad_alloc when the memory
// cannot be had. Released with std::free.
inline void* allocateLarge(size_t bytes) {
    // The large page of the usual systems; below it, plain allocation is as good.
    constexpr size_t kLargePage = size_t{2} << 20;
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

// An array of `count` values that are written before they are read: nothing is initialised.
template <typename T>
class LargeBuffer {
public:
    LargeBuffer() = default;
    explicit LargeBuffer(size_t count)
        : data_(static_cast<T*>(allocateLarge(count * sizeof(T)))), count_(count) {}
    T* data() { return data_.get(); }
    const T* data() const { return data_.get(); }
    size_t size() const { return count_; }
    T& operator[](size_t i) { return data_.get()[i]; }
    const T& operator[](size_t i) const { return data_.get()[i]; }

private:
    struct Release {
        void operator()(T* memory) const { std::free(memory); }
    };
    std::unique_ptr<T, Release> data_;
    size_t count_ = 0;
};
