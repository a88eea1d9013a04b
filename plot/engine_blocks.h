// The engine's two passes over a mesh of vertex rows, worked a block of rows at a time: the box
// over the measured points, then the segments in drawing order. The heights come from a source
// that either holds them or evaluates them afresh for every block.
#pragma once

#include <cstddef>
#include <vector>

#include "plot/engine.h"
#include "plot/surface_plot.h"

// One vertex row as a source names it: its y, and which of its rows it is where it keeps them.
struct RowHandle {
    double y;
    size_t index;
};

// One drawn row: P0 and P1 on its own row, P2 on the row above it. When the row above is the own
// row of the drawn row just before (the usual case), its points are mapped only once.
struct BlockRow {
    RowHandle own;
    RowHandle above;
    bool hasAbove;
    bool aboveIsPrevious;
};

// Where the points of a row stand: column i at (xs[i], ys[i]), or at (xs[i], y) when ys is null.
// Where the coordinates were given vertex by vertex, a vertex whose x or y is not finite is a
// hole; a walk's own coordinates are used as they are.
struct RowPlace {
    const double* xs;
    const double* ys;
    double y;
    bool given;
};

class MeshSource {
public:
    virtual ~MeshSource() = default;

    // Vertex columns; a row's first measuredColumns points widen the box. A matrix draws the
    // column segment at its first column too.
    virtual size_t columns() const = 0;
    virtual size_t measuredColumns() const = 0;
    virtual bool leadingColumn() const = 0;

    // The drawn rows in drawing order, at most `most` a call, from the first again after
    // restart(); 0 at the end.
    virtual void restart() = 0;
    virtual size_t nextRows(BlockRow* rows, size_t most) = 0;

    // The heights of columns begin to end - 1 of a row: where the source keeps them, or written
    // into `scratch` (room for end - begin values). Called from several threads at once.
    virtual const double* heights(const RowHandle& row, size_t begin, size_t end,
                                  double* scratch) const = 0;
    // Where the row's points stand. Called from several threads at once.
    virtual RowPlace place(const RowHandle& row) const = 0;

    // The most points a block of the drawing pass may have. A source that allows more than
    // kBlockPoints (it holds every height in memory already, say) is drawn in blocks of its most
    // whenever threads share the work: fewer blocks are fewer waits for the slowest thread.
    virtual size_t mostBlockPoints() const;
};

// The box over every measured point that is not a hole, in the walk's order, as includePoint
// one point after another would leave it.
BoundingBox measureMesh(MeshSource& source, const ViewTransform& view, int threads);

// The box of the points of columns begin to end - 1 of a row, included one by one, and whether
// a projected coordinate was NaN there: the measuring pass's task, which a source that evaluates
// its heights may run as soon as it has them.
struct StretchBox {
    BoundingBox box;
    bool sawNaN = false;
};
StretchBox measureStretch(const MeshSource& source, const RowHandle& row, size_t begin, size_t end,
                          const ViewTransform& view);
// Widens `total` by the same stretch, the stretches taken in the walk's order: by its box, or
// point by point where a coordinate was NaN, as including its points one by one would.
void mergeStretch(BoundingBox& total, const StretchBox& part, const MeshSource& source,
                  const RowHandle& row, size_t begin, size_t end, const ViewTransform& view);

// Hands the mesh's segments to the sink in drawing order, one batch a block; the box is fitted.
void drawMesh(MeshSource& source, const BoundingBox& box, const ViewTransform& view,
              SegmentSink& sink, int threads);

// measureMesh, fitToScreen and drawMesh in one, for a source that names its rows by numbers below
// `rows` (RowHandle::index): each point is projected once, and the projected points are kept from
// the measuring to the drawing, 16 bytes a point, so callers keep it to meshes of at most
// kKeptProjectedPoints. False, with nothing drawn, when the box does not fit.
bool plotHeld(MeshSource& source, size_t rows, const ViewTransform& view, PlotLimits limits,
              SegmentSink& sink, int threads);

// Columns of a row handed to one task. A drawing block holds enough chunks to give every thread
// a few jobs' worth: its buffers are fresh memory the first time, a page fault a page, so one
// thread draws in small blocks of kFewestBlockPoints, whose buffers cost few faults and stay in
// the cache, and a block of a source that streams its heights has at most kBlockPoints, so that
// memory stays flat. A source that holds every height in memory already is drawn in blocks of
// kHeldBlockPoints whenever threads share the work: fewer blocks are fewer waits for the slowest
// thread, and the sink gets batches large enough to spread. Measuring keeps only a box a task, so
// its blocks are larger, which saves waiting for the slowest task of each.
constexpr size_t kChunkColumns = 128;
// The fewest chunks worth a thread of their own: waking a worker for less costs more than it saves.
constexpr size_t kChunksPerThread = 32;
constexpr size_t kFewestBlockPoints = 4096;
constexpr size_t kBlockPoints = size_t{1} << 17;
constexpr size_t kHeldBlockPoints = size_t{1} << 20;
constexpr size_t kMeasureBlockPoints = size_t{1} << 19;
// The most points whose projections plotHeld keeps: 32 MB of them.
constexpr size_t kKeptProjectedPoints = size_t{1} << 21;
