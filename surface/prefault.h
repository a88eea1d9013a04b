// Fresh memory mapped ahead of its use, on every thread at once.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <vector>

#include "plot/fresh_pages.h"
#include "plot/thread_pool.h"

// The room of a vector beyond its size, its storage written before its elements are made there.
class Room : public FreshPages {
public:
    template <typename T>
    explicit Room(std::vector<T>& values)
        : FreshPages(values.data() + values.size(), values.data() + values.capacity()) {}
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
