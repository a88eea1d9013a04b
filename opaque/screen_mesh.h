// A kept mesh mapped to the screen for an opaque picture: each vertex's place in pixels, its
// colour number and its nearness as the picture reads, the cells with their colours, and how the
// segments are numbered in the engine's drawing order.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "opaque/raw_vector.h"
#include "plot/engine.h"

// The picture the mesh is drawn into: its size, and the whole pixels subtracted from every column
// and row that the fit gives (a zoomed picture is a crop of the plot fitted to larger limits).
struct PictureFrame {
    int width = 0;
    int height = 0;
    int shiftX = 0;
    int shiftY = 0;
    // Where given, the screen box the mesh is fitted with in place of the fit to the limits (a
    // framed plot's, so that the surface stands in its box), and the colour number the
    // surface's colours start at in the picture's table.
    const BoundingBox* fit = nullptr;
    int firstColor = 0;
};

struct ScreenVertex {
    double x, y;  // in the picture's pixels before truncation: pixel k covers [k, k + 1)
    // Larger is nearer to the person reading the picture; NaN where the vertex is a hole or
    // lies at or behind the transform's eye, where no depth can be placed.
    double near;
    int16_t px, py, color;  // as the engine maps the vertex, shifted as the frame says
    bool hole;
};

// A cell's corners are worked out from its row and column (cornersOf), not kept: a fine mesh has
// millions of cells.
struct ScreenCell {
    int16_t color;  // the least colour number of its corners, as a line takes its ends' least
    // The rows of pixel centres it may cover; none (top > bottom) where it is not solid or no
    // pixel centre lies in the box round its corners, as for most cells of a fine mesh.
    int16_t top, bottom;
    bool solid;  // every corner placed: neither a hole nor behind the eye
};

// Corners P0 and P1 on a drawn row's own vertex row at columns i and i + 1, P2 and P3 on the
// row above at i + 1 and i; its halves are the triangles P0 P1 P2 and P0 P2 P3.
struct CellCorners {
    uint32_t corner[4];
};

struct ScreenSegment {
    uint32_t from, to;  // vertices, in the order the engine hands the segment on
    int32_t cells[2];   // the cells that have it as an edge, -1 for none
};

// A drawn row's segments are numbered in the engine's order, not kept: the leading column
// segment where the row has one, then for each cell its row segment and, where the row has a row
// above, the column segment at its far side. A segment with an end that is a hole keeps its
// number but is left out, as the engine leaves it out.
struct SegmentRow {
    size_t first;     // the row's first segment number
    bool lead;        // the row starts with the leading column segment
    bool above;       // the row has a row above it, and so cells
    bool nextOnThis;  // the next drawn row stands on this one: its cells share the row segments
};

struct ScreenMesh {
    int width = 0, height = 0;         // the picture, from the limits
    size_t columns = 0;                // vertices in a row
    RawVector<ScreenVertex> vertices;  // vertex row v, column i at v * columns + i
    RawVector<ScreenCell> cells;       // drawn row r, column i at r * (columns - 1) + i
    // For each drawn row, the vertex numbers of the first vertex of its own row and of the row
    // above it (its own where it has none).
    std::vector<uint32_t> ownStart, aboveStart;
    // One a drawn row, then one whose first is the number of segments.
    std::vector<SegmentRow> segmentRows;
    // How fast each cell half's nearness changes across one pixel (|d/dx| + |d/dy|), by half
    // number (cell * 2 + half), where the cell reaches a row.
    RawVector<float> slopes;
    // The picture reads as seen from the side its upward direction points to: where that is not
    // the transform eye's side, the farther surface is the nearer for the reader.
    bool depthReversed = false;
    double eyeX = 0.0, eyeY = 0.0;  // the transform's eye over the x-y plane
};

// Whether the picture of the view reads with its depth reversed (see ScreenMesh).
bool readsReversed(const ViewTransform& view);

// Maps the mesh with the box the engine fits to the limits (or the frame's fit); false, with
// nothing mapped, where the engine would draw nothing.
bool mapMesh(const KeptMesh& mesh, const ViewTransform& view, PlotLimits limits,
             const PictureFrame& frame, ScreenMesh& out, int threads);

// The numbers given to segments, those left out included.
inline size_t segmentCount(const ScreenMesh& mesh) {
    return mesh.segmentRows.empty() ? 0 : mesh.segmentRows.back().first;
}

// The drawn row that segment `number` belongs to.
size_t rowOfSegment(const ScreenMesh& mesh, size_t number);

// Segment `number` of drawn `row`; false where it is left out.
inline bool segmentOf(const ScreenMesh& mesh, size_t row, size_t number, ScreenSegment& out) {
    const SegmentRow& r = mesh.segmentRows[row];
    const size_t perRow = mesh.columns - 1;
    const uint32_t own = mesh.ownStart[row], above = mesh.aboveStart[row];
    const auto cell = [&](bool has, size_t at, size_t i) {
        return has && i < perRow ? static_cast<int32_t>(at * perRow + i) : -1;
    };
    size_t k = number - r.first;
    if (r.lead && k == 0) {
        out = {above, own, {cell(true, row, 0), -1}};
    } else {
        k -= r.lead ? 1 : 0;
        const size_t i = r.above ? k / 2 : k;
        const auto o = static_cast<uint32_t>(own + i);
        if (r.above && k % 2 == 1) {
            out = {static_cast<uint32_t>(above + i + 1),
                   o + 1,
                   {cell(true, row, i), cell(true, row, i + 1)}};
        } else {
            out = {o, o + 1, {cell(r.above, row, i), cell(r.nextOnThis, row + 1, i)}};
        }
    }
    return !mesh.vertices[out.from].hole && !mesh.vertices[out.to].hole;
}

// Calls f(number, segment) for every segment numbered from `begin` to before `end` that is not
// left out, in order.
template <typename F>
void forEachSegment(const ScreenMesh& mesh, size_t begin, size_t end, F&& f) {
    if (begin >= end) return;
    ScreenSegment s{};
    for (size_t row = rowOfSegment(mesh, begin); begin < end; ++row) {
        const size_t rowEnd = std::min(end, mesh.segmentRows[row + 1].first);
        for (; begin < rowEnd; ++begin) {
            if (segmentOf(mesh, row, begin, s)) f(begin, s);
        }
    }
}

inline CellCorners cornersOf(const ScreenMesh& mesh, size_t cell) {
    const size_t perRow = mesh.columns - 1;
    const size_t row = cell / perRow;
    const auto i = static_cast<uint32_t>(cell - row * perRow);
    const uint32_t own = mesh.ownStart[row] + i, above = mesh.aboveStart[row] + i;
    return {{own, own + 1, above + 1, above}};
}

// The i-th corner of a cell half (0 or 1), i below 3.
inline uint32_t halfCorner(const CellCorners& cell, int half, int i) {
    static constexpr int kCorners[2][3] = {{0, 1, 2}, {0, 2, 3}};
    return cell.corner[kCorners[half][i]];
}

// A corner of a cell half as the depth is drawn: its place in the picture and its nearness.
struct Corner {
    double x, y, near;
};

// The corners of both halves of a cell, as halfCorner gives them.
inline void halfCorners(const ScreenMesh& mesh, size_t cell, Corner c[2][3]) {
    const CellCorners at = cornersOf(mesh, cell);
    for (int half = 0; half < 2; ++half) {
        for (int i = 0; i < 3; ++i) {
            const ScreenVertex& v = mesh.vertices[halfCorner(at, half, i)];
            c[half][i] = {v.x, v.y, v.near};
        }
    }
}

// Which side of the line from a to b the point (x, y) lies on, times twice the area of the
// triangle: at a half's third corner, its area.
inline double edgeTest(const Corner& a, const Corner& b, double x, double y) {
    return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
}

// The pixel centres between two coordinates across rows or columns, clipped to [low, high): from
// ceil(from - 0.5) to floor(to - 0.5). The bounds are compared before they are rounded, and
// rounded through an integer, as std::ceil and std::floor cost a long sequence each without the
// instructions a baseline x86-64 build may not assume.
inline void centreSpan(double from, double to, int low, int high, int& first, int& last) {
    const double t = from - 0.5;
    const double b = to - 0.5;
    if (t <= low - 1.0) {
        first = low;
    } else if (t > high - 1.0) {
        first = high;
    } else {
        const int i = static_cast<int>(t);
        first = i + (t > i ? 1 : 0);
    }
    if (b >= high) {
        last = high - 1;
    } else if (b < low) {
        last = low - 1;
    } else {
        const int i = static_cast<int>(b);
        last = i - (b < i ? 1 : 0);
    }
}
