// Meshes and pictures shared by the opaque surface tests.
#pragma once

#include <functional>
#include <vector>

#include "opaque/opaque_picture.h"
#include "plot/engine.h"
#include "raster/canvas.h"

// A columns x rows matrix over [x0, x1] x [y0, y1] with heights f(x, y).
HeightMatrix matrixOf(int columns, int rows, double x0, double x1, double y0, double y1,
                      const std::function<double(double, double)>& f);

constexpr PlotLimits kLimits{639, 479, 15};

// Collects every segment handed on, in order.
struct SegmentList final : SegmentSink {
    std::vector<Segment> segments;
    void draw(const Segment* s, size_t count) override {
        segments.insert(segments.end(), s, s + count);
    }
};

// The see-through picture of the engine, and the opaque one.
Canvas seeThrough(const KeptMesh& mesh, const ViewTransform& view, PlotLimits limits = kLimits);
Canvas opaque(const KeptMesh& mesh, const ViewTransform& view, bool fill, int threads = 0,
              PlotLimits limits = kLimits);

size_t litPixels(const Canvas& c);
