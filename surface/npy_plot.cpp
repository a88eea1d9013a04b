// The mapped file as a mesh source for the engine's two passes, rows in a matrix's drawing order.
#include "surface/npy_plot.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "plot/engine_blocks.h"
#include "plot/surface_plot.h"
#include "plot/thread_pool.h"

namespace {
double coordinate(double first, double last, long long index, long long count) {
    if (count < 2) return first;
    return (first * static_cast<double>(count - 1 - index) + last * static_cast<double>(index)) /
           static_cast<double>(count - 1);
}

// A matrix drawn from its last row to its first, each row joined to the one drawn before; the
// rows of a finished block are given back to the system.
class NpySource final : public MeshSource {
public:
    NpySource(const NpyFile& file, const HeightMatrix& placement)
        : file_(file), placement_(placement), rows_(file.header().rows) {
        const long long columns = file.header().columns;
        for (long long j = 0; j < columns; ++j) {
            xs_.push_back(coordinate(placement.xFirst, placement.xLast, j, columns));
        }
        keptRows_ = 2 * static_cast<long long>(kMeasureBlockPoints / xs_.size()) + 64;
        releasedFrom_ = rows_;
    }
    size_t columns() const override { return xs_.size(); }
    size_t measuredColumns() const override { return xs_.size(); }
    bool leadingColumn() const override { return true; }
    // A file of hundreds of millions of points is drawn in twice the blocks of a walk: half the
    // waits, for a few megabytes more of buffers, while the rows it keeps mapped stay as few.
    size_t mostBlockPoints() const override { return 2 * kBlockPoints; }
    void restart() override {
        releaseAbove(next_);
        releasedFrom_ = next_ = rows_;
    }
    size_t nextRows(BlockRow* rows, size_t most) override {
        size_t n = 0;
        for (; n < most && next_ > 0; ++n) {
            const long long k = --next_;
            const bool hasAbove = k + 1 < rows_;
            rows[n] = {row(k), hasAbove ? row(k + 1) : row(k), hasAbove, hasAbove};
        }
        releaseAbove(next_ + keptRows_);
        return n;
    }
    const double* heights(const RowHandle& row, size_t begin, size_t end,
                          double* scratch) const override {
        file_.readRow(static_cast<long long>(row.index), begin, end, scratch);
        return scratch;
    }
    RowPlace place(const RowHandle& row) const override {
        return {xs_.data(), nullptr, row.y, false};
    }

private:
    // Rows well above those handed out last are finished: the engine asks for a block's rows in
    // a few calls and then keeps only their screen points. A row given back too early would only
    // be read from the file again.
    void releaseAbove(long long row) {
        if (row < releasedFrom_) {
            file_.release(row, releasedFrom_ - 1);
            releasedFrom_ = row;
        }
    }
    RowHandle row(long long k) const {
        return {coordinate(placement_.yFirst, placement_.yLast, k, rows_), static_cast<size_t>(k)};
    }
    const NpyFile& file_;
    const HeightMatrix& placement_;
    long long rows_;
    std::vector<double> xs_;
    long long next_ = 0;
    long long releasedFrom_ = 0;  // rows from here on were given back
    long long keptRows_ = 0;
};
}  // namespace

bool plotNpyFile(const NpyFile& file, const HeightMatrix& placement, const ViewTransform& view,
                 PlotLimits limits, SegmentSink& sink, const EngineOptions& options) {
    NpySource source(file, placement);
    const int threads = threadCount(options.threads);
    BoundingBox box = measureMesh(source, view, threads);
    if (fitToScreen(box, limits.maxX, limits.maxY, limits.maxColor) == 0) return false;
    drawMesh(source, box, view, sink, threads);
    source.restart();
    return true;
}

double largestNpyMagnitude(const NpyFile& file, int threads) {
    const long long rows = file.header().rows;
    const auto columns = static_cast<size_t>(file.header().columns);
    const long long blockRows =
        std::max<long long>(1, static_cast<long long>(kMeasureBlockPoints / columns));
    const int workers = threadCount(threads);
    double largest = 0.0;
    std::vector<double> parts;
    for (long long first = 0; first < rows; first += blockRows) {
        const long long count = std::min(blockRows, rows - first);
        const size_t chunks = (columns + kChunkColumns - 1) / kChunkColumns;
        parts.assign(static_cast<size_t>(count) * chunks, 0.0);
        parallelFor(parts.size(), workers, [&](size_t item) {
            double scratch[kChunkColumns];
            const size_t begin = (item % chunks) * kChunkColumns;
            const size_t end = std::min(columns, begin + kChunkColumns);
            file.readRow(first + static_cast<long long>(item / chunks), begin, end, scratch);
            double part = 0.0;
            for (size_t i = 0; i < end - begin; ++i) {
                if (std::isfinite(scratch[i])) part = std::max(part, std::fabs(scratch[i]));
            }
            parts[item] = part;
        });
        for (double part : parts) largest = std::max(largest, part);
        file.release(first, first + count - 1);
    }
    return largest;
}
