// A kept mesh mapped to the screen for an opaque picture: each vertex's place in pixels, its
// colour number and its nearness as the picture reads, the cells with their colours, and the
// segments in the engine's drawing order.
#pragma once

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
    bool solid;     // every corner placed: neither a hole nor behind the eye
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

struct ScreenMesh {
    int width = 0, height = 0;         // the picture, from the limits
    size_t columns = 0;                // vertices in a row
    RawVector<ScreenVertex> vertices;  // vertex row v, column i at v * columns + i
    RawVector<ScreenCell> cells;       // drawn row r, column i at r * (columns - 1) + i
    // For each drawn row, the vertex numbers of the first vertex of its own row and of the row
    // above it (its own where it has none).
    std::vector<uint32_t> ownStart, aboveStart;
    RawVector<ScreenSegment> segments;  // the engine's segments in its order, holes left out
    std::vector<size_t> segmentStart;   // each drawn row's first segment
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

// The same in two steps, so that a caller can write the segments on the threads beside other
// work: mapCells maps all but the segments, which are then written a drawn row at a time, every
// row before anything reads them.
bool mapCells(const KeptMesh& mesh, const ViewTransform& view, PlotLimits limits,
              const PictureFrame& frame, ScreenMesh& out, int threads);
void writeSegments(const KeptMesh& mesh, ScreenMesh& out, size_t row);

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
