// Every pixel of a segment tested against the depth buffer, segments spread over the threads in
// runs that are put together in order afterwards.
#include "opaque/hidden_lines.h"

#include <algorithm>
#include <cmath>

#include "plot/thread_pool.h"
#include "raster/line.h"

namespace {
constexpr size_t kRun = 4096;
constexpr double kPixelReach = 1.25;

bool pixelInSight(const DepthBuffer& buffer, const ScreenSegment& s, const ScreenVertex& a,
                  const ScreenVertex& b, const LinePixel& p) {
    if (p.x < 0 || p.y < 0 || p.x >= buffer.width || p.y >= buffer.height) return true;
    const size_t at =
        static_cast<size_t>(p.y) * static_cast<size_t>(buffer.width) + static_cast<size_t>(p.x);
    const DepthPixel& pixel = buffer.pixels[at];
    const uint32_t half = pixel.half;
    if (half == kNoHalf) return true;
    const auto cell = static_cast<int32_t>(half / 2);
    if (cell == s.cells[0] || cell == s.cells[1]) return true;
    // The segment's nearness where the pixel's centre falls across it.
    const double cx = p.x + 0.5, cy = p.y + 0.5;
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0.0 ? ((cx - a.x) * dx + (cy - a.y) * dy) / length2 : 0.0;
    t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
    const double near = a.near + t * (b.near - a.near);
    const double front = pixel.near;
    const double reach = kPixelReach * static_cast<double>(pixel.slope) + 1e-12 * std::fabs(front);
    return near >= front - reach;
}

// Marks the pixel as in sight on segment `index` unless a later segment has marked it.
void mark(LastInSight& last, const LinePixel& p, uint32_t index) {
    if (p.x < 0 || p.y < 0 || p.x >= last.width || p.y >= last.height) return;
    // The buffer is of plain numbers, so that it can be kept in a vector, and taken atomically
    // here: no order is needed, as the threads are joined before the buffer is read.
    uint32_t* at = &last.segment[static_cast<size_t>(p.y) * static_cast<size_t>(last.width) +
                                 static_cast<size_t>(p.x)];
    const uint32_t mine = index + 1;
    uint32_t seen = __atomic_load_n(at, __ATOMIC_RELAXED);
    while (seen < mine && !__atomic_compare_exchange_n(at, &seen, mine, true, __ATOMIC_RELAXED,
                                                       __ATOMIC_RELAXED)) {
    }
}

void segmentPieces(const ScreenMesh& mesh, const DepthBuffer& buffer, uint32_t index,
                   std::vector<LinePixel>& pixels, std::vector<VisiblePiece>* out,
                   LastInSight* last) {
    const ScreenSegment& s = mesh.segments[index];
    const ScreenVertex& a = mesh.vertices[s.from];
    const ScreenVertex& b = mesh.vertices[s.to];
    const bool whole = std::isnan(a.near) || std::isnan(b.near);
    if (whole && out != nullptr) out->push_back({index, 0, 0, a.px, a.py, b.px, b.py, true});
    if (whole && last == nullptr) return;
    linePixels(a.px, a.py, b.px, b.py, pixels);
    if (whole) {
        for (const LinePixel& p : pixels) mark(*last, p, index);
        return;
    }
    const size_t before = out != nullptr ? out->size() : 0;
    bool open = false;
    for (size_t i = 0; i < pixels.size(); ++i) {
        const bool seen = pixelInSight(buffer, s, a, b, pixels[i]);
        if (seen && last != nullptr) mark(*last, pixels[i], index);
        if (out != nullptr) {
            const auto x = static_cast<int16_t>(pixels[i].x);
            const auto y = static_cast<int16_t>(pixels[i].y);
            if (seen && !open) {
                out->push_back({index, static_cast<uint32_t>(i), 0, x, y, x, y, false});
            }
            if (seen) {
                VisiblePiece& piece = out->back();
                piece.last = static_cast<uint32_t>(i);
                piece.x2 = x;
                piece.y2 = y;
            }
        }
        open = seen;
    }
    if (out != nullptr && out->size() == before + 1 && out->back().first == 0 &&
        out->back().last + 1 == pixels.size()) {
        out->back().whole = true;
    }
}
}  // namespace

void findVisible(const ScreenMesh& mesh, const DepthBuffer& buffer,
                 std::vector<VisiblePiece>& pieces, int threads) {
    PieceRuns runs;
    findVisible(mesh, buffer, &runs, nullptr, threads);
    pieces.clear();
    for (const auto& run : runs) pieces.insert(pieces.end(), run.begin(), run.end());
}

void findVisible(const ScreenMesh& mesh, const DepthBuffer& buffer, PieceRuns* runs,
                 LastInSight* last, int threads) {
    if (last != nullptr) {
        const size_t pixels = static_cast<size_t>(last->width) * static_cast<size_t>(last->height);
        last->segment.resize(pixels);
        const size_t rows = static_cast<size_t>(last->height);
        parallelFor(rows, threads, [&](size_t y) {
            const size_t begin = y * static_cast<size_t>(last->width);
            std::fill(last->segment.begin() + static_cast<ptrdiff_t>(begin),
                      last->segment.begin() + static_cast<ptrdiff_t>(begin) + last->width, 0u);
        });
    }
    const size_t count = (mesh.segments.size() + kRun - 1) / kRun;
    if (runs != nullptr) {
        runs->resize(count);
        for (auto& run : *runs) run.clear();
    }
    // Neighbouring runs cover the same pixels, and the threads would take them side by side: so
    // the runs are taken in stripes from far apart, and each run's pieces gathered apart from the
    // others', that the threads do not keep writing the same cache lines.
    const size_t stripes = std::min<size_t>(count, 16);
    const size_t perStripe = stripes == 0 ? 0 : (count + stripes - 1) / stripes;
    parallelFor(stripes * perStripe, threads, [&](size_t task) {
        const size_t r = (task % stripes) * perStripe + task / stripes;
        if (r >= count) return;
        std::vector<LinePixel> pixels;
        std::vector<VisiblePiece> found;
        if (runs != nullptr) found.swap((*runs)[r]);
        const size_t end = std::min(mesh.segments.size(), (r + 1) * kRun);
        for (size_t i = r * kRun; i < end; ++i) {
            segmentPieces(mesh, buffer, static_cast<uint32_t>(i), pixels,
                          runs != nullptr ? &found : nullptr, last);
        }
        if (runs != nullptr) found.swap((*runs)[r]);
    });
}
