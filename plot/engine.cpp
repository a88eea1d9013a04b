// The engine's three ways in: heights kept in a mesh, a matrix's own heights, and a sampled
// surface evaluated afresh in every block of rows when its grid is too large to keep.
#include "plot/engine.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "plot/engine_blocks.h"
#include "plot/grid_walk.h"
#include "plot/large_buffer.h"
#include "plot/surface_plot.h"
#include "plot/thread_pool.h"

namespace {
double matrixCoordinate(double first, double last, int index, int count) {
    if (count < 2) return first;
    return (first * (count - 1 - index) + last * index) / (count - 1);
}

std::vector<double> matrixColumns(const HeightMatrix& matrix) {
    std::vector<double> xs;
    for (int j = 0; j < matrix.columns; ++j) {
        xs.push_back(matrixCoordinate(matrix.xFirst, matrix.xLast, j, matrix.columns));
    }
    return xs;
}

// Whether the matrix holds a height, and every coordinate it gives, for each of its vertices: one
// that holds fewer is refused rather than read beyond its end.
bool completeMatrix(const HeightMatrix& matrix) {
    if (matrix.columns < 1 || matrix.rows < 1) return false;
    const auto columns = static_cast<size_t>(matrix.columns);
    const auto rows = static_cast<size_t>(matrix.rows);
    const auto holdsAll = [&](const std::vector<double>& values) {
        return values.size() / columns >= rows;
    };
    return holdsAll(matrix.heights) && (matrix.vertexX.empty() || holdsAll(matrix.vertexX)) &&
           (matrix.vertexY.empty() || holdsAll(matrix.vertexY));
}

// The walk's x values, then the drawing pass's P1 of the last cell.
std::vector<double> walkColumns(const AxisRange& xr, size_t& measured) {
    std::vector<double> xs;
    walkUpward(xr, [&](double x) {
        xs.push_back(x);
        return true;
    });
    measured = xs.size();
    if (!xs.empty()) xs.push_back(xs.back() + xr.step);
    return xs;
}

class KeptSource final : public MeshSource {
public:
    explicit KeptSource(const KeptMesh& mesh) : mesh_(mesh) {}
    size_t mostBlockPoints() const override { return kHeldBlockPoints; }
    size_t columns() const override { return mesh_.xs.size(); }
    size_t measuredColumns() const override { return mesh_.measuredColumns; }
    bool leadingColumn() const override { return mesh_.leadingColumn; }
    void restart() override {
        next_ = 0;
        previousOwn_ = -1;
    }
    size_t nextRows(BlockRow* rows, size_t most) override {
        size_t n = 0;
        for (; n < most && next_ < mesh_.drawnRows.size(); ++n, ++next_) {
            const DrawnRow& drawn = mesh_.drawnRows[next_];
            const bool hasAbove = drawn.above >= 0;
            const size_t above = hasAbove ? static_cast<size_t>(drawn.above) : drawn.own;
            rows[n] = {{mesh_.vertexRows[drawn.own].y, drawn.own},
                       {mesh_.vertexRows[above].y, above},
                       hasAbove,
                       hasAbove && drawn.above == previousOwn_};
            previousOwn_ = static_cast<ptrdiff_t>(drawn.own);
        }
        return n;
    }
    const double* heights(const RowHandle& row, size_t begin, size_t, double*) const override {
        return mesh_.vertexRows[row.index].heights.data() + begin;
    }
    RowPlace place(const RowHandle& row) const override {
        const VertexRow& vertices = mesh_.vertexRows[row.index];
        const bool ownX = !vertices.xs.empty(), ownY = !vertices.ys.empty();
        return {ownX ? vertices.xs.data() : mesh_.xs.data(), ownY ? vertices.ys.data() : nullptr,
                row.y, ownX || ownY};
    }

private:
    const KeptMesh& mesh_;
    size_t next_ = 0;
    ptrdiff_t previousOwn_ = -1;
};

// A matrix drawn from its last row to its first, each row joined to the one drawn before.
class MatrixSource final : public MeshSource {
public:
    explicit MatrixSource(const HeightMatrix& matrix)
        : matrix_(matrix), xs_(matrixColumns(matrix)) {}
    size_t mostBlockPoints() const override { return kHeldBlockPoints; }
    size_t columns() const override { return xs_.size(); }
    size_t measuredColumns() const override { return xs_.size(); }
    bool leadingColumn() const override { return true; }
    void restart() override { next_ = matrix_.rows; }
    size_t nextRows(BlockRow* rows, size_t most) override {
        size_t n = 0;
        for (; n < most && next_ > 0; ++n) {
            const int k = --next_;
            const bool hasAbove = k + 1 < matrix_.rows;
            rows[n] = {row(k), hasAbove ? row(k + 1) : row(k), hasAbove, hasAbove};
        }
        return n;
    }
    const double* heights(const RowHandle& row, size_t begin, size_t, double*) const override {
        return matrix_.heights.data() + row.index * xs_.size() + begin;
    }
    RowPlace place(const RowHandle& row) const override {
        const size_t first = row.index * xs_.size();
        const bool ownX = !matrix_.vertexX.empty(), ownY = !matrix_.vertexY.empty();
        return {ownX ? matrix_.vertexX.data() + first : xs_.data(),
                ownY ? matrix_.vertexY.data() + first : nullptr, row.y, ownX || ownY};
    }

private:
    RowHandle row(int k) const {
        return {matrixCoordinate(matrix_.yFirst, matrix_.yLast, k, matrix_.rows),
                static_cast<size_t>(k)};
    }
    const HeightMatrix& matrix_;
    std::vector<double> xs_;
    int next_ = 0;
};

// The walk of the two passes, its rows made as they are reached and their heights evaluated
// whenever they are asked for: nothing of the grid is stored but its columns.
class WalkSource final : public MeshSource {
public:
    explicit WalkSource(const SampledSurface& sampled) : sampled_(sampled) {
        xs_ = walkColumns(sampled.xRange, measured_);
    }
    size_t columns() const override { return xs_.size(); }
    size_t measuredColumns() const override { return measured_; }
    bool leadingColumn() const override { return false; }
    void restart() override { walk_ = CellRowWalk(sampled_.yRange); }
    size_t nextRows(BlockRow* rows, size_t most) override {
        size_t n = 0;
        CellRow row;
        for (; n < most && walk_.next(row); ++n) {
            rows[n] = {{row.y, 0}, {row.above, 0}, true, row.aboveIsPrevious};
        }
        return n;
    }
    const double* heights(const RowHandle& row, size_t begin, size_t end,
                          double* scratch) const override {
        sampled_.surface->evaluateRow(xs_.data() + begin, end - begin, row.y, scratch);
        return scratch;
    }
    RowPlace place(const RowHandle& row) const override {
        return {xs_.data(), nullptr, row.y, false};
    }

private:
    const SampledSurface& sampled_;
    std::vector<double> xs_;
    size_t measured_ = 0;
    CellRowWalk walk_{AxisRange{}};
};

// The walk's vertex rows kept whole, drawn as KeptSource draws a kept mesh: the render tool's
// plot, which measures each stretch in the task that evaluated it, while its heights are at hand.
// Fresh memory is dear (a page fault a page, the first time), so a stretch of heights that are
// all whole numbers from 0 to 255 (counts, say) is kept a byte a height, and any other in full;
// the pages of the room not taken are never touched.
class GridSource final : public MeshSource {
public:
    explicit GridSource(const SampledSurface& sampled) : sampled_(sampled) {
        xs_ = walkColumns(sampled.xRange, measured_);
        if (xs_.empty()) return;
        ptrdiff_t previous = -1;
        CellRow row;
        for (CellRowWalk walk(sampled.yRange); walk.next(row);) {
            ptrdiff_t above = previous;
            if (!row.aboveIsPrevious) {
                above = static_cast<ptrdiff_t>(ys_.size());
                ys_.push_back(row.above);
                drawnOf_.push_back(-1);
            }
            drawnOf_.push_back(static_cast<ptrdiff_t>(drawn_.size()));
            drawn_.push_back({ys_.size(), above});
            ys_.push_back(row.y);
            previous = static_cast<ptrdiff_t>(drawn_.back().own);
        }
    }

    // Evaluates every vertex row, a stretch a task; with a view, also measures the stretches of
    // the drawn rows' own rows and returns their box, as measureMesh would.
    BoundingBox evaluate(const ViewTransform* view, int threads) {
        BoundingBox total;
        const size_t columns = xs_.size();
        if (columns == 0) return total;
        const size_t chunks = (columns + kChunkColumns - 1) / kChunkColumns;
        chunks_ = chunks;
        full_ = LargeBuffer<double>(ys_.size() * columns);
        small_ = LargeBuffer<uint8_t>(ys_.size() * columns);
        isFull_ = LargeBuffer<uint8_t>(ys_.size() * chunks);
        // Tasks of a few chunks each, measured as one stretch: fewer boxes to keep and merge.
        const size_t spans = (chunks + kSpanChunks - 1) / kSpanChunks;
        std::vector<StretchBox> boxes(view != nullptr ? drawn_.size() * spans : 0);
        const auto spanEnd = [&](size_t begin, size_t limit) {
            return std::min(limit, begin + kSpanChunks * kChunkColumns);
        };
        parallelFor(ys_.size() * spans, threads, (kChunksPerThread + kSpanChunks - 1) / kSpanChunks,
                    [&](size_t item) {
                        const size_t r = item / spans;
                        const size_t begin = item % spans * kSpanChunks * kChunkColumns;
                        const size_t end = spanEnd(begin, columns);
                        for (size_t from = begin; from < end; from += kChunkColumns) {
                            keepChunk(r, from, std::min(end, from + kChunkColumns));
                        }
                        if (view == nullptr || drawnOf_[r] < 0 || begin >= measured_) return;
                        const auto d = static_cast<size_t>(drawnOf_[r]);
                        boxes[d * spans + item % spans] = measureStretch(
                            *this, {ys_[r], r}, begin, spanEnd(begin, measured_), *view);
                    });
        for (size_t item = 0; item < boxes.size(); ++item) {
            const size_t r = drawn_[item / spans].own;
            const size_t begin = item % spans * kSpanChunks * kChunkColumns;
            if (begin >= measured_) continue;
            mergeStretch(total, boxes[item], *this, {ys_[r], r}, begin, spanEnd(begin, measured_),
                         *view);
        }
        return total;
    }

    size_t mostBlockPoints() const override { return kHeldBlockPoints; }
    size_t columns() const override { return xs_.size(); }
    size_t measuredColumns() const override { return measured_; }
    bool leadingColumn() const override { return false; }
    void restart() override {
        next_ = 0;
        previousOwn_ = -1;
    }
    size_t nextRows(BlockRow* rows, size_t most) override {
        size_t n = 0;
        for (; n < most && next_ < drawn_.size(); ++n, ++next_) {
            const DrawnRow& drawn = drawn_[next_];
            const auto above = static_cast<size_t>(drawn.above);
            rows[n] = {{ys_[drawn.own], drawn.own},
                       {ys_[above], above},
                       true,
                       drawn.above == previousOwn_};
            previousOwn_ = static_cast<ptrdiff_t>(drawn.own);
        }
        return n;
    }
    // The engine asks for at most a chunk at a time, never across chunks.
    const double* heights(const RowHandle& row, size_t begin, size_t end,
                          double* scratch) const override {
        const size_t at = row.index * xs_.size() + begin;
        if (isFull_[row.index * chunks_ + begin / kChunkColumns] != 0) return full_.data() + at;
        const uint8_t* small = small_.data() + at;
        for (size_t k = 0; k < end - begin; ++k) scratch[k] = small[k];
        return scratch;
    }
    RowPlace place(const RowHandle& row) const override {
        return {xs_.data(), nullptr, row.y, false};
    }

private:
    static constexpr size_t kSpanChunks = 16;

    // Evaluates columns begin to end - 1 of vertex row r, a chunk, into the room that holds them.
    void keepChunk(size_t r, size_t begin, size_t end) {
        double h[kChunkColumns];
        const size_t n = end - begin;
        sampled_.surface->evaluateRow(xs_.data() + begin, n, ys_[r], h);
        const size_t at = r * xs_.size() + begin;
        // Packed on the stack first: the pages of the room not taken stay untouched.
        uint8_t small[kChunkColumns];
        bool fits = true;
        for (size_t k = 0; k < n && fits; ++k) {
            // Compared bit for bit: -0 is not 0, and NaN is nothing a byte gives back.
            const uint8_t b = h[k] >= 0.0 && h[k] <= 255.0 ? static_cast<uint8_t>(h[k]) : 0;
            const double back = b;
            fits = std::memcmp(&back, &h[k], sizeof back) == 0;
            small[k] = b;
        }
        isFull_[r * chunks_ + begin / kChunkColumns] = fits ? 0 : 1;
        if (fits) {
            std::memcpy(small_.data() + at, small, n);
        } else {
            std::memcpy(full_.data() + at, h, n * sizeof(double));
        }
    }

    const SampledSurface& sampled_;
    std::vector<double> xs_;
    size_t measured_ = 0;
    size_t chunks_ = 0;
    std::vector<double> ys_;          // of the vertex rows, in the order the walk reaches them
    std::vector<ptrdiff_t> drawnOf_;  // the drawn row whose own row each is, or -1
    std::vector<DrawnRow> drawn_;     // every one with a row above
    LargeBuffer<double> full_;        // a height a column, where a chunk needs it
    LargeBuffer<uint8_t> small_;      // a byte a column, where a chunk's heights fit
    LargeBuffer<uint8_t> isFull_;     // a flag a chunk of every vertex row
    size_t next_ = 0;
    ptrdiff_t previousOwn_ = -1;
};

bool plotSource(MeshSource& source, const ViewTransform& view, PlotLimits limits, SegmentSink& sink,
                int threads) {
    BoundingBox box = measureMesh(source, view, threads);
    if (fitToScreen(box, limits.maxX, limits.maxY, limits.maxColor) == 0) return false;
    drawMesh(source, box, view, sink, threads);
    return true;
}

// Whether the vertices of the walk, the rows above included, fit the budget for keeping.
bool fitsToKeep(const SampledSurface& sampled, size_t budget) {
    size_t measured = 0;
    const size_t columns = walkColumns(sampled.xRange, measured).size();
    if (columns == 0) return true;
    size_t points = 0;
    CellRow row;
    for (CellRowWalk walk(sampled.yRange); walk.next(row);) {
        points += columns * (row.aboveIsPrevious ? 1 : 2);
        if (points > budget) return false;
    }
    return true;
}
}  // namespace

KeptMesh keepSampled(const SampledSurface& sampled, const EngineOptions& options) {
    KeptMesh mesh;
    const AxisRange& xr = sampled.xRange;
    const AxisRange& yr = sampled.yRange;
    if (!walkEnds(xr) || !walkEnds(yr)) return mesh;
    mesh.xs = walkColumns(xr, mesh.measuredColumns);
    if (mesh.xs.empty()) return mesh;

    auto addRow = [&](double y, bool measured) {
        mesh.vertexRows.push_back({y, {}, measured});
        return mesh.vertexRows.size() - 1;
    };
    ptrdiff_t previous = -1;
    CellRow row;
    for (CellRowWalk walk(yr); walk.next(row);) {
        const ptrdiff_t above =
            row.aboveIsPrevious ? previous : static_cast<ptrdiff_t>(addRow(row.above, false));
        const size_t own = addRow(row.y, true);
        mesh.drawnRows.push_back({own, above});
        previous = static_cast<ptrdiff_t>(own);
    }

    const size_t chunks = (mesh.xs.size() + kChunkColumns - 1) / kChunkColumns;
    const int threads = threadCount(options.threads);
    // The rows are allocated on the calling thread, which grows one heap for them all (threads
    // that grow heaps of their own wait on one another for the address space), and filled on
    // the workers, so that the page faults of their fresh memory do not all fall on one thread.
    for (VertexRow& row : mesh.vertexRows) row.heights.reserve(mesh.xs.size());
    parallelFor(mesh.vertexRows.size(), threads, (kChunksPerThread + chunks - 1) / chunks,
                [&](size_t r) { mesh.vertexRows[r].heights.resize(mesh.xs.size()); });
    parallelFor(mesh.vertexRows.size() * chunks, threads, kChunksPerThread, [&](size_t item) {
        VertexRow& row = mesh.vertexRows[item / chunks];
        const size_t begin = (item % chunks) * kChunkColumns;
        const size_t count = std::min(kChunkColumns, mesh.xs.size() - begin);
        sampled.surface->evaluateRow(mesh.xs.data() + begin, count, row.y,
                                     row.heights.data() + begin);
    });
    return mesh;
}

KeptMesh keepMatrix(const HeightMatrix& matrix) {
    KeptMesh mesh;
    mesh.leadingColumn = true;
    if (!completeMatrix(matrix)) return mesh;
    const auto columns = static_cast<size_t>(matrix.columns);
    mesh.xs = matrixColumns(matrix);
    mesh.measuredColumns = columns;
    for (size_t k = 0; k < static_cast<size_t>(matrix.rows); ++k) {
        // Row k of values given vertex by vertex, or nothing where none are given.
        const auto rowOf = [&](const std::vector<double>& values) {
            if (values.empty()) return std::vector<double>();
            const auto begin = values.begin() + static_cast<ptrdiff_t>(k * columns);
            return std::vector<double>(begin, begin + static_cast<ptrdiff_t>(columns));
        };
        mesh.vertexRows.push_back(
            {matrixCoordinate(matrix.yFirst, matrix.yLast, static_cast<int>(k), matrix.rows),
             rowOf(matrix.heights), true, rowOf(matrix.vertexX), rowOf(matrix.vertexY)});
    }
    for (int k = matrix.rows - 1; k >= 0; --k) {
        mesh.drawnRows.push_back(
            {static_cast<size_t>(k), k + 1 < matrix.rows ? static_cast<ptrdiff_t>(k + 1) : -1});
    }
    return mesh;
}

bool plotKept(const KeptMesh& mesh, const ViewTransform& view, PlotLimits limits, SegmentSink& sink,
              const EngineOptions& options) {
    KeptSource source(mesh);
    const int threads = threadCount(options.threads);
    // Each point projected once where its projections fit a bounded room, else in each pass.
    const size_t rows = mesh.vertexRows.size();
    if (rows * source.columns() > kKeptProjectedPoints) {
        return plotSource(source, view, limits, sink, threads);
    }
    return plotHeld(source, rows, view, limits, sink, threads);
}

bool fitKept(const KeptMesh& mesh, const ViewTransform& view, PlotLimits limits, BoundingBox& box,
             const EngineOptions& options) {
    KeptSource source(mesh);
    box = measureMesh(source, view, threadCount(options.threads));
    return fitToScreen(box, limits.maxX, limits.maxY, limits.maxColor) != 0;
}

bool plotSampled(const SampledSurface& surface, const ViewTransform& view, PlotLimits limits,
                 SegmentSink& sink, const EngineOptions& options) {
    if (!walkEnds(surface.xRange) || !walkEnds(surface.yRange)) return false;
    const int threads = threadCount(options.threads);
    if (fitsToKeep(surface, options.keptPoints)) {
        GridSource grid(surface);
        BoundingBox box = grid.evaluate(&view, threads);
        if (fitToScreen(box, limits.maxX, limits.maxY, limits.maxColor) == 0) return false;
        drawMesh(grid, box, view, sink, threads);
        return true;
    }
    WalkSource source(surface);
    return plotSource(source, view, limits, sink, threads);
}

bool plotMatrix(const HeightMatrix& matrix, const ViewTransform& view, PlotLimits limits,
                SegmentSink& sink, const EngineOptions& options) {
    if (!completeMatrix(matrix)) return false;
    MatrixSource source(matrix);
    return plotSource(source, view, limits, sink, threadCount(options.threads));
}

bool drawKept(const KeptMesh& mesh, const ViewTransform& view, const BoundingBox& box,
              SegmentSink& sink, const EngineOptions& options) {
    KeptSource source(mesh);
    drawMesh(source, box, view, sink, threadCount(options.threads));
    return true;
}

bool drawSampled(const SampledSurface& surface, const ViewTransform& view, const BoundingBox& box,
                 SegmentSink& sink, const EngineOptions& options) {
    if (!walkEnds(surface.xRange) || !walkEnds(surface.yRange)) return false;
    const int threads = threadCount(options.threads);
    if (fitsToKeep(surface, options.keptPoints)) {
        GridSource grid(surface);
        grid.evaluate(nullptr, threads);
        drawMesh(grid, box, view, sink, threads);
        return true;
    }
    WalkSource source(surface);
    drawMesh(source, box, view, sink, threads);
    return true;
}

bool drawMatrix(const HeightMatrix& matrix, const ViewTransform& view, const BoundingBox& box,
                SegmentSink& sink, const EngineOptions& options) {
    if (!completeMatrix(matrix)) return false;
    MatrixSource source(matrix);
    drawMesh(source, box, view, sink, threadCount(options.threads));
    return true;
}
