// The fast engine: the same segments as the measuring and drawing passes, in the same order, with
// every distinct grid point evaluated and projected once and the work spread over threads. It
// also plots a matrix of given heights, and leaves out holes (heights that are not finite).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry/view.h"
#include "plot/surface_plot.h"

// A surface evaluated a row of points at a time. Called from several threads at once, each call
// with its own output, so an implementation must be safe to call concurrently.
class RowSurface {
public:
    virtual ~RowSurface() = default;
    // heights[i] = f(xs[i], y) for every i below count.
    virtual void evaluateRow(const double* xs, size_t count, double y, double* heights) const = 0;
};

// A surface sampled on the walk of the two passes: x from xRange.first upward, rows from
// yRange.last downward, plus the extra column and the row above each row that the drawing pass
// reaches (P1 one step past the last x, P2 at y + step).
struct SampledSurface {
    const RowSurface* surface;
    AxisRange xRange;
    AxisRange yRange;
};

// Heights given at columns x rows vertices, row by row (heights[row * columns + column]). Column
// j stands at x = (xFirst (columns - 1 - j) + xLast j) / (columns - 1), and row k likewise
// between yFirst and yLast; a single column or row stands at the first value. The mesh joins
// neighbouring vertices only: nothing reaches outside the matrix. Rows are drawn from the last
// to the first; in each row, the column segment at the first column, then for each next column
// the row segment to it and the column segment that joins it to the row drawn before.
//
// A matrix may instead say where each vertex stands: vertexX and vertexY, in the order of the
// heights (vertexX[row * columns + column]), so that a non-uniform or curvilinear grid (polar,
// say) plots at its true coordinates. Either may be given without the other; an empty one leaves
// that axis to the uniform placement, and xFirst .. yLast are then not read for it. A vertex
// whose given x or y is not finite is a hole, as a height that is not finite is.
struct HeightMatrix {
    int columns = 0;
    int rows = 0;
    std::vector<double> heights;
    double xFirst = 0.0, xLast = 0.0;
    double yFirst = 0.0, yLast = 0.0;
    std::vector<double> vertexX;  // empty, or x of every vertex
    std::vector<double> vertexY;  // empty, or y of every vertex
};

// The limits handed to the screen fit: largest pixel column, pixel row and colour number.
struct PlotLimits {
    int16_t maxX;
    int16_t maxY;
    int16_t maxColor;
};

// One drawLine call of the drawing pass: colour, first end, second end.
struct Segment {
    int16_t color;
    int16_t x1, y1, x2, y2;
};

// Receives the segments in drawing order, a batch at a time, always from the calling thread and
// never while the engine's own tasks run, so a sink may spread its work over the same threads.
class SegmentSink {
public:
    virtual ~SegmentSink() = default;
    virtual void draw(const Segment* segments, size_t count) = 0;
};

struct EngineOptions {
    int threads = 0;  // 0: one per core; 1: the calling thread alone
    // A sampled grid of at most this many vertices (64 MB of heights) is evaluated once and its
    // heights kept for both passes; a larger one is streamed in blocks of rows, each pass
    // evaluating every distinct point once, so that memory stays flat however large the grid.
    size_t keptPoints = size_t{1} << 23;
};

// Measures and draws as the two passes do: the box over every measured point that is not a
// hole, fitted to the limits; false, with nothing drawn, when an extent is zero or no point was
// measured. A segment with a hole at either end is left out; everything else is exactly the
// passes' segment. Memory stays bounded as the grid grows: rows are worked in blocks. A matrix
// with fewer heights, or fewer given coordinates, than columns x rows vertices is refused
// (false) rather than read beyond.
bool plotSampled(const SampledSurface& surface, const ViewTransform& view, PlotLimits limits,
                 SegmentSink& sink, const EngineOptions& options = {});
bool plotMatrix(const HeightMatrix& matrix, const ViewTransform& view, PlotLimits limits,
                SegmentSink& sink, const EngineOptions& options = {});

// Heights kept for redrawing at other views: every vertex that a plot of the surface or matrix
// reaches, evaluated once. A plain record: distinct vertex rows, and the rows in drawing order
// naming which vertex row is their own and which lies above them.
struct VertexRow {
    double y;
    std::vector<double> heights;  // one a column of xs
    bool measured;                // its first measuredColumns points widen the box
    // Where a matrix gave them, the row's own coordinates, one a column; empty: the mesh's xs
    // and the row's y. A vertex whose own x or y is not finite is a hole.
    std::vector<double> xs = {};
    std::vector<double> ys = {};
};
struct DrawnRow {
    size_t own;       // vertex row of P0 and P1
    ptrdiff_t above;  // vertex row of P2, or -1 when the row has none (a matrix's last row)
};
struct KeptMesh {
    std::vector<double> xs;  // vertex columns: the x of each, unless a row has its own
    size_t measuredColumns = 0;
    std::vector<VertexRow> vertexRows;  // in the order the walk first reaches them
    std::vector<DrawnRow> drawnRows;    // in drawing order
    // A matrix draws the column segment at its first column too; the walk's cells do not.
    bool leadingColumn = false;
};
KeptMesh keepSampled(const SampledSurface& surface, const EngineOptions& options = {});
KeptMesh keepMatrix(const HeightMatrix& matrix);

// The same segments as plotSampled or plotMatrix of what the mesh was made from.
bool plotKept(const KeptMesh& mesh, const ViewTransform& view, PlotLimits limits, SegmentSink& sink,
              const EngineOptions& options = {});

// The box that plotKept fits to the limits, for a step that draws the same mesh its own way (an
// opaque surface, say); false, as plotKept, when an extent is zero or no point was measured.
bool fitKept(const KeptMesh& mesh, const ViewTransform& view, PlotLimits limits, BoundingBox& box,
             const EngineOptions& options = {});

// Draws as plotKept, plotSampled and plotMatrix do, but with a screen box the caller chose in
// place of the measured fit (minima, extents and screen limits as toScreen reads them), so that a
// plot framed by axes can place the surface inside its frame and colour it on a range of its
// choice. False, with nothing drawn, when the plot functions would refuse the mesh.
bool drawKept(const KeptMesh& mesh, const ViewTransform& view, const BoundingBox& box,
              SegmentSink& sink, const EngineOptions& options = {});
bool drawSampled(const SampledSurface& surface, const ViewTransform& view, const BoundingBox& box,
                 SegmentSink& sink, const EngineOptions& options = {});
bool drawMatrix(const HeightMatrix& matrix, const ViewTransform& view, const BoundingBox& box,
                SegmentSink& sink, const EngineOptions& options = {});
