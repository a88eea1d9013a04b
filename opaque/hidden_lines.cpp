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
    const uint32_t half = buffer.half[at];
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
    const double front = buffer.near[at];
    const double reach =
        kPixelReach * static_cast<double>(buffer.slope[at]) + 1e-12 * std::fabs(front);
    return near >= front - reach;
}

// Marks the pixel as in sight on segment `index` unless a later segment has marked it.
void mark(LastInSight& last, const LinePixel& p, uint32_t index) {
    if (p.x < 0 || p.y < 0 || p.x >= last.width || p.y >= last.height) return;
    std::atomic<uint32_t>& at =
        last.segment[static_cast<size_t>(p.y) * static_cast<size_t>(last.width) +
                     static_cast<size_t>(p.x)];
    const uint32_t mine = index + 1;
    uint32_t seen = at.load(std::memory_order_relaxed);
    while (seen < mine && !at.compare_exchange_weak(seen, mine, std::memory_order_relaxed)) {
    }
}

void segmentPieces(const ScreenMesh& mesh, const DepthBuffer& buffer, uint32_t index,
                   std::vector<LinePixel>& pixels, std::vector<VisiblePiece>* out,
                   LastInSight* last) {
    const ScreenSegment& s = mesh.segments[index];
    const ScreenVertex& a = mesh.vertices[s.from];
    const ScreenVertex& b = mesh.vertices[s.to];
    const bool whole = std::isnan(a.near) || std::isnan(b.near);
    if (whole && out != nullptr) out->push_back({index, 0, 0, true});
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
            if (seen && !open) out->push_back({index, static_cast<uint32_t>(i), 0, false});
            if (seen) out->back().last = static_cast<uint32_t>(i);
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
    findVisible(mesh, buffer, &pieces, nullptr, threads);
}

void findVisible(const ScreenMesh& mesh, const DepthBuffer& buffer,
                 std::vector<VisiblePiece>* pieces, LastInSight* last, int threads) {
    if (last != nullptr) {
        const size_t pixels = static_cast<size_t>(last->width) * static_cast<size_t>(last->height);
        if (last->capacity < pixels) {
            last->segment.reset(new std::atomic<uint32_t>[pixels]);
            last->capacity = pixels;
        }
        const size_t rows = static_cast<size_t>(last->height);
        parallelFor(rows, threads, [&](size_t y) {
            const size_t begin = y * static_cast<size_t>(last->width);
            for (size_t i = begin; i < begin + static_cast<size_t>(last->width); ++i) {
                last->segment[i].store(0, std::memory_order_relaxed);
            }
        });
    }
    const size_t runs = (mesh.segments.size() + kRun - 1) / kRun;
    std::vector<std::vector<VisiblePiece>> found(pieces != nullptr ? runs : 0);
    parallelFor(runs, threads, [&](size_t r) {
        std::vector<LinePixel> pixels;
        std::vector<VisiblePiece>* out = pieces != nullptr ? &found[r] : nullptr;
        const size_t end = std::min(mesh.segments.size(), (r + 1) * kRun);
        for (size_t i = r * kRun; i < end; ++i) {
            segmentPieces(mesh, buffer, static_cast<uint32_t>(i), pixels, out, last);
        }
    });
    if (pieces == nullptr) return;
    pieces->clear();
    for (const auto& run : found) pieces->insert(pieces->end(), run.begin(), run.end());
}
