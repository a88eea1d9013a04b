// Fresh memory mapped ahead of its use, a slice of pages a task.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

// The pages of [begin, end), in slices that tasks can touch apart, so that a job on several
// threads maps them at once: the first touch of fresh memory costs a fault a page, which one
// thread alone would pay one after another. A slice is what one page-table page maps, since
// threads that fault pages under the same one wait for one another. Touching writes a zero byte
// a page: for memory written before it is read.
class FreshPages {
public:
    FreshPages(void* begin, void* end)
        : from_(reinterpret_cast<uintptr_t>(begin)),
          to_(reinterpret_cast<uintptr_t>(end)),
          page_(static_cast<uintptr_t>(sysconf(_SC_PAGESIZE))) {}

    size_t slices() const {
        return from_ >= to_ ? 0 : static_cast<size_t>((to_ - 1) / kSlice - from_ / kSlice + 1);
    }
    void touch(size_t slice) const {
        const uintptr_t start = (from_ / kSlice + slice) * kSlice;
        const uintptr_t end = std::min(to_, start + kSlice);
        // The first whole page at or after the range's start, and the page that holds it.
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
