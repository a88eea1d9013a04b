// Fresh memory mapped ahead of its use, on every thread at once.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "plot/thread_pool.h"

// The room of a vector beyond its size, in slices whose pages can be touched apart, so that a
// job on several threads can map them beside its other tasks: the first touch of fresh memory
// costs a fault a page, which one thread alone, zeroing the vector as it grows, would pay one
// after another. A slice is what one page-table page maps, since threads that fault pages under
// the same one wait for one another. The room is the vector's own storage, written before its
// elements are made there.
class Room {
public:
    template <typename T>
    explicit Room(std::vector<T>& values)
        : from_(reinterpret_cast<uintptr_t>(values.data() + values.size())),
          to_(reinterpret_cast<uintptr_t>(values.data() + values.capacity())),
          page_(static_cast<uintptr_t>(sysconf(_SC_PAGESIZE))) {}

    size_t slices() const {
        return from_ >= to_ ? 0 : static_cast<size_t>((to_ - 1) / kSlice - from_ / kSlice + 1);
    }
    void touch(size_t slice) const {
        const uintptr_t start = (from_ / kSlice + slice) * kSlice;
        const uintptr_t end = std::min(to_, start + kSlice);
        // The first whole page at or after the room's start, and the page that holds it.
        uintptr_t at = std::max(start, from_);
        if (at > start) *reinterpret_cast<unsigned char*>(at) = 0;
        for (at = (at + page_ - 1) / page_ * page_; at < end; at += page_) {
            *reinterpret_cast<unsigned char*>(at) = 0;
        }
    }

private:
    static constexpr uintptr_t kSlice = uintptr_t{2} << 20;
    uintptr_t from_;
    uintptr_t to_;
    uintptr_t page_;
};

// Maps the pages of the rooms, on up to `threads` threads.
inline void prefaultRooms(std::initializer_list<Room> rooms, int threads) {
    size_t slices = 0;
    for (const Room& room : rooms) slices += room.slices();
    parallelFor(slices, threads, [&](size_t slice) {
        for (const Room& room : rooms) {
            if (slice < room.slices()) return room.touch(slice);
            slice -= room.slices();
        }
    });
}

template <typename T>
void prefaultRoom(std::vector<T>& values, int threads) {
    prefaultRooms({Room(values)}, threads);
}
