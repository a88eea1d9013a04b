// Blocks of rows worked in parallel: every task owns its own stretch of a row, and everything that
// depends on order (merging boxes, joining segments) happens on the calling thread, in order.
#include "plot/engine_blocks.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "plot/thread_pool.h"

namespace {
bool isHole(double height) {
    return !std::isfinite(height);
}

size_t chunksOf(size_t count) {
    return (count + kChunkColumns - 1) / kChunkColumns;
}

// The box of one stretch of a row, and whether a projected coordinate was NaN there.
struct StretchBox {
    BoundingBox box;
    bool sawNaN = false;
};

// Widens `total` as including the stretch's points one by one would. A maximum is replaced unless
// strictly greater, so over a run of points it ends as the last of the points equal to the
// largest; the same holds for a stretch's own maximum, which therefore stands for all its points
// (a NaN maximum before it gives way to it, as it would to each point). Minima likewise. NaN
// points themselves do not compose so, and their stretches are included point by point instead.
void mergeBox(BoundingBox& total, const BoundingBox& part) {
    if (total.firstPoint != 0) {
        total = part;
        return;
    }
    if (!(total.xMax > part.xMax)) total.xMax = part.xMax;
    if (total.xMin >= part.xMin) total.xMin = part.xMin;
    if (!(total.yMax > part.yMax)) total.yMax = part.yMax;
    if (total.yMin >= part.yMin) total.yMin = part.yMin;
    if (!(total.zMax > part.zMax)) total.zMax = part.zMax;
    if (total.zMin >= part.zMin) total.zMin = part.zMin;
}

// The next block of at most `most` rows, in `rows`, which grows only as far as rows come.
size_t nextRows(MeshSource& source, std::vector<BlockRow>& rows, size_t most) {
    size_t n = 0;
    for (;;) {
        const size_t want = std::min(most - n, std::max<size_t>(64, n));
        if (rows.size() < n + want) rows.resize(n + want);
        const size_t got = source.nextRows(rows.data() + n, want);
        n += got;
        if (got < want || n == most) return n;
    }
}

// A vertex mapped to the screen; holes are never drawn.
struct ScreenPoint {
    int16_t x, y, color;
    bool hole;
};

// Appends the segment from a to b unless either end is a hole.
inline void addSegment(Segment*& out, const ScreenPoint& a, const ScreenPoint& b) {
    if (a.hole || b.hole) return;
    *out++ = {std::min(a.color, b.color), a.x, a.y, b.x, b.y};
}

// The rows to map in a block of the drawing pass: each own row, then the separate rows above.
struct MapRow {
    RowHandle row;
    ScreenPoint* out;
    size_t firstColumn;
};

// A block's working room. A redraw runs many times a second, and fresh buffers of this size
// would come from the system each time, zero pages and all, so each thread keeps one set for
// its next plot; a plot started from inside a sink's draw gets a set of its own.
struct BlockBuffers {
    std::vector<BlockRow> rows;
    std::vector<StretchBox> boxes;
    std::vector<ScreenPoint> own;
    std::vector<ScreenPoint> separate;  // rows above that are no drawn row's own row
    std::vector<ScreenPoint> carried;
    std::vector<Segment> segments;
    std::vector<size_t> written;
    std::vector<const ScreenPoint*> above;
    std::vector<MapRow> toMap;
    bool busy = false;
};

class BorrowedBuffers {
public:
    BorrowedBuffers() : buffers_(kept().busy ? own_ : kept()) { buffers_.busy = true; }
    ~BorrowedBuffers() { buffers_.busy = false; }
    BorrowedBuffers(const BorrowedBuffers&) = delete;
    BorrowedBuffers& operator=(const BorrowedBuffers&) = delete;
    BlockBuffers& operator*() { return buffers_; }

private:
    static BlockBuffers& kept() {
        thread_local BlockBuffers buffers;
        return buffers;
    }
    BlockBuffers own_;
    BlockBuffers& buffers_;
};
}  // namespace

BoundingBox measureMesh(MeshSource& source, const ViewTransform& view, int threads) {
    BoundingBox total;
    const std::vector<double>& xs = source.xs();
    const size_t measured = source.measuredColumns();
    if (measured == 0) return total;
    const size_t chunks = chunksOf(measured);
    const size_t blockRows = std::max<size_t>(1, kMeasureBlockPoints / measured);
    BorrowedBuffers borrowed;
    std::vector<BlockRow>& rows = (*borrowed).rows;
    std::vector<StretchBox>& boxes = (*borrowed).boxes;

    // Includes the points of one stretch into `box`, one by one.
    auto includeStretch = [&](const BlockRow& row, size_t chunk, BoundingBox& box, bool& sawNaN) {
        const size_t begin = chunk * kChunkColumns;
        const size_t end = std::min(measured, begin + kChunkColumns);
        double scratch[kChunkColumns];
        const double* h = source.heights(row.own, begin, end, scratch);
        const double y = row.own.y;
        for (size_t i = begin; i < end; ++i) {
            const double z = h[i - begin];
            if (isHole(z)) continue;
            const Point3 p = projectPoint(view, Point3{xs[i], y, z});
            sawNaN = sawNaN || std::isnan(p.x) || std::isnan(p.y);
            includePoint(box, p);
        }
    };

    source.restart();
    // Grown as rows come, so that a small mesh does not pay for a large block.
    for (size_t n; (n = nextRows(source, rows, blockRows)) > 0;) {
        boxes.resize(n * chunks);
        parallelFor(n * chunks, threads, kChunksPerThread, [&](size_t item) {
            // Widened on the task's own stack: neighbouring results share cache lines.
            StretchBox local;
            includeStretch(rows[item / chunks], item % chunks, local.box, local.sawNaN);
            boxes[item] = local;
        });
        for (size_t item = 0; item < n * chunks; ++item) {
            const StretchBox& part = boxes[item];
            if (part.box.firstPoint != 0) continue;  // holes only
            if (part.sawNaN) {
                bool ignored = false;
                includeStretch(rows[item / chunks], item % chunks, total, ignored);
            } else {
                mergeBox(total, part.box);
            }
        }
    }
    return total;
}

void drawMesh(MeshSource& source, const BoundingBox& fitted, const ViewTransform& view,
              SegmentSink& sink, int threads) {
    const std::vector<double>& xs = source.xs();
    const size_t columns = xs.size();
    if (columns == 0) return;
    const bool leading = source.leadingColumn();
    const size_t lead = leading ? 1 : 0;
    const size_t cells = columns - 1;
    const size_t perRow = lead + 2 * cells;
    const size_t columnChunks = chunksOf(columns);
    const size_t cellChunks = std::max<size_t>(1, chunksOf(cells));
    const size_t blockPoints =
        std::clamp(static_cast<size_t>(threads) * 2 * kChunksPerThread * kChunkColumns,
                   kFewestBlockPoints, kBlockPoints);
    const size_t blockRows = std::max<size_t>(1, blockPoints / columns);
    const BoundingBox box = fitted;

    BorrowedBuffers borrowed;
    BlockBuffers& b = *borrowed;
    std::vector<BlockRow>& rows = b.rows;
    std::vector<ScreenPoint>& own = b.own;
    std::vector<ScreenPoint>& separate = b.separate;
    std::vector<ScreenPoint>& carried = b.carried;
    carried.resize(columns);
    bool haveCarried = false;
    std::vector<Segment>& segments = b.segments;
    std::vector<size_t>& written = b.written;
    std::vector<const ScreenPoint*>& above = b.above;
    std::vector<MapRow>& toMap = b.toMap;

    source.restart();
    for (size_t n; (n = nextRows(source, rows, blockRows)) > 0;) {
        own.resize(n * columns);
        segments.resize(n * perRow);
        written.resize(n * cellChunks);
        above.resize(n);
        size_t separateRows = 0;
        for (size_t r = 0; r < n; ++r) {
            if (rows[r].hasAbove && !rows[r].aboveIsPrevious) ++separateRows;
        }
        separate.resize(separateRows * columns);
        toMap.clear();
        for (size_t r = 0; r < n; ++r) toMap.push_back({rows[r].own, &own[r * columns], 0});
        size_t slot = 0;
        for (size_t r = 0; r < n; ++r) {
            const BlockRow& row = rows[r];
            if (!row.hasAbove) {
                above[r] = nullptr;
            } else if (!row.aboveIsPrevious) {
                // Without a leading column no segment reaches the first point above.
                ScreenPoint* out = &separate[slot++ * columns];
                toMap.push_back({row.above, out, leading ? size_t{0} : size_t{1}});
                above[r] = out;
            } else if (r > 0) {
                above[r] = &own[(r - 1) * columns];
            } else {
                above[r] = haveCarried ? carried.data() : nullptr;
            }
        }

        parallelFor(toMap.size() * columnChunks, threads, kChunksPerThread, [&](size_t item) {
            const MapRow& m = toMap[item / columnChunks];
            const size_t begin = std::max(m.firstColumn, (item % columnChunks) * kChunkColumns);
            const size_t end = std::min(columns, (item % columnChunks + 1) * kChunkColumns);
            if (begin >= end) return;
            double scratch[kChunkColumns];
            const double* h = source.heights(m.row, begin, end, scratch);
            const double y = m.row.y;
            for (size_t i = begin; i < end; ++i) {
                const double z = h[i - begin];
                ScreenPoint& p = m.out[i];
                p.hole = isHole(z);
                if (p.hole) continue;
                toScreen(box, projectPoint(view, Point3{xs[i], y, z}), p.x, p.y, p.color);
            }
        });

        // Each stretch of cells writes from its own place in the block's buffer; the stretches
        // are then closed up in order, which only moves anything where holes left gaps.
        parallelFor(n * cellChunks, threads, kChunksPerThread, [&](size_t item) {
            const size_t r = item / cellChunks;
            const size_t chunk = item % cellChunks;
            const ScreenPoint* o = &own[r * columns];
            const ScreenPoint* a = above[r];
            const size_t begin = chunk * kChunkColumns;
            const size_t end = std::min(cells, begin + kChunkColumns);
            Segment* const start =
                segments.data() + r * perRow + (chunk == 0 ? 0 : lead + 2 * begin);
            Segment* out = start;
            if (chunk == 0 && leading && a != nullptr) addSegment(out, a[0], o[0]);
            for (size_t i = begin; i < end; ++i) {
                addSegment(out, o[i], o[i + 1]);
                if (a != nullptr) addSegment(out, a[i + 1], o[i + 1]);
            }
            written[item] = static_cast<size_t>(out - start);
        });
        size_t total = 0;
        for (size_t item = 0; item < n * cellChunks; ++item) {
            const size_t r = item / cellChunks;
            const size_t chunk = item % cellChunks;
            const size_t start = r * perRow + (chunk == 0 ? 0 : lead + 2 * chunk * kChunkColumns);
            if (start != total && written[item] > 0) {
                std::memmove(segments.data() + total, segments.data() + start,
                             written[item] * sizeof(Segment));
            }
            total += written[item];
        }
        if (total > 0) sink.draw(segments.data(), total);

        std::copy_n(&own[(n - 1) * columns], columns, carried.begin());
        haveCarried = true;
    }
}
