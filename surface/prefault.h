// Fresh memory mapped ahead of its use, on every thread at once.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "plot/thread_pool.h"

// The room of a vector beyond its size, in slices whose pages can be touched apart, so that a
// job on several threads can map them beside its other tasks: the first touch of fresh memory
// costs a fault a page, which one thread alone, zeroing the vector as it grows, would pay one
// after another. The room is the vector's own storage, written before its elements are made there.
class Room {
public:
    template <typename T>
    explicit Room(std::vector<T>& values)
        : from_(reinterpret_cast<unsigned char*>(values.data() + values.size())),
          bytes_((values.capacity() - values.size()) * sizeof(T)),
          page_(static_cast<size_t>(sysconf(_SC_PAGESIZE))) {}

    size_t slices() const { return (bytes_ + kSlice - 1) / kSlice; }
    void touch(size_t slice) const {
        const size_t end = std::min(bytes_, (slice + 1) * kSlice);
        for (size_t at = slice * kSlice; at < end; at += page_) from_[at] = 0;
    }

private:
    static constexpr size_t kSlice = size_t{1} << 20;
    unsigned char* from_;
    size_t bytes_;
    size_t page_;
};

// Maps the pages of a vector's room on up to `threads` threads.
template <typename T>
void prefaultRoom(std::vector<T>& values, int threads) {
    const Room room(values);
    parallelFor(room.slices(), threads, [&](size_t i) { room.touch(i); });
}
