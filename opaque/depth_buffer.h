// The nearest cell half at every pixel centre of the picture, as the picture reads.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "opaque/raw_vector.h"
#include "opaque/screen_mesh.h"

constexpr uint32_t kNoHalf = UINT32_MAX;

// What the buffer knows at each pixel centre, pixel (x, y) at y * width + x: the half that is
// nearest there (cell * 2 + half), kNoHalf where no solid cell covers it; and where a half is,
// the nearness of the surface there, left unset elsewhere. The halves are kept apart from the
// nearness, so that a picture clears only them, and the readers that ask only for coverage read
// only them. How fast the nearness changes across a pixel is the half's, kept by the mesh.
// Where halves tie, the one with the larger number is kept, so the buffer does not depend on the
// order the halves are drawn in, nor on the threads.
struct DepthBuffer {
    int width = 0, height = 0;
    RawVector<uint32_t> half;
    RawVector<double> near;
};

// Work on each band of rows the buffer is drawn in, done on the thread that drew the band once
// its rows are final, while they are in that thread's cache: `planned` is told the bands' first
// rows, and the height after them, before any band is drawn, and gives a number of tasks of its
// own; `counting` is called for each of them beside the pass that counts the cells of each band,
// then `counted` once, then `placing` for each beside the pass that lists them, so that work
// that needs the bands shares those hand-offs to the threads; `drawn` is called for each band.
struct AfterBands {
    std::function<size_t(const std::vector<int>& start)> planned;
    std::function<void(size_t task)> counting;
    std::function<void()> counted;
    std::function<void(size_t task)> placing;
    std::function<void(size_t band, int rowBegin, int rowEnd)> drawn;
};

void fillDepth(const ScreenMesh& mesh, DepthBuffer& buffer, int threads,
               const AfterBands* after = nullptr);
