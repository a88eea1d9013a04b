// Room for a large array of plain values, taken from the system in large pages where it gives them.
#pragma once

#include <cstddef>
#include <memory>
#include <new>

// Fresh memory costs a page fault every page the first time it is written, some microseconds on a
// virtual machine (50 MB of heights in small pages took 40 ms on one thread); one large page
// takes the place of 512 small ones. Null for zero bytes; throws std::bad_alloc when the memory
// cannot be had.
void* allocateLarge(size_t bytes);
void releaseLarge(void* memory);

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
        void operator()(T* memory) const { releaseLarge(memory); }
    };
    std::unique_ptr<T, Release> data_;
    size_t count_ = 0;
};
