// The nearest cell half at every pixel centre of the picture, as the picture reads.
#pragma once

#include <cstdint>
#include <vector>

#include "opaque/screen_mesh.h"

constexpr uint32_t kNoHalf = UINT32_MAX;

// Pixel (x, y) at y * width + x: the nearness of the surface at the pixel's centre and the half
// that is nearest there (cell * 2 + half), kNoHalf and -infinity where no solid cell covers it.
// Where halves tie, the one with the larger number is kept, so the buffer does not depend on the
// order the halves are drawn in, nor on the threads.
struct DepthBuffer {
    int width = 0, height = 0;
    std::vector<double> near;
    std::vector<uint32_t> half;
};

void fillDepth(const ScreenMesh& mesh, DepthBuffer& buffer, int threads);

// The nearness of a cell half's plane at a point of the picture, and how fast it changes across
// one pixel (|d/dx| + |d/dy|); false for a half whose picture has no area.
bool halfPlane(const ScreenMesh& mesh, uint32_t half, double x, double y, double& near,
               double& slope);
