// Lines behind the whole of an opaque surface (a framed plot's far edges of its box): their
// pixels that no cell covers, drawn onto each target of the picture.
#pragma once

#include <cstdint>
#include <vector>

#include "opaque/depth_buffer.h"
#include "opaque/opaque_picture.h"
#include "plot/engine.h"

// The point of the segment's line across its pixel (x, y) on the line's long axis: where a
// stretch of the line that ends at that pixel ends in a vector picture, so that it covers the
// line's own pixels.
void onLine(const Segment& s, int x, int y, double point[2]);

// Each line's stretches of pixels where no solid cell covers the pixel's centre nor a neighbour's
// (pixels off the picture count as uncovered, as for the mesh's lines), onto the canvas in the
// colour's bits `mask`, into the SVG as parts of the whole line, and to the sink as segments, in
// order.
void drawUncovered(const std::vector<Segment>& lines, const DepthBuffer& depth, uint8_t mask,
                   const OpaqueTargets& targets);
