// Each cell half rasterised at the pixel centres it covers, in bands of rows, one band a task.
#include "opaque/depth_buffer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "plot/thread_pool.h"

namespace {
constexpr int kBandRows = 32;

struct Corner {
    double x, y, near;
};

double edge(const Corner& a, const Corner& b, double x, double y) {
    return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
}

void corners(const ScreenMesh& mesh, uint32_t half, Corner c[3]) {
    const ScreenCell& cell = mesh.cells[half / 2];
    for (int i = 0; i < 3; ++i) {
        const ScreenVertex& v = mesh.vertices[halfCorner(cell, static_cast<int>(half % 2), i)];
        c[i] = {v.x, v.y, v.near};
    }
}

// The rows of pixel centres between two picture heights, clipped to [low, high).
void rowSpan(double top, double bottom, int low, int high, int& first, int& last) {
    const double f = std::ceil(top - 0.5);
    const double l = std::floor(bottom - 0.5);
    first = f < low ? low : (f >= high ? high : static_cast<int>(f));
    last = l >= high ? high - 1 : (l < low ? low - 1 : static_cast<int>(l));
}

// |d/dx| + |d/dy| of the plane through the corners' nearness.
double planeSlope(const Corner c[3], double area) {
    const double gx = ((c[1].y - c[2].y) * c[0].near + (c[2].y - c[0].y) * c[1].near +
                       (c[0].y - c[1].y) * c[2].near) /
                      area;
    const double gy = ((c[2].x - c[1].x) * c[0].near + (c[0].x - c[2].x) * c[1].near +
                       (c[1].x - c[0].x) * c[2].near) /
                      area;
    return std::fabs(gx) + std::fabs(gy);
}

// The first and last band of rows whose pixel centres a solid cell may cover; an empty range
// (first > last) for a cell that is not solid or lies off the picture.
void bandsOf(const ScreenMesh& mesh, size_t i, std::pair<int, int>& reach) {
    const ScreenCell& cell = mesh.cells[i];
    if (!cell.solid) return;
    double top = std::numeric_limits<double>::infinity(), bottom = -top;
    double left = top, right = -top;
    for (uint32_t c : cell.corner) {
        const ScreenVertex& v = mesh.vertices[c];
        top = std::min(top, v.y);
        bottom = std::max(bottom, v.y);
        left = std::min(left, v.x);
        right = std::max(right, v.x);
    }
    if (right < 0.0 || left > mesh.width) return;
    int first = 0, last = 0;
    rowSpan(top, bottom, 0, mesh.height, first, last);
    if (first > last) return;
    reach = {first / kBandRows, last / kBandRows};
}

// Halves at most this many pixel columns wide are tested across their whole width in every row:
// working out where each row crosses them would cost more than the tests it saves.
constexpr int kNarrow = 12;

void drawHalf(const ScreenMesh& mesh, uint32_t half, int rowBegin, int rowEnd,
              DepthBuffer& buffer) {
    Corner c[3];
    corners(mesh, half, c);
    const double area = edge(c[0], c[1], c[2].x, c[2].y);
    if (!(area != 0.0) || !std::isfinite(area)) return;
    int top = 0, bottom = 0, first = 0, last = 0;
    rowSpan(std::min({c[0].y, c[1].y, c[2].y}), std::max({c[0].y, c[1].y, c[2].y}), rowBegin,
            rowEnd, top, bottom);
    rowSpan(std::min({c[0].x, c[1].x, c[2].x}), std::max({c[0].x, c[1].x, c[2].x}), 0, buffer.width,
            first, last);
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
    // Found at the first centre inside.
    float slope = 0.0f;
    double inverse = 0.0;
    bool placed = false;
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
            rowSpan(low - 1.0, high + 1.0, first, last + 1, left, right);
        }
        const size_t base = static_cast<size_t>(py) * static_cast<size_t>(buffer.width);
        // Each edge test is a monotone function of the column, even rounded, so the centres
        // inside form one run: the row ends where the run does.
        bool entered = false;
        for (int px = left; px <= right; ++px) {
            const double x = px + 0.5;
            const double w0 = edge(c[1], c[2], x, y);
            const double w1 = edge(c[2], c[0], x, y);
            const double w2 = edge(c[0], c[1], x, y);
            const bool inside = area > 0.0 ? (w0 >= 0.0 && w1 >= 0.0 && w2 >= 0.0)
                                           : (w0 <= 0.0 && w1 <= 0.0 && w2 <= 0.0);
            if (!inside) {
                if (entered) break;
                continue;
            }
            entered = true;
            if (!placed) {
                slope = static_cast<float>(planeSlope(c, area));
                inverse = 1.0 / area;
                placed = true;
            }
            const double near = (w0 * c[0].near + w1 * c[1].near + w2 * c[2].near) * inverse;
            double& front = buffer.near[base + static_cast<size_t>(px)];
            uint32_t& id = buffer.half[base + static_cast<size_t>(px)];
            if (near > front || (near == front && (id == kNoHalf || half > id))) {
                front = near;
                id = half;
                buffer.slope[base + static_cast<size_t>(px)] = slope;
            }
        }
    }
}
}  // namespace

void fillDepth(const ScreenMesh& mesh, DepthBuffer& buffer, int threads) {
    buffer.width = mesh.width;
    buffer.height = mesh.height;
    const size_t pixels = static_cast<size_t>(mesh.width) * static_cast<size_t>(mesh.height);
    buffer.near.resize(pixels);
    buffer.half.resize(pixels);
    buffer.slope.resize(pixels);
    const int bands = (mesh.height + kBandRows - 1) / kBandRows;
    if (bands == 0) return;
    const auto bandCount = static_cast<size_t>(bands);

    // Each solid cell listed in every band its rows reach, in cell order: the cells are counted
    // and listed in chunks on the threads, each chunk's share of a band placed after the earlier
    // chunks' shares.
    const size_t cellCount = mesh.cells.size();
    std::vector<std::pair<int, int>> reach(cellCount, {0, -1});
    const size_t chunks =
        std::min<size_t>((cellCount + 4095) / 4096, 4 * static_cast<size_t>(std::max(threads, 1)));
    const auto chunkBegin = [&](size_t chunk) { return chunk * cellCount / chunks; };
    std::vector<uint32_t> at(chunks * bandCount,
                             0);  // chunk c's first place in band b: b * chunks + c
    parallelFor(chunks, threads, [&](size_t chunk) {
        for (size_t i = chunkBegin(chunk); i < chunkBegin(chunk + 1); ++i) {
            bandsOf(mesh, i, reach[i]);
            for (int b = reach[i].first; b <= reach[i].second; ++b)
                ++at[static_cast<size_t>(b) * chunks + chunk];
        }
    });
    std::vector<uint32_t> counts(bandCount + 1, 0);
    uint32_t total = 0;
    for (size_t b = 0; b < bandCount; ++b) {
        counts[b] = total;
        for (size_t c = 0; c < chunks; ++c) {
            const uint32_t n = at[b * chunks + c];
            at[b * chunks + c] = total;
            total += n;
        }
    }
    counts[bandCount] = total;
    RawVector<uint32_t> listed(total);
    parallelFor(chunks, threads, [&](size_t chunk) {
        for (size_t i = chunkBegin(chunk); i < chunkBegin(chunk + 1); ++i) {
            for (int b = reach[i].first; b <= reach[i].second; ++b)
                listed[at[static_cast<size_t>(b) * chunks + chunk]++] = static_cast<uint32_t>(i);
        }
    });

    // Each band cleared and drawn by one thread: its rows are then in that thread's cache.
    const auto width = static_cast<size_t>(mesh.width);
    parallelFor(bandCount, threads, [&](size_t b) {
        const int rowBegin = static_cast<int>(b) * kBandRows;
        const int rowEnd = std::min(mesh.height, rowBegin + kBandRows);
        const auto begin = static_cast<ptrdiff_t>(static_cast<size_t>(rowBegin) * width);
        const auto end = static_cast<ptrdiff_t>(static_cast<size_t>(rowEnd) * width);
        std::fill(buffer.near.begin() + begin, buffer.near.begin() + end,
                  -std::numeric_limits<double>::infinity());
        std::fill(buffer.half.begin() + begin, buffer.half.begin() + end, kNoHalf);
        std::fill(buffer.slope.begin() + begin, buffer.slope.begin() + end, 0.0f);
        for (uint32_t k = counts[b]; k < counts[b + 1]; ++k) {
            drawHalf(mesh, listed[k] * 2, rowBegin, rowEnd, buffer);
            drawHalf(mesh, listed[k] * 2 + 1, rowBegin, rowEnd, buffer);
        }
    });
}
