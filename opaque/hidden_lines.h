// Which pixels of each segment the opaque surface leaves in sight.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "opaque/depth_buffer.h"
#include "opaque/screen_mesh.h"

// A visible stretch of a segment: its pixels `first` to `last` in the order linePixels gives them
// from the segment's first end; `whole` when that is every pixel of the segment.
struct VisiblePiece {
    uint32_t segment;
    uint32_t first, last;
    bool whole;
};

// The visible pieces of every segment, in the segments' order. A pixel of a segment is in sight
// when no solid cell covers it, when the nearest cell there is one of the segment's own, or when
// the segment lies no farther than the nearest cell's plane there, give or take the plane's
// change over the pixel and a quarter (the pixel's centre stands up to about a pixel off the
// exact edge). Pixels off the picture count as in sight, so that a vector output clips the
// segment as the picture does; a segment with an end that has no depth is in sight whole.
void findVisible(const ScreenMesh& mesh, const DepthBuffer& buffer,
                 std::vector<VisiblePiece>& pieces, int threads);

// The last segment in sight at every pixel of a picture: one more than its number, 0 for none.
// Drawing the segments one after another leaves each pixel in the colour of the last one that
// reaches it, so a picture can be painted from this alone, whatever the threads.
struct LastInSight {
    int width = 0, height = 0;
    std::unique_ptr<std::atomic<uint32_t>[]> segment;  // pixel (x, y) at y * width + x
    size_t capacity = 0;                               // the pixels `segment` has room for
};

// The same pieces, where `pieces` is not null, and every pixel in sight marked in `last`, where
// that is not null; `last` is cleared to its size first.
void findVisible(const ScreenMesh& mesh, const DepthBuffer& buffer,
                 std::vector<VisiblePiece>* pieces, LastInSight* last, int threads);
