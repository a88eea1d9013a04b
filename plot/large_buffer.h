// Room for a large array of plain values, left as the system gives it.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>

// An array of `count` values that are written before they are read: nothing is initialised, so
// that a page of it costs its page fault only where and when a value is first written there, on
// the thread that writes it, and a page never written costs nothing. (Large pages were tried:
// on a virtual machine each took far longer to fault than the small pages it stands for.)
template <typename T>
class LargeBuffer {
public:
    LargeBuffer() = default;
    // Throws std::bad_alloc when the memory cannot be had.
    explicit LargeBuffer(size_t count) : data_(allocate(count)), count_(count) {}
    T* data() { return data_.get(); }
    const T* data() const { return data_.get(); }
    size_t size() const { return count_; }
    T& operator[](size_t i) { return data_.get()[i]; }
    const T& operator[](size_t i) const { return data_.get()[i]; }

private:
    static T* allocate(size_t count) {
        if (count == 0) return nullptr;
        void* memory = std::malloc(count * sizeof(T));
        if (memory == nullptr) throw std::bad_alloc();
        return static_cast<T*>(memory);
    }
    struct Release {
        void operator()(T* memory) const { std::free(memory); }
    };
    std::unique_ptr<T, Release> data_;
    size_t count_ = 0;
};
