// Every vertex projected and mapped as the engine maps it, with its depth beside it.
#include "opaque/screen_mesh.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "plot/surface_plot.h"
#include "plot/thread_pool.h"

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The vertex at column i of a vertex row, as the engine places it.
ScreenVertex mapVertex(const KeptMesh& mesh, const VertexRow& row, size_t i, const BoundingBox& box,
                       const ViewTransform& view, const PictureFrame& frame, bool reversed) {
    ScreenVertex v{kNaN, kNaN, kNaN, 0, 0, 0, true};
    const double z = row.heights[i];
    const double x = row.xs.empty() ? mesh.xs[i] : row.xs[i];
    const double y = row.ys.empty() ? row.y : row.ys[i];
    const bool given = !row.xs.empty() || !row.ys.empty();
    if (!std::isfinite(z) || (given && !(std::isfinite(x) && std::isfinite(y)))) return v;
    v.hole = false;
    const Point3 p{x, y, z};
    const Point3 projected = projectPoint(view, p);
    toScreen(box, projected, v.px, v.py, v.color);
    v.color = static_cast<int16_t>(v.color + frame.firstColor);
    v.px = static_cast<int16_t>(v.px - frame.shiftX);
    v.py = static_cast<int16_t>(v.py - frame.shiftY);
    v.x = static_cast<double>(box.screenMaxX) * ((projected.x - box.xMin) / box.xExtent) -
          frame.shiftX;
    v.y = static_cast<double>(box.screenMaxY) * ((projected.y - box.yMin) / box.yExtent) -
          frame.shiftY;
    const double* m = view.matrix;
    const double b = (p.x + view.eyeOffset.x) * m[3] + (p.y + view.eyeOffset.y) * m[4] +
                     (p.z + view.eyeOffset.z) * m[5];
    // 1 / depth along the line of sight is linear across the picture of a flat triangle, so it
    // can be interpolated from the corners.
    if (b > 0.0 && std::isfinite(b) && std::isfinite(v.x) && std::isfinite(v.y)) {
        v.near = reversed ? -1.0 / b : 1.0 / b;
    }
    return v;
}

// |d/dx| + |d/dy| of the plane through the corners' nearness.
double planeSlope(const Corner c[3], double area) {
    const double gx = ((c[1].y - c[2].y) * c[0].near + (c[2].y - c[0].y) * c[1].near +
                       (c[0].y - c[1].y) * c[2].near) /
                      area;
    const double gy = ((c[2].x - c[1].x) * c[0].near + (c[0].x - c[2].x) * c[1].near +
                       (c[1].x - c[0].x) * c[2].near) /
                      area;
    return std::fabs(gx) + std::fabs(gy);
}

// The slopes of both halves of a solid cell; none for a half whose area is zero or not finite,
// which the depth buffer leaves out.
void halfSlopes(const ScreenMesh& mesh, size_t cell, float* slopes) {
    Corner c[2][3];
    halfCorners(mesh, cell, c);
    for (int half = 0; half < 2; ++half) {
        const double area = edgeTest(c[half][0], c[half][1], c[half][2].x, c[half][2].y);
        slopes[half] = area != 0.0 && std::isfinite(area)
                           ? static_cast<float>(planeSlope(c[half], area))
                           : 0.0f;
    }
}

// The cells of drawn row r: their colours, the rows of pixel centres they may cover and their
// halves' slopes.
void mapCells(const KeptMesh& mesh, ScreenMesh& out, size_t r) {
    const DrawnRow& row = mesh.drawnRows[r];
    const size_t cellsPerRow = out.columns - 1;
    for (size_t i = r * cellsPerRow; i < (r + 1) * cellsPerRow; ++i) {
        ScreenCell& cell = out.cells[i];
        bool solid = row.above >= 0;
        int16_t color = std::numeric_limits<int16_t>::max();
        double top = std::numeric_limits<double>::infinity(), bottom = -top;
        double left = top, right = -top;
        for (uint32_t c : cornersOf(out, i).corner) {
            const ScreenVertex& v = out.vertices[c];
            solid = solid && !std::isnan(v.near);
            color = std::min(color, v.color);
            top = std::min(top, v.y);
            bottom = std::max(bottom, v.y);
            left = std::min(left, v.x);
            right = std::max(right, v.x);
        }
        cell = {color, 0, -1, solid};
        if (!solid) continue;
        int first = 0, last = 0;
        centreSpan(left, right, 0, out.width, first, last);
        if (first > last) continue;
        centreSpan(top, bottom, 0, out.height, first, last);
        if (first > last) continue;
        cell.top = static_cast<int16_t>(first);
        cell.bottom = static_cast<int16_t>(last);
        halfSlopes(out, i, &out.slopes[2 * i]);
    }
}
}  // namespace

bool readsReversed(const ViewTransform& view) {
    // Near the surface's origin a rise in height moves the picture by matrix[8] in Y, and the
    // smallest Y is the top row; matrix[5] > 0 puts the eye below the x-y plane.
    const bool eyeBelow = view.matrix[5] > 0.0;
    const bool upright = view.matrix[8] < 0.0;
    return eyeBelow == upright;
}

bool mapMesh(const KeptMesh& mesh, const ViewTransform& view, PlotLimits limits,
             const PictureFrame& frame, ScreenMesh& out, int threads) {
    // The vectors keep their room for the next picture.
    out.vertices.clear();
    out.cells.clear();
    out.ownStart.clear();
    out.aboveStart.clear();
    out.segmentRows.clear();
    out.slopes.clear();
    out.width = out.height = 0;
    out.columns = 0;
    out.depthReversed = false;
    out.eyeX = out.eyeY = 0.0;
    BoundingBox box;
    if (mesh.xs.empty()) return false;
    if (frame.fit != nullptr) {
        box = *frame.fit;
    } else if (!fitKept(mesh, view, limits, box, EngineOptions{threads})) {
        return false;
    }
    out.width = frame.width;
    out.height = frame.height;
    out.columns = mesh.xs.size();
    out.depthReversed = readsReversed(view);
    out.eyeX = 0.0 - view.eyeOffset.x;
    out.eyeY = 0.0 - view.eyeOffset.y;
    const size_t columns = out.columns;
    // Fresh pages fault as they are first written, and threads that take rows one by one fault
    // pages side by side, under one page-table lock, waiting on one another there: so where the
    // arrays are fresh, each thread writes one stretch of rows of its own. Kept arrays are
    // written row by row, which keeps the threads even.
    threads = threadCount(threads);
    const auto blocksOf = [&](size_t rows, bool fresh) {
        return fresh ? std::max<size_t>(1, std::min(rows, static_cast<size_t>(threads))) : rows;
    };
    const size_t vertexRows = mesh.vertexRows.size();
    const size_t vertexBlocks =
        blocksOf(vertexRows, out.vertices.capacity() < vertexRows * columns);
    out.vertices.resize(vertexRows * columns);
    parallelFor(vertexBlocks, threads, [&](size_t block) {
        const size_t end = (block + 1) * vertexRows / vertexBlocks;
        for (size_t r = block * vertexRows / vertexBlocks; r < end; ++r) {
            for (size_t i = 0; i < columns; ++i) {
                out.vertices[r * columns + i] =
                    mapVertex(mesh, mesh.vertexRows[r], i, box, view, frame, out.depthReversed);
            }
        }
    });

    const size_t cellsPerRow = columns - 1;
    const size_t drawn = mesh.drawnRows.size();
    const bool freshCells = out.cells.capacity() < drawn * cellsPerRow;
    out.cells.resize(drawn * cellsPerRow);
    out.ownStart.resize(drawn);
    out.aboveStart.resize(drawn);
    size_t first = 0;
    for (size_t r = 0; r < drawn; ++r) {
        const DrawnRow& row = mesh.drawnRows[r];
        const bool above = row.above >= 0;
        const size_t aboveRow = above ? static_cast<size_t>(row.above) : row.own;
        out.ownStart[r] = static_cast<uint32_t>(row.own * columns);
        out.aboveStart[r] = static_cast<uint32_t>(aboveRow * columns);
        // The row segment is also the far edge of the cells of the next drawn row, when that row
        // stands on this one.
        const bool nextOnThis = r + 1 < drawn && mesh.drawnRows[r + 1].above >= 0 &&
                                static_cast<size_t>(mesh.drawnRows[r + 1].above) == row.own;
        const bool lead = mesh.leadingColumn && above;
        out.segmentRows.push_back({first, lead, above, nextOnThis});
        first += (lead ? 1 : 0) + cellsPerRow * (above ? 2 : 1);
    }
    out.segmentRows.push_back({first, false, false, false});
    out.slopes.resize(2 * drawn * cellsPerRow);
    const size_t cellBlocks = blocksOf(drawn, freshCells);
    parallelFor(cellBlocks, threads, [&](size_t block) {
        const size_t end = (block + 1) * drawn / cellBlocks;
        for (size_t r = block * drawn / cellBlocks; r < end; ++r) {
            mapCells(mesh, out, r);
        }
    });
    return true;
}

size_t rowOfSegment(const ScreenMesh& mesh, size_t number) {
    const auto after =
        std::upper_bound(mesh.segmentRows.begin(), mesh.segmentRows.end(), number,
                         [](size_t n, const SegmentRow& row) { return n < row.first; });
    return static_cast<size_t>(after - mesh.segmentRows.begin()) - 1;
}
