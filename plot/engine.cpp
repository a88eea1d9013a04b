// The engine's plain form: every vertex kept, one thread. It defines the engine's results.
#include "plot/engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "plot/grid_walk.h"
#include "plot/surface_plot.h"

namespace {
bool sameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool isHole(double height) {
    return !std::isfinite(height);
}

// A vertex mapped to the screen; holes are never drawn.
struct ScreenPoint {
    int16_t x, y, color;
    bool hole;
};

class SegmentBatch {
public:
    explicit SegmentBatch(SegmentSink& sink) : sink_(sink) { batch_.reserve(kSize); }
    ~SegmentBatch() { flush(); }
    void add(const ScreenPoint& a, const ScreenPoint& b) {
        if (a.hole || b.hole) return;
        batch_.push_back({std::min(a.color, b.color), a.x, a.y, b.x, b.y});
        if (batch_.size() == kSize) flush();
    }
    void flush() {
        if (!batch_.empty()) sink_.draw(batch_.data(), batch_.size());
        batch_.clear();
    }

private:
    static constexpr size_t kSize = 4096;
    SegmentSink& sink_;
    std::vector<Segment> batch_;
};

double matrixCoordinate(double first, double last, int index, int count) {
    if (count < 2) return first;
    return (first * (count - 1 - index) + last * index) / (count - 1);
}
}  // namespace

KeptMesh keepSampled(const SampledSurface& sampled, const EngineOptions&) {
    KeptMesh mesh;
    const AxisRange& xr = sampled.xRange;
    const AxisRange& yr = sampled.yRange;
    if (!walkEnds(xr) || !walkEnds(yr)) return mesh;
    for (double x = xr.first; x < xr.last; x = x + xr.step) mesh.xs.push_back(x);
    mesh.measuredColumns = mesh.xs.size();
    if (mesh.xs.empty()) return mesh;
    mesh.xs.push_back(mesh.xs.back() + xr.step);  // the drawing pass's P1 of the last cell

    auto addRow = [&](double y, bool measured) {
        VertexRow row{y, std::vector<double>(mesh.xs.size()), measured};
        sampled.surface->evaluateRow(mesh.xs.data(), mesh.xs.size(), y, row.heights.data());
        mesh.vertexRows.push_back(std::move(row));
        return mesh.vertexRows.size() - 1;
    };
    ptrdiff_t previous = -1;
    for (double y = yr.last; yr.first < y; y = y - yr.step) {
        // P2 stands at y + step, which is usually exactly the previous row's y.
        const double above = y + yr.step;
        ptrdiff_t aboveRow = -1;
        if (previous >= 0 && sameBits(mesh.vertexRows[static_cast<size_t>(previous)].y, above)) {
            aboveRow = previous;
        } else {
            aboveRow = static_cast<ptrdiff_t>(addRow(above, false));
        }
        const size_t own = addRow(y, true);
        mesh.drawnRows.push_back({own, aboveRow});
        previous = static_cast<ptrdiff_t>(own);
    }
    return mesh;
}

KeptMesh keepMatrix(const HeightMatrix& matrix) {
    KeptMesh mesh;
    mesh.leadingColumn = true;
    if (matrix.columns < 1 || matrix.rows < 1) return mesh;
    const auto columns = static_cast<size_t>(matrix.columns);
    for (int j = 0; j < matrix.columns; ++j) {
        mesh.xs.push_back(matrixCoordinate(matrix.xFirst, matrix.xLast, j, matrix.columns));
    }
    mesh.measuredColumns = columns;
    for (int k = 0; k < matrix.rows; ++k) {
        const auto begin = matrix.heights.begin() + static_cast<ptrdiff_t>(k * columns);
        mesh.vertexRows.push_back(
            {matrixCoordinate(matrix.yFirst, matrix.yLast, k, matrix.rows),
             std::vector<double>(begin, begin + static_cast<ptrdiff_t>(columns)), true});
    }
    for (int k = matrix.rows - 1; k >= 0; --k) {
        mesh.drawnRows.push_back(
            {static_cast<size_t>(k), k + 1 < matrix.rows ? static_cast<ptrdiff_t>(k + 1) : -1});
    }
    return mesh;
}

bool plotKept(const KeptMesh& mesh, const ViewTransform& view, PlotLimits limits, SegmentSink& sink,
              const EngineOptions&) {
    // The box over the measured points in the walk's order: rows in drawing order, then x.
    BoundingBox box;
    for (const DrawnRow& drawn : mesh.drawnRows) {
        const VertexRow& row = mesh.vertexRows[drawn.own];
        for (size_t i = 0; i < mesh.measuredColumns; ++i) {
            const double z = row.heights[i];
            if (isHole(z)) continue;
            includePoint(box, projectPoint(view, Point3{mesh.xs[i], row.y, z}));
        }
    }
    if (fitToScreen(box, limits.maxX, limits.maxY, limits.maxColor) == 0) return false;

    auto mapRow = [&](const VertexRow& row, std::vector<ScreenPoint>& out) {
        out.resize(mesh.xs.size());
        for (size_t i = 0; i < mesh.xs.size(); ++i) {
            const double z = row.heights[i];
            ScreenPoint& p = out[i];
            p.hole = isHole(z);
            if (p.hole) continue;
            toScreen(box, projectPoint(view, Point3{mesh.xs[i], row.y, z}), p.x, p.y, p.color);
        }
    };
    SegmentBatch batch(sink);
    std::vector<ScreenPoint> own, above;
    for (const DrawnRow& drawn : mesh.drawnRows) {
        mapRow(mesh.vertexRows[drawn.own], own);
        const bool hasAbove = drawn.above >= 0;
        if (hasAbove) mapRow(mesh.vertexRows[static_cast<size_t>(drawn.above)], above);
        if (mesh.leadingColumn && hasAbove && !own.empty()) batch.add(above[0], own[0]);
        for (size_t i = 0; i + 1 < own.size(); ++i) {
            batch.add(own[i], own[i + 1]);
            if (hasAbove) batch.add(above[i + 1], own[i + 1]);
        }
    }
    return true;
}

bool plotSampled(const SampledSurface& surface, const ViewTransform& view, PlotLimits limits,
                 SegmentSink& sink, const EngineOptions& options) {
    return plotKept(keepSampled(surface, options), view, limits, sink, options);
}

bool plotMatrix(const HeightMatrix& matrix, const ViewTransform& view, PlotLimits limits,
                SegmentSink& sink, const EngineOptions& options) {
    return plotKept(keepMatrix(matrix), view, limits, sink, options);
}
