// Which pixels of each segment the opaque surface leaves in sight.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "opaque/depth_buffer.h"
#include "opaque/raw_vector.h"
#include "opaque/screen_mesh.h"

// A visible stretch of a segment: its pixels `first` to `last` in the order linePixels gives them
// from the segment's first end, which are the pixels (x1, y1) and (x2, y2); `whole` when that is
// every pixel of the segment.
struct VisiblePiece {
    uint32_t segment;  // its number
    uint32_t first, last;
    int16_t x1, y1, x2, y2;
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

// The same pieces in runs that follow one another.
using PieceRuns = std::vector<std::vector<VisiblePiece>>;
void findVisible(const ScreenMesh& mesh, const DepthBuffer& buffer, PieceRuns& runs, int threads);

// The segments listed by bands of a picture's rows: band b holds rows start[b] to
// start[b + 1] - 1 and the segments from listed[first[b]] to listed[first[b + 1] - 1], each
// band every segment whose pixels reach its rows, in the segments' order.
struct SightBands {
    std::vector<int> start;
    std::vector<uint32_t> first;
    RawVector<uint32_t> listed;
    // The listing's own: the band of each row, the segments in each task, and each task's next
    // place in each band (task t's in band b at t * bands + b, so that the tasks keep to cache
    // lines of their own).
    std::vector<uint32_t> bandOfRow;
    size_t segmentCount = 0, tasks = 0;
    std::vector<uint32_t> at;
};

// Bands of about equal rows for a picture `height` rows high, a few for each thread.
std::vector<int> equalBands(int height, int threads);

// Lists the segments by the bands (none where `lines` is false).
void listSegments(const ScreenMesh& mesh, bool lines, const std::vector<int>& start,
                  SightBands& bands, int threads);

// The same in steps, so that a caller can run them on the threads beside other work: planned
// gives the number of tasks; every task counted, then summed, then every task placed.
size_t planSegments(const ScreenMesh& mesh, bool lines, const std::vector<int>& start,
                    SightBands& bands, int threads);
void countSegments(const ScreenMesh& mesh, SightBands& bands, size_t task);
void sumSegments(SightBands& bands);
void placeSegments(const ScreenMesh& mesh, SightBands& bands, size_t task);

// Paints the segments in sight in a band's rows of a picture `width` pixels wide, pixel (x, y)
// at y * width + x, each in its ink (inks: one a segment number): the band takes them in their
// order, so each pixel is left in the ink of the last one in sight there, as drawing them one after
// another would leave it. Bands apart can be painted by threads apart: no two write one pixel.
void paintBand(const ScreenMesh& mesh, const DepthBuffer& buffer, const SightBands& bands,
               size_t band, const uint8_t* inks, uint8_t* pixels, int width);
