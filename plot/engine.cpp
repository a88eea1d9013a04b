// The engine's three ways in: heights kept in a mesh, a matrix's own heights, and a sampled
// surface evaluated afresh in every block of rows when its grid is too large to keep.
#include "plot/engine.h"

#include <algorithm>
#include <cstring>

#include "plot/engine_blocks.h"
#include "plot/grid_walk.h"
#include "plot/surface_plot.h"
#include "plot/thread_pool.h"

namespace {
bool sameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

double matrixCoordinate(double first, double last, int index, int count) {
    if (count < 2) return first;
    return (first * (count - 1 - index) + last * index) / (count - 1);
}

// The walk's x values, then the drawing pass's P1 of the last cell.
std::vector<double> walkColumns(const AxisRange& xr, size_t& measured) {
    std::vector<double> xs;
    for (double x = xr.first; x < xr.last; x = x + xr.step) xs.push_back(x);
    measured = xs.size();
    if (!xs.empty()) xs.push_back(xs.back() + xr.step);
    return xs;
}

class KeptSource final : public MeshSource {
public:
    explicit KeptSource(const KeptMesh& mesh) : mesh_(mesh) {}
    const std::vector<double>& xs() const override { return mesh_.xs; }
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

private:
    const KeptMesh& mesh_;
    size_t next_ = 0;
    ptrdiff_t previousOwn_ = -1;
};

// A matrix drawn from its last row to its first, each row joined to the one drawn before.
class MatrixSource final : public MeshSource {
public:
    explicit MatrixSource(const HeightMatrix& matrix) : matrix_(matrix) {
        for (int j = 0; j < matrix.columns; ++j) {
            xs_.push_back(matrixCoordinate(matrix.xFirst, matrix.xLast, j, matrix.columns));
        }
    }
    const std::vector<double>& xs() const override { return xs_; }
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
    const std::vector<double>& xs() const override { return xs_; }
    size_t measuredColumns() const override { return measured_; }
    bool leadingColumn() const override { return false; }
    void restart() override {
        y_ = sampled_.yRange.last;
        havePrevious_ = false;
    }
    size_t nextRows(BlockRow* rows, size_t most) override {
        const AxisRange& yr = sampled_.yRange;
        size_t n = 0;
        for (; n < most && yr.first < y_; ++n) {
            // P2 stands at y + step, which is usually exactly the previous row's y.
            const double above = y_ + yr.step;
            rows[n] = {{y_, 0}, {above, 0}, true, havePrevious_ && sameBits(previousY_, above)};
            previousY_ = y_;
            havePrevious_ = true;
            y_ = y_ - yr.step;
        }
        return n;
    }
    const double* heights(const RowHandle& row, size_t begin, size_t end,
                          double* scratch) const override {
        sampled_.surface->evaluateRow(xs_.data() + begin, end - begin, row.y, scratch);
        return scratch;
    }

private:
    const SampledSurface& sampled_;
    std::vector<double> xs_;
    size_t measured_ = 0;
    double y_ = 0.0;
    double previousY_ = 0.0;
    bool havePrevious_ = false;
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
    const AxisRange& yr = sampled.yRange;
    size_t points = 0;
    double previous = 0.0;
    bool havePrevious = false;
    for (double y = yr.last; yr.first < y; y = y - yr.step) {
        const bool shared = havePrevious && sameBits(previous, y + yr.step);
        points += columns * (shared ? 1 : 2);
        if (points > budget) return false;
        previous = y;
        havePrevious = true;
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

    const size_t chunks = (mesh.xs.size() + kChunkColumns - 1) / kChunkColumns;
    const int threads = threadCount(options.threads);
    // The rows are made on the workers too, so that the page faults of their fresh memory do not
    // all fall on the calling thread.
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
    if (matrix.columns < 1 || matrix.rows < 1) return mesh;
    const auto columns = static_cast<size_t>(matrix.columns);
    if (matrix.heights.size() / columns < static_cast<size_t>(matrix.rows)) return mesh;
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
              const EngineOptions& options) {
    KeptSource source(mesh);
    return plotSource(source, view, limits, sink, threadCount(options.threads));
}

bool plotSampled(const SampledSurface& surface, const ViewTransform& view, PlotLimits limits,
                 SegmentSink& sink, const EngineOptions& options) {
    if (!walkEnds(surface.xRange) || !walkEnds(surface.yRange)) return false;
    if (fitsToKeep(surface, options.keptPoints))
        return plotKept(keepSampled(surface, options), view, limits, sink, options);
    WalkSource source(surface);
    return plotSource(source, view, limits, sink, threadCount(options.threads));
}

bool plotMatrix(const HeightMatrix& matrix, const ViewTransform& view, PlotLimits limits,
                SegmentSink& sink, const EngineOptions& options) {
    // A matrix with fewer heights than its vertices is refused rather than read beyond its end.
    if (matrix.columns < 1 || matrix.rows < 1) return false;
    const auto columns = static_cast<size_t>(matrix.columns);
    if (matrix.heights.size() / columns < static_cast<size_t>(matrix.rows)) return false;
    MatrixSource source(matrix);
    return plotSource(source, view, limits, sink, threadCount(options.threads));
}
