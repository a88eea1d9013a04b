// Each cell half rasterised at the pixel centres it covers, in bands of rows, one band a task.
#include "opaque/depth_buffer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "plot/thread_pool.h"

namespace {
// A band holds about this many rows where the threads are few, so that its rows stay in cache.
constexpr int kBandRows = 32;

// Halves at most this many pixel columns wide are tested across their whole width in every row:
// working out where each row crosses them would cost more than the tests it saves.
constexpr int kNarrow = 8;

// Cells side by side in the mesh lie side by side in the picture: a band tests the rows that a
// group of this many reaches before it tests the cells themselves.
constexpr size_t kGroupCells = 32;

struct RowSpan {
    int16_t top, bottom;
};

// The three edge tests of a half at the pixel centres of one row: the terms that stay across the
// row worked out once, each test still rounded exactly as edge() rounds it.
struct RowTests {
    double r0, d0, a0, r1, d1, a1, r2, d2, a2;
};

// Two pixel centres' edge tests at once: each lane rounds exactly as one test alone would.
using Pair = double __attribute__((vector_size(16)));

template <bool kPositive>
void drawRow(const RowTests given, const double corners[3], double inverse, int left, int right,
             uint32_t half, uint32_t* halves, double* nears) {
    // Copies, as the nearness written may alias whatever a double pointer reaches.
    const RowTests t = given;
    const double n[3] = {corners[0], corners[1], corners[2]};
    // Each edge test is a monotone function of the column, even rounded, so the centres inside
    // form one run: the row ends where the run does.
    bool entered = false;
    for (int px = left; px <= right; px += 2) {
        const Pair x = {px + 0.5, px + 1.5};
        const Pair w0 = t.r0 - t.d0 * (x - t.a0);
        const Pair w1 = t.r1 - t.d1 * (x - t.a1);
        const Pair w2 = t.r2 - t.d2 * (x - t.a2);
        for (int lane = 0; lane < 2 && px + lane <= right; ++lane) {
            const bool inside = kPositive ? (w0[lane] >= 0.0 && w1[lane] >= 0.0 && w2[lane] >= 0.0)
                                          : (w0[lane] <= 0.0 && w1[lane] <= 0.0 && w2[lane] <= 0.0);
            if (!inside) {
                if (entered) return;
                continue;
            }
            entered = true;
            const int at = px + lane;
            const double near = (w0[lane] * n[0] + w1[lane] * n[1] + w2[lane] * n[2]) * inverse;
            const uint32_t was = halves[at];
            // An empty pixel takes any nearness but NaN, as a nearness of -infinity there would.
            const bool nearer = was == kNoHalf
                                    ? !std::isnan(near)
                                    : near > nears[at] || (near == nears[at] && half > was);
            if (nearer) {
                halves[at] = half;
                nears[at] = near;
            }
        }
    }
}

void drawHalf(const Corner given[3], uint32_t half, int rowBegin, int rowEnd, DepthBuffer& buffer) {
    // Copies of what every row reads: the buffer's pixels may alias the corners and the buffer's
    // own fields, and would have them read again after each row's writes.
    const Corner c[3] = {given[0], given[1], given[2]};
    const auto width = static_cast<size_t>(buffer.width);
    uint32_t* const halfRows = buffer.half.data();
    double* const nearRows = buffer.near.data();
    const double area = edgeTest(c[0], c[1], c[2].x, c[2].y);
    if (!(area != 0.0) || !std::isfinite(area)) return;
    int top = 0, bottom = 0, first = 0, last = 0;
    centreSpan(std::min({c[0].y, c[1].y, c[2].y}), std::max({c[0].y, c[1].y, c[2].y}), rowBegin,
               rowEnd, top, bottom);
    centreSpan(std::min({c[0].x, c[1].x, c[2].x}), std::max({c[0].x, c[1].x, c[2].x}), 0,
               buffer.width, first, last);
    // Most halves of a fine mesh hold no pixel centre at all.
    if (top > bottom || first > last) return;
    // Each edge's run across a row, worked out once for all the rows of a wide half.
    struct Edge {
        double top, bottom, x, y, run;
        bool flat;
    };
    Edge edges[3];
    const bool narrow = last - first < kNarrow;
    for (int e = 0; e < 3 && !narrow; ++e) {
        const Corner& a = c[e];
        const Corner& b = c[(e + 1) % 3];
        const bool flat = a.y == b.y;
        edges[e] = {std::min(a.y, b.y),
                    std::max(a.y, b.y),
                    a.x,
                    a.y,
                    flat ? b.x : (b.x - a.x) / (b.y - a.y),
                    flat};
    }
    const double n[3] = {c[0].near, c[1].near, c[2].near};
    const double inverse = 1.0 / area;
    for (int py = top; py <= bottom; ++py) {
        const double y = py + 0.5;
        int left = first, right = last;
        if (!narrow) {
            // The columns where the row crosses the triangle, a pixel wider on each side than the
            // edges say, so that rounding never leaves out a centre that the edge test takes.
            double low = std::numeric_limits<double>::infinity(), high = -low;
            for (const Edge& e : edges) {
                if (!(e.top <= y && y <= e.bottom)) continue;
                if (e.flat) {
                    low = std::min({low, e.x, e.run});
                    high = std::max({high, e.x, e.run});
                } else {
                    const double x = e.x + (y - e.y) * e.run;
                    low = std::min(low, x);
                    high = std::max(high, x);
                }
            }
            if (!(low <= high)) continue;
            centreSpan(low - 1.0, high + 1.0, first, last + 1, left, right);
        }
        // edge(c[1], c[2]), edge(c[2], c[0]) and edge(c[0], c[1]) at the row.
        const RowTests t{(c[2].x - c[1].x) * (y - c[1].y), c[2].y - c[1].y, c[1].x,
                         (c[0].x - c[2].x) * (y - c[2].y), c[0].y - c[2].y, c[2].x,
                         (c[1].x - c[0].x) * (y - c[0].y), c[1].y - c[0].y, c[0].x};
        const size_t row = static_cast<size_t>(py) * width;
        uint32_t* const halves = halfRows + row;
        double* const nears = nearRows + row;
        if (area > 0.0) {
            drawRow<true>(t, n, inverse, left, right, half, halves, nears);
        } else {
            drawRow<false>(t, n, inverse, left, right, half, halves, nears);
        }
    }
}
}  // namespace

void fillDepth(const ScreenMesh& mesh, DepthBuffer& buffer, int threads, const AfterBands* after) {
    buffer.width = mesh.width;
    buffer.height = mesh.height;
    const size_t pixels = static_cast<size_t>(mesh.width) * static_cast<size_t>(mesh.height);
    buffer.half.resize(pixels);
    buffer.near.resize(pixels);
    if (mesh.height <= 0) return;
    const auto height = static_cast<size_t>(mesh.height);
    threads = std::max(threads, 1);

    // How many cells reach each row, in chunks of cells on the threads, and the rows that each
    // group of kGroupCells cells reaches, so that a band finds its cells by their groups instead
    // of from a listing of every cell in every band it reaches, whose megabyte would be fresh
    // pages to fault.
    const size_t cellCount = mesh.cells.size();
    const size_t groups = (cellCount + kGroupCells - 1) / kGroupCells;
    const size_t chunks = std::max<size_t>(
        1, std::min<size_t>((cellCount + 4095) / 4096, 4 * static_cast<size_t>(threads)));
    const auto chunkGroup = [&](size_t chunk) { return chunk * groups / chunks; };
    std::vector<int32_t> steps(chunks * (height + 1),
                               0);  // chunk c's changes at row y: c * (height + 1) + y
    std::vector<RowSpan> groupRows(groups);
    parallelFor(chunks, threads, [&](size_t chunk) {
        int32_t* step = &steps[chunk * (height + 1)];
        const size_t end = chunkGroup(chunk + 1);
        for (size_t g = chunkGroup(chunk); g < end; ++g) {
            RowSpan span{std::numeric_limits<int16_t>::max(), std::numeric_limits<int16_t>::min()};
            const size_t last = std::min(cellCount, (g + 1) * kGroupCells);
            for (size_t i = g * kGroupCells; i < last; ++i) {
                const ScreenCell& cell = mesh.cells[i];
                if (cell.top > cell.bottom) continue;
                ++step[cell.top];
                --step[cell.bottom + 1];
                span.top = std::min(span.top, cell.top);
                span.bottom = std::max(span.bottom, cell.bottom);
            }
            groupRows[g] = span;
        }
    });
    // Bands of rows taken by the threads in order, each a share of the work still to be taken
    // when it is: large at first, as a cell that reaches two bands is set up twice, and ever
    // shorter, so that a thread held up by other work on the cores holds up the picture less.
    // No band is more than kBandRows rows' average, nor less than a 1/(6 threads) share of the
    // whole. The picture does not depend on the bands.
    std::vector<double> work(height + 1, 0.0);  // the work of rows 0 to y - 1
    int64_t reaching = 0;
    for (size_t y = 0; y < height; ++y) {
        for (size_t c = 0; c < chunks; ++c) reaching += steps[c * (height + 1) + y];
        work[y + 1] = work[y] + 1.0 + static_cast<double>(reaching);
    }
    const double all = work[height];
    const double most = all / static_cast<double>((height + kBandRows - 1) / kBandRows);
    const double least = std::min(most, all / (6.0 * threads));
    const auto shareAt = [&](double taken) {
        return std::min(most, std::max(least, (all - taken) / (1.5 * threads)));
    };
    std::vector<int> bandStart{0};
    double end = shareAt(0.0);
    for (size_t y = 0; y < height; ++y) {
        if (work[y] >= end && static_cast<int>(y) > bandStart.back()) {
            bandStart.push_back(static_cast<int>(y));
            end = work[y] + shareAt(work[y]);
        }
    }
    bandStart.push_back(mesh.height);
    const size_t bandCount = bandStart.size() - 1;
    const size_t extra = after != nullptr ? after->planned(bandStart) : 0;

    if (extra > 0) {
        parallelFor(extra, threads, [&](size_t task) { after->counting(task); });
        after->counted();
        parallelFor(extra, threads, [&](size_t task) { after->placing(task); });
    } else if (after != nullptr) {
        after->counted();
    }

    // Each band cleared and drawn by one thread: its rows are then in that thread's cache. Only
    // the halves are cleared: the nearness is read only where a half is.
    const auto width = static_cast<size_t>(mesh.width);
    parallelFor(bandCount, threads, [&](size_t b) {
        const int rowBegin = bandStart[b];
        const int rowEnd = bandStart[b + 1];
        const auto begin = static_cast<ptrdiff_t>(static_cast<size_t>(rowBegin) * width);
        const auto end = static_cast<ptrdiff_t>(static_cast<size_t>(rowEnd) * width);
        std::fill(buffer.half.begin() + begin, buffer.half.begin() + end, kNoHalf);
        // The band's cells in cell order, as the buffer does not depend on the order anyway.
        for (size_t g = 0; g < groups; ++g) {
            if (groupRows[g].top >= rowEnd || groupRows[g].bottom < rowBegin) continue;
            const size_t last = std::min(cellCount, (g + 1) * kGroupCells);
            for (size_t i = g * kGroupCells; i < last; ++i) {
                const ScreenCell& cell = mesh.cells[i];
                if (cell.top > cell.bottom || cell.top >= rowEnd || cell.bottom < rowBegin) {
                    continue;
                }
                Corner c[2][3];
                halfCorners(mesh, i, c);
                const auto half = static_cast<uint32_t>(i * 2);
                drawHalf(c[0], half, rowBegin, rowEnd, buffer);
                drawHalf(c[1], half + 1, rowBegin, rowEnd, buffer);
            }
        }
        if (after != nullptr) after->drawn(b, rowBegin, rowEnd);
    });
}
