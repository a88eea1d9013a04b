// Blocks of rows worked in parallel: every task owns its own stretch of a row, and everything that
// depends on order (merging boxes, joining segments) happens on the calling thread, in order.
#include "plot/engine_blocks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

#include "plot/fresh_pages.h"
#include "plot/large_buffer.h"
#include "plot/thread_pool.h"
#include "plot/wide_vectors.h"

namespace {
bool isHole(double height) {
    return !std::isfinite(height);
}

// Projects the points of a stretch of a row, at most a chunk of them, into x[k] and y[k] for
// column begin + k, holes too. Each coordinate is formed as projectPoint forms it.
inline void projectRowLoop(const RowPlace& place, const double* h, size_t begin, size_t end,
                           const ViewTransform& view, double* x, double* y) {
    const double m0 = view.matrix[0], m1 = view.matrix[1], m2 = view.matrix[2];
    const double m3 = view.matrix[3], m4 = view.matrix[4], m5 = view.matrix[5];
    const double m6 = view.matrix[6], m7 = view.matrix[7], m8 = view.matrix[8];
    const double ex = view.eyeOffset.x, ey = view.eyeOffset.y, ez = view.eyeOffset.z;
    const double d = view.distance;
    const double* xs = place.xs + begin;
    const size_t n = end - begin;
    if (place.ys == nullptr) {
        const double qy = place.y + ey;
        for (size_t k = 0; k < n; ++k) {
            const double qx = xs[k] + ex;
            const double qz = h[k] + ez;
            const double a = qx * m0 + qy * m1 + qz * m2;
            const double b = qx * m3 + qy * m4 + qz * m5;
            const double c = qx * m6 + qy * m7 + qz * m8;
            x[k] = d * (a / b);
            y[k] = d * (c / b);
        }
        return;
    }
    const double* ys = place.ys + begin;
    for (size_t k = 0; k < n; ++k) {
        const double qx = xs[k] + ex;
        const double qy = ys[k] + ey;
        const double qz = h[k] + ez;
        const double a = qx * m0 + qy * m1 + qz * m2;
        const double b = qx * m3 + qy * m4 + qz * m5;
        const double c = qx * m6 + qy * m7 + qz * m8;
        x[k] = d * (a / b);
        y[k] = d * (c / b);
    }
}
void projectRow(const RowPlace& place, const double* h, size_t begin, size_t end,
                const ViewTransform& view, double* x, double* y) {
    return runWidest([&] { return projectRowLoop(place, h, begin, end, view, x, y); });
}

// The projected points of a whole mesh, kept from its measuring to its drawing: x and y of column
// i of the source's row numbered k at k * columns + i. None when x is null: each pass then projects
// its points itself.
struct Projections {
    double* x = nullptr;
    double* y = nullptr;
    size_t columns = 0;
};

// The projected points of columns begin to end - 1 of a row, at most a chunk of them: where they
// are kept, else projected into x and y.
struct ChunkPoints {
    const double* x;
    const double* y;
};
ChunkPoints chunkPoints(const RowPlace& place, const double* h, const RowHandle& row, size_t begin,
                        size_t end, const ViewTransform& view, const Projections& projections,
                        double* x, double* y) {
    if (projections.x != nullptr) {
        const size_t at = row.index * projections.columns + begin;
        return {projections.x + at, projections.y + at};
    }
    projectRow(place, h, begin, end, view, x, y);
    return {x, y};
}

// Whether the point at column i, of height z, is a hole: a height that is not finite, or a given
// coordinate that is not.
inline bool holeAt(const RowPlace& place, size_t i, double z) {
    if (isHole(z)) return true;
    if (!place.given) return false;
    const double y = place.ys != nullptr ? place.ys[i] : place.y;
    return !(std::isfinite(place.xs[i]) && std::isfinite(y));
}

// Projects the points of columns begin to end - 1 of a row, at most a chunk of them: visit(i, p)
// with the projected point, or with nullptr for a hole. Both passes see a point so.
template <typename Visit>
void projectStretch(const MeshSource& source, const RowHandle& row, size_t begin, size_t end,
                    const ViewTransform& view, const Projections& projections, Visit&& visit) {
    double scratch[kChunkColumns];
    const double* h = source.heights(row, begin, end, scratch);
    const RowPlace place = source.place(row);
    double x[kChunkColumns], y[kChunkColumns];
    const ChunkPoints points = chunkPoints(place, h, row, begin, end, view, projections, x, y);
    for (size_t i = begin; i < end; ++i) {
        const size_t k = i - begin;
        if (holeAt(place, i, h[k])) {
            visit(i, nullptr);
        } else {
            const Point3 p{points.x[k], points.y[k], h[k]};
            visit(i, &p);
        }
    }
}

size_t chunksOf(size_t count) {
    return (count + kChunkColumns - 1) / kChunkColumns;
}

// Widens `total` as including the stretch's points one by one would. A maximum is replaced unless
// strictly greater, so over a run of points it ends as the last of the points equal to the
// largest; the same holds for a stretch's own maximum, which therefore stands for all its points
// (a NaN maximum before it gives way to it, as it would to each point). Minima likewise. NaN
// points themselves do not compose so, and their stretches are included point by point instead.
void mergeBox(BoundingBox& total, const BoundingBox& part) {
    if (total.firstPoint != 0) {
        total = part;
    } else {
        widenBox(total, {part.xMax, part.yMax, part.zMax}, {part.xMin, part.yMin, part.zMin});
    }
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

// Room for values that are always written before they are read, its fresh pages touched once on
// every thread (plot/fresh_pages.h): the tasks that later fill it write to interleaved places.
template <typename T>
class Room {
public:
    void reserve(size_t count, int threads) {
        if (count <= capacity_) return;
        data_ = LargeBuffer<T>(count);
        capacity_ = count;
        const FreshPages pages(data_.data(), data_.data() + count);
        parallelFor(pages.slices(), threads, [&](size_t slice) { pages.touch(slice); });
    }
    T* data() { return data_.data(); }
    T& operator[](size_t i) { return data_[i]; }

private:
    LargeBuffer<T> data_;
    size_t capacity_ = 0;
};

// A block's working room. A redraw runs many times a second, and fresh buffers of this size
// would come from the system each time, zero pages and all, so each thread keeps one set for
// its next plot; a plot started from inside a sink's draw gets a set of its own.
struct BlockBuffers {
    std::vector<BlockRow> rows;
    std::vector<StretchBox> boxes;
    Room<ScreenPoint> own;
    Room<ScreenPoint> separate;  // rows above that are no drawn row's own row
    std::vector<ScreenPoint> carried;
    Room<Segment> segments;
    std::vector<size_t> written;
    std::vector<const ScreenPoint*> above;
    std::vector<MapRow> toMap;
    // A mesh whose projected points are kept (plotHeld): all its drawn rows, the distinct
    // rows they reach in the order first reached, each with its slot there (or none) by number,
    // whether each slot is a drawn row's own (measured) row, and the points.
    std::vector<BlockRow> meshRows;
    std::vector<RowHandle> slotRows;
    std::vector<size_t> slotOf;
    std::vector<uint8_t> slotMeasured;
    Room<double> projectedX;
    Room<double> projectedY;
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
// What every block of a mesh's drawing shares: its columns and where each row's segments go.
struct DrawShape {
    size_t columns = 0;
    bool leading = false;
    size_t lead = 0;    // 1 for the column segment at the first column, which a matrix draws
    size_t cells = 0;   // columns - 1 cells a row, each with a row and a column segment
    size_t perRow = 0;  // room for one row's segments
    size_t columnChunks = 0;
    size_t cellChunks = 0;
};

DrawShape shapeOf(const MeshSource& source) {
    DrawShape shape;
    shape.columns = source.columns();
    if (shape.columns == 0) return shape;
    shape.leading = source.leadingColumn();
    shape.lead = shape.leading ? 1 : 0;
    shape.cells = shape.columns - 1;
    shape.perRow = shape.lead + 2 * shape.cells;
    shape.columnChunks = chunksOf(shape.columns);
    shape.cellChunks = std::max<size_t>(1, chunksOf(shape.cells));
    return shape;
}

// Which rows of a block are mapped, into which buffer, and where each drawn row finds the row
// above it: mapped in this block, the last row of the block before, or none.
void planBlock(const DrawShape& shape, size_t n, bool haveCarried, BlockBuffers& b, int threads) {
    const size_t columns = shape.columns;
    b.own.reserve(n * columns, threads);
    b.segments.reserve(n * shape.perRow, threads);
    b.written.resize(n * shape.cellChunks);
    b.above.resize(n);
    size_t separateRows = 0;
    for (size_t r = 0; r < n; ++r) {
        if (b.rows[r].hasAbove && !b.rows[r].aboveIsPrevious) ++separateRows;
    }
    b.separate.reserve(separateRows * columns, threads);
    b.toMap.clear();
    for (size_t r = 0; r < n; ++r) b.toMap.push_back({b.rows[r].own, &b.own[r * columns], 0});
    size_t slot = 0;
    for (size_t r = 0; r < n; ++r) {
        const BlockRow& row = b.rows[r];
        if (!row.hasAbove) {
            b.above[r] = nullptr;
        } else if (!row.aboveIsPrevious) {
            // Without a leading column no segment reaches the first point above.
            ScreenPoint* out = &b.separate[slot++ * columns];
            b.toMap.push_back({row.above, out, shape.leading ? size_t{0} : size_t{1}});
            b.above[r] = out;
        } else if (r > 0) {
            b.above[r] = &b.own[(r - 1) * columns];
        } else {
            b.above[r] = haveCarried ? b.carried.data() : nullptr;
        }
    }
}

// The screen coordinates of n projected points (px[k], py[k]) of heights h[k], before
// truncation, each formed as toScreen forms it; and whether every one lies within the int32
// range, where truncateToInt16 is the int32 conversion's low bits (false for NaN). Counted in
// the same loop rather than and-ed together: a sum the compiler takes a vector at a time.
inline bool screenCoordinatesLoop(const BoundingBox& box, const double* __restrict h,
                                  const double* __restrict px, const double* __restrict py,
                                  size_t n, double* __restrict x, double* __restrict y,
                                  double* __restrict z) {
    const double maxX = box.screenMaxX, maxY = box.screenMaxY, maxColor = box.screenMaxColor;
    const double xMin = box.xMin, yMin = box.yMin, zMin = box.zMin;
    const double xExtent = box.xExtent, yExtent = box.yExtent, zExtent = box.zExtent;
    int64_t outside = 0;
    for (size_t k = 0; k < n; ++k) {
        const double sx = maxX * ((px[k] - xMin) / xExtent);
        const double sy = maxY * ((py[k] - yMin) / yExtent);
        const double sz = maxColor * ((h[k] - zMin) / zExtent);
        x[k] = sx;
        y[k] = sy;
        z[k] = sz;
        outside += (std::fabs(sx) < 2147483648.0 ? 0 : 1) + (std::fabs(sy) < 2147483648.0 ? 0 : 1) +
                   (std::fabs(sz) < 2147483648.0 ? 0 : 1);
    }
    return outside == 0;
}
bool screenCoordinates(const BoundingBox& box, const double* __restrict h,
                       const double* __restrict px, const double* __restrict py, size_t n,
                       double* __restrict x, double* __restrict y, double* __restrict z) {
    return runWidest([&] { return screenCoordinatesLoop(box, h, px, py, n, x, y, z); });
}

// The low 16 bits of a value, as truncateToInt16 keeps them.
inline int16_t lowInt16(int32_t value) {
    const auto low = static_cast<uint16_t>(static_cast<uint32_t>(value));
    return static_cast<int16_t>(low < 32768u ? static_cast<int32_t>(low)
                                             : static_cast<int32_t>(low) - 65536);
}

// Evaluates and maps every planned row to the screen, a stretch of a row a task: the screen
// coordinates of the whole stretch first, then their truncation.
void mapPoints(const MeshSource& source, const DrawShape& shape, const BoundingBox& box,
               const ViewTransform& view, const Projections& projections,
               const std::vector<MapRow>& toMap, int threads) {
    parallelFor(toMap.size() * shape.columnChunks, threads, kChunksPerThread, [&](size_t item) {
        const MapRow& m = toMap[item / shape.columnChunks];
        const size_t chunk = item % shape.columnChunks;
        const size_t begin = std::max(m.firstColumn, chunk * kChunkColumns);
        const size_t end = std::min(shape.columns, (chunk + 1) * kChunkColumns);
        if (begin >= end) return;
        double scratch[kChunkColumns];
        const double* h = source.heights(m.row, begin, end, scratch);
        const RowPlace place = source.place(m.row);
        double px[kChunkColumns], py[kChunkColumns];
        const ChunkPoints points =
            chunkPoints(place, h, m.row, begin, end, view, projections, px, py);
        double x[kChunkColumns], y[kChunkColumns], z[kChunkColumns];
        const size_t n = end - begin;
        const bool fits = screenCoordinates(box, h, points.x, points.y, n, x, y, z);
        ScreenPoint* const out = m.out + begin;
        if (!place.given && fits) {
            // The usual chunk: every coordinate truncates as an int32, and only the heights can
            // make holes. No call in the loop, so nothing is loaded again after each point.
            for (size_t k = 0; k < n; ++k) {
                out[k] = {lowInt16(static_cast<int32_t>(x[k])),
                          lowInt16(static_cast<int32_t>(y[k])),
                          lowInt16(static_cast<int32_t>(z[k])), isHole(h[k])};
            }
            return;
        }
        for (size_t k = 0; k < n; ++k) {
            ScreenPoint p;
            p.hole = holeAt(place, begin + k, h[k]);
            p.x = truncateToInt16(x[k]);
            p.y = truncateToInt16(y[k]);
            p.color = truncateToInt16(z[k]);
            out[k] = p;
        }
    });
}

// Where the segments of a stretch of cells start in the block's buffer: the room its row and
// the stretches before it would need without holes.
size_t stretchStart(const DrawShape& shape, size_t row, size_t chunk) {
    return row * shape.perRow + (chunk == 0 ? 0 : shape.lead + 2 * chunk * kChunkColumns);
}

// Joins the mapped points of each drawn row into its segments, in drawing order, a stretch of
// cells a task, each writing from its own place and counting what it wrote.
void joinSegments(const DrawShape& shape, size_t n, BlockBuffers& b, int threads) {
    parallelFor(n * shape.cellChunks, threads, kChunksPerThread, [&](size_t item) {
        const size_t r = item / shape.cellChunks;
        const size_t chunk = item % shape.cellChunks;
        const ScreenPoint* o = &b.own[r * shape.columns];
        const ScreenPoint* a = b.above[r];
        const size_t begin = chunk * kChunkColumns;
        const size_t end = std::min(shape.cells, begin + kChunkColumns);
        Segment* const start = b.segments.data() + stretchStart(shape, r, chunk);
        Segment* out = start;
        if (chunk == 0 && shape.leading && a != nullptr) addSegment(out, a[0], o[0]);
        for (size_t i = begin; i < end; ++i) {
            addSegment(out, o[i], o[i + 1]);
            if (a != nullptr) addSegment(out, a[i + 1], o[i + 1]);
        }
        b.written[item] = static_cast<size_t>(out - start);
    });
}

// Closes up the stretches in order, which only moves anything where holes left gaps; returns
// the number of segments of the block.
size_t closeUp(const DrawShape& shape, size_t n, BlockBuffers& b) {
    size_t total = 0;
    for (size_t item = 0; item < n * shape.cellChunks; ++item) {
        const size_t start = stretchStart(shape, item / shape.cellChunks, item % shape.cellChunks);
        if (start != total && b.written[item] > 0) {
            std::memmove(b.segments.data() + total, b.segments.data() + start,
                         b.written[item] * sizeof(Segment));
        }
        total += b.written[item];
    }
    return total;
}
}  // namespace

namespace {
// Whether every height of a stretch is finite and every projected coordinate a number: no holes,
// nothing for sawNaN.
inline bool allPlainLoop(const double* h, const double* x, const double* y, size_t n) {
    // Counted rather than and-ed together: a sum the compiler takes a vector at a time.
    int64_t odd = 0;
    for (size_t k = 0; k < n; ++k) {
        odd += (std::fabs(h[k]) <= std::numeric_limits<double>::max() ? 0 : 1) +
               (x[k] == x[k] ? 0 : 1) + (y[k] == y[k] ? 0 : 1);
    }
    return odd == 0;
}
bool allPlain(const double* h, const double* x, const double* y, size_t n) {
    return runWidest([&] { return allPlainLoop(h, x, y, n); });
}

inline bool isNegativeZero(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits == uint64_t{1} << 63;
}

// Widens the box by points begin to n - 1, none of them NaN, as a box a lane of four running side
// by side and then merged: the extremes are the same values in whatever order the points come,
// and without NaN only 0 and -0 are equal values of other bits. So the lanes serve where no
// coordinate, in the points or the box, is -0 or NaN; false, with the box untouched, otherwise.
// Four coordinates side by side, and the comparisons of includePoint on each: a maximum kept
// unless the value is not below it, a minimum replaced unless the value is above it.
constexpr size_t kLanes = 4;
using Lanes = double __attribute__((vector_size(kLanes * sizeof(double))));
using LaneMask = int64_t __attribute__((vector_size(kLanes * sizeof(double))));
inline void keepHigher(Lanes& kept, const Lanes& value) {
    const LaneMask stays = kept > value;
    kept = reinterpret_cast<Lanes>((reinterpret_cast<LaneMask>(kept) & stays) |
                                   (reinterpret_cast<const LaneMask&>(value) & ~stays));
}
inline void keepLower(Lanes& kept, const Lanes& value) {
    const LaneMask replaced = kept >= value;
    kept = reinterpret_cast<Lanes>((reinterpret_cast<const LaneMask&>(value) & replaced) |
                                   (reinterpret_cast<LaneMask>(kept) & ~replaced));
}

// Points k to n included one after another, as includePoint would include points that are
// neither holes nor NaN, without a branch.
inline void widenPlain(BoundingBox& box, const double* __restrict x, const double* __restrict y,
                       const double* __restrict h, size_t k, size_t n) {
    double xMax = box.xMax, xMin = box.xMin, yMax = box.yMax, yMin = box.yMin;
    double zMax = box.zMax, zMin = box.zMin;
    for (; k < n; ++k) {
        xMax = xMax > x[k] ? xMax : x[k];
        xMin = xMin >= x[k] ? x[k] : xMin;
        yMax = yMax > y[k] ? yMax : y[k];
        yMin = yMin >= y[k] ? y[k] : yMin;
        zMax = zMax > h[k] ? zMax : h[k];
        zMin = zMin >= h[k] ? h[k] : zMin;
    }
    box.xMax = xMax, box.xMin = xMin, box.yMax = yMax, box.yMin = yMin;
    box.zMax = zMax, box.zMin = zMin;
}

inline bool widenInLanesLoop(BoundingBox& box, const double* __restrict x,
                             const double* __restrict y, const double* __restrict h, size_t begin,
                             size_t n) {
    const double start[6] = {box.xMax, box.xMin, box.yMax, box.yMin, box.zMax, box.zMin};
    int64_t odd = 0;
    for (const double v : start) odd += (v == v ? 0 : 1) + (isNegativeZero(v) ? 1 : 0);
    // Counted rather than and-ed together: a sum the compiler takes a vector at a time.
    for (size_t k = begin; k < n; ++k) {
        odd += (isNegativeZero(x[k]) ? 1 : 0) + (isNegativeZero(y[k]) ? 1 : 0) +
               (isNegativeZero(h[k]) ? 1 : 0);
    }
    if (odd != 0) return false;
    Lanes xMax = {start[0], start[0], start[0], start[0]};
    Lanes xMin = {start[1], start[1], start[1], start[1]};
    Lanes yMax = {start[2], start[2], start[2], start[2]};
    Lanes yMin = {start[3], start[3], start[3], start[3]};
    Lanes zMax = {start[4], start[4], start[4], start[4]};
    Lanes zMin = {start[5], start[5], start[5], start[5]};
    size_t k = begin;
    for (; k + kLanes <= n; k += kLanes) {
        Lanes xs, ys, hs;
        std::memcpy(&xs, x + k, sizeof xs);
        std::memcpy(&ys, y + k, sizeof ys);
        std::memcpy(&hs, h + k, sizeof hs);
        keepHigher(xMax, xs), keepLower(xMin, xs);
        keepHigher(yMax, ys), keepLower(yMin, ys);
        keepHigher(zMax, hs), keepLower(zMin, hs);
    }
    box.xMax = xMax[0], box.xMin = xMin[0], box.yMax = yMax[0], box.yMin = yMin[0];
    box.zMax = zMax[0], box.zMin = zMin[0];
    for (size_t j = 1; j < kLanes; ++j) {
        box.xMax = box.xMax > xMax[j] ? box.xMax : xMax[j];
        box.xMin = box.xMin >= xMin[j] ? xMin[j] : box.xMin;
        box.yMax = box.yMax > yMax[j] ? box.yMax : yMax[j];
        box.yMin = box.yMin >= yMin[j] ? yMin[j] : box.yMin;
        box.zMax = box.zMax > zMax[j] ? box.zMax : zMax[j];
        box.zMin = box.zMin >= zMin[j] ? zMin[j] : box.zMin;
    }
    widenPlain(box, x, y, h, k, n);
    return true;
}
bool widenInLanes(BoundingBox& box, const double* __restrict x, const double* __restrict y,
                  const double* __restrict h, size_t begin, size_t n) {
    return runWidest([&] { return widenInLanesLoop(box, x, y, h, begin, n); });
}

// Widens the box by a stretch of at most a chunk, as including its points one by one would, when
// its place is the source's own and none of its points is a hole or NaN (the usual stretch):
// then every point is included and the comparisons of widenBox run without a branch. False,
// with the box untouched, for any other stretch.
bool widenWhole(BoundingBox& box, const MeshSource& source, const RowHandle& row, size_t begin,
                size_t end, const ViewTransform& view, const Projections& projections) {
    double scratch[kChunkColumns];
    const double* h = source.heights(row, begin, end, scratch);
    const RowPlace place = source.place(row);
    if (place.given) return false;
    double xs[kChunkColumns], ys[kChunkColumns];
    const ChunkPoints points = chunkPoints(place, h, row, begin, end, view, projections, xs, ys);
    const double* const x = points.x;
    const double* const y = points.y;
    const size_t n = end - begin;
    if (!allPlain(h, x, y, n)) return false;
    size_t k = 0;
    if (box.firstPoint != 0) includePoint(box, {x[k], y[k], h[k]}), ++k;
    if (!widenInLanes(box, x, y, h, k, n)) widenPlain(box, x, y, h, k, n);
    return true;
}

StretchBox measureProjected(const MeshSource& source, const RowHandle& row, size_t begin,
                            size_t end, const ViewTransform& view, const Projections& projections) {
    StretchBox part;
    for (size_t from = begin; from < end; from += kChunkColumns) {
        const size_t to = std::min(end, from + kChunkColumns);
        if (widenWhole(part.box, source, row, from, to, view, projections)) continue;
        projectStretch(source, row, from, to, view, projections, [&](size_t, const Point3* p) {
            if (p == nullptr) return;
            part.sawNaN = part.sawNaN || std::isnan(p->x) || std::isnan(p->y);
            includePoint(part.box, *p);
        });
    }
    return part;
}

void mergeProjected(BoundingBox& total, const StretchBox& part, const MeshSource& source,
                    const RowHandle& row, size_t begin, size_t end, const ViewTransform& view,
                    const Projections& projections) {
    if (part.box.firstPoint != 0) return;  // holes only
    if (!part.sawNaN) {
        mergeBox(total, part.box);
        return;
    }
    for (size_t from = begin; from < end; from += kChunkColumns) {
        const size_t to = std::min(end, from + kChunkColumns);
        projectStretch(source, row, from, to, view, projections, [&](size_t, const Point3* p) {
            if (p != nullptr) includePoint(total, *p);
        });
    }
}

void drawBlocks(MeshSource& source, const BoundingBox& fitted, const ViewTransform& view,
                const Projections& projections, SegmentSink& sink, int threads, BlockBuffers& b) {
    const DrawShape shape = shapeOf(source);
    if (shape.columns == 0) return;
    const size_t most = source.mostBlockPoints();
    const size_t blockPoints =
        threads > 1 && most > kBlockPoints ? most
        : threads == 1
            ? std::min(kFewestBlockPoints, most)
            : std::clamp(static_cast<size_t>(threads) * 4 * kChunksPerThread * kChunkColumns,
                         kFewestBlockPoints, most);
    const size_t blockRows = std::max<size_t>(1, blockPoints / shape.columns);
    b.carried.resize(shape.columns);
    bool haveCarried = false;

    source.restart();
    for (size_t n; (n = nextRows(source, b.rows, blockRows)) > 0;) {
        planBlock(shape, n, haveCarried, b, threads);
        mapPoints(source, shape, fitted, view, projections, b.toMap, threads);
        joinSegments(shape, n, b, threads);
        const size_t total = closeUp(shape, n, b);
        if (total > 0) sink.draw(b.segments.data(), total);
        // The next block's first row joins the last row of this one.
        std::copy_n(&b.own[(n - 1) * shape.columns], shape.columns, b.carried.begin());
        haveCarried = true;
    }
}
}  // namespace

size_t MeshSource::mostBlockPoints() const {
    return kBlockPoints;
}

StretchBox measureStretch(const MeshSource& source, const RowHandle& row, size_t begin, size_t end,
                          const ViewTransform& view) {
    return measureProjected(source, row, begin, end, view, Projections{});
}

void mergeStretch(BoundingBox& total, const StretchBox& part, const MeshSource& source,
                  const RowHandle& row, size_t begin, size_t end, const ViewTransform& view) {
    mergeProjected(total, part, source, row, begin, end, view, Projections{});
}

BoundingBox measureMesh(MeshSource& source, const ViewTransform& view, int threads) {
    BoundingBox total;
    const size_t measured = source.measuredColumns();
    if (measured == 0) return total;
    const size_t chunks = chunksOf(measured);
    const size_t blockRows = std::max<size_t>(1, kMeasureBlockPoints / measured);
    BorrowedBuffers borrowed;
    std::vector<BlockRow>& rows = (*borrowed).rows;
    std::vector<StretchBox>& boxes = (*borrowed).boxes;

    source.restart();
    // Grown as rows come, so that a small mesh does not pay for a large block.
    for (size_t n; (n = nextRows(source, rows, blockRows)) > 0;) {
        boxes.resize(n * chunks);
        parallelFor(n * chunks, threads, kChunksPerThread, [&](size_t item) {
            // Widened on the task's own stack: neighbouring results share cache lines.
            const size_t begin = item % chunks * kChunkColumns;
            boxes[item] = measureStretch(source, rows[item / chunks].own, begin,
                                         std::min(measured, begin + kChunkColumns), view);
        });
        for (size_t item = 0; item < n * chunks; ++item) {
            const size_t begin = item % chunks * kChunkColumns;
            mergeStretch(total, boxes[item], source, rows[item / chunks].own, begin,
                         std::min(measured, begin + kChunkColumns), view);
        }
    }
    return total;
}

void drawMesh(MeshSource& source, const BoundingBox& fitted, const ViewTransform& view,
              SegmentSink& sink, int threads) {
    BorrowedBuffers borrowed;
    drawBlocks(source, fitted, view, Projections{}, sink, threads, *borrowed);
}

bool plotHeld(MeshSource& source, size_t rows, const ViewTransform& view, PlotLimits limits,
              SegmentSink& sink, int threads) {
    const size_t columns = source.columns();
    BorrowedBuffers borrowed;
    BlockBuffers& b = *borrowed;
    source.restart();
    const size_t drawn = nextRows(source, b.meshRows, std::numeric_limits<size_t>::max());
    // The distinct rows the drawn rows reach, each projected once.
    constexpr size_t kNone = std::numeric_limits<size_t>::max();
    b.slotOf.assign(rows, kNone);
    b.slotRows.clear();
    b.slotMeasured.clear();
    const auto take = [&](const RowHandle& row, bool measured) {
        size_t& slot = b.slotOf[row.index];
        if (slot == kNone) {
            slot = b.slotRows.size();
            b.slotRows.push_back(row);
            b.slotMeasured.push_back(0);
        }
        if (measured) b.slotMeasured[slot] = 1;
    };
    for (size_t r = 0; r < drawn; ++r) {
        const BlockRow& row = b.meshRows[r];
        take(row.own, true);
        if (row.hasAbove) take(row.above, false);
    }
    b.projectedX.reserve(rows * columns, threads);
    b.projectedY.reserve(rows * columns, threads);
    const Projections projections{b.projectedX.data(), b.projectedY.data(), columns};

    // Each stretch of a row is projected, and measured where it is a drawn row's own, in one task
    // while its points are at hand; the stretches' boxes are then merged in the walk's order.
    const size_t measured = source.measuredColumns();
    const size_t chunks = chunksOf(columns);
    const size_t measuredChunks = chunksOf(measured);
    b.boxes.resize(b.slotRows.size() * measuredChunks);
    parallelFor(b.slotRows.size() * chunks, threads, kChunksPerThread, [&](size_t item) {
        const size_t slot = item / chunks;
        const RowHandle& row = b.slotRows[slot];
        const size_t begin = item % chunks * kChunkColumns;
        const size_t end = std::min(columns, begin + kChunkColumns);
        double scratch[kChunkColumns];
        const double* h = source.heights(row, begin, end, scratch);
        const size_t at = row.index * columns + begin;
        projectRow(source.place(row), h, begin, end, view, projections.x + at, projections.y + at);
        if (b.slotMeasured[slot] == 0 || begin >= measured) return;
        b.boxes[slot * measuredChunks + item % chunks] =
            measureProjected(source, row, begin, std::min(measured, end), view, projections);
    });
    BoundingBox box;
    for (size_t r = 0; r < drawn; ++r) {
        const RowHandle& own = b.meshRows[r].own;
        const size_t slot = b.slotOf[own.index];
        for (size_t chunk = 0; chunk < measuredChunks; ++chunk) {
            const size_t begin = chunk * kChunkColumns;
            mergeProjected(box, b.boxes[slot * measuredChunks + chunk], source, own, begin,
                           std::min(measured, begin + kChunkColumns), view, projections);
        }
    }
    if (fitToScreen(box, limits.maxX, limits.maxY, limits.maxColor) == 0) return false;
    drawBlocks(source, box, view, projections, sink, threads, b);
    return true;
}
