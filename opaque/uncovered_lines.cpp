// A line lies behind the whole surface, so a pixel of it is hidden exactly where a cell covers
// the pixel: the depth buffer's coverage alone decides, without depths.
#include "opaque/uncovered_lines.h"

#include <algorithm>
#include <cstdlib>

#include "raster/line.h"

void onLine(const Segment& s, int x, int y, double point[2]) {
    const int dx = s.x2 - s.x1, dy = s.y2 - s.y1;
    if (std::abs(dx) >= std::abs(dy)) {
        point[0] = x;
        point[1] = dx == 0 ? s.y1 : s.y1 + static_cast<double>(x - s.x1) * dy / dx;
    } else {
        point[0] = s.x1 + static_cast<double>(y - s.y1) * dx / dy;
        point[1] = y;
    }
}

namespace {
// The surface's outline is drawn up to about a pixel outside the cells' coverage, so a far edge
// that runs along it (a box's floor edge under the surface's own edge) would show through it as
// scattered pixels: a pixel beside a covered one counts as covered too.
bool covered(const DepthBuffer& depth, const LinePixel& p) {
    for (int y = std::max(0, p.y - 1); y <= std::min(depth.height - 1, p.y + 1); ++y) {
        for (int x = std::max(0, p.x - 1); x <= std::min(depth.width - 1, p.x + 1); ++x) {
            const size_t at =
                static_cast<size_t>(y) * static_cast<size_t>(depth.width) + static_cast<size_t>(x);
            if (depth.half[at] != kNoHalf) return true;
        }
    }
    return false;
}

// Pixels first to last of the line, both included, where linePixels gives them.
void drawStretch(const Segment& s, const std::vector<LinePixel>& pixels, size_t first, size_t last,
                 uint8_t mask, const OpaqueTargets& targets, std::vector<Segment>& parts) {
    const LinePixel& p = pixels[first];
    const LinePixel& q = pixels[last];
    if (first == 0 && last + 1 == pixels.size()) {
        if (targets.canvas != nullptr) {
            rasterizeLine(targets.canvas->view(), s.x1, s.y1, s.x2, s.y2,
                          static_cast<uint8_t>(static_cast<uint8_t>(s.color) & mask));
        }
        if (targets.svg != nullptr) targets.svg->addLine(s.color, s.x1, s.y1, s.x2, s.y2);
        parts.push_back(s);
        return;
    }
    const bool wide = std::abs(s.x2 - s.x1) >= std::abs(s.y2 - s.y1);
    if (targets.canvas != nullptr) {
        Canvas& c = *targets.canvas;
        const auto ink = static_cast<uint8_t>(static_cast<uint8_t>(s.color) & mask);
        if (wide) {
            rasterizeLineInWindow(c.view(), s.x1, s.y1, s.x2, s.y2, ink, std::min(p.x, q.x),
                                  std::max(p.x, q.x) + 1, 0, c.height);
        } else {
            rasterizeLineInWindow(c.view(), s.x1, s.y1, s.x2, s.y2, ink, 0, c.width,
                                  std::min(p.y, q.y), std::max(p.y, q.y) + 1);
        }
    }
    if (targets.svg != nullptr) {
        double from[2], to[2];
        onLine(s, p.x, p.y, from);
        onLine(s, q.x, q.y, to);
        targets.svg->addLinePart(s.color, from[0], from[1], to[0], to[1]);
    }
    parts.push_back({s.color, static_cast<int16_t>(p.x), static_cast<int16_t>(p.y),
                     static_cast<int16_t>(q.x), static_cast<int16_t>(q.y)});
}
}  // namespace

void drawUncovered(const std::vector<Segment>& lines, const DepthBuffer& depth, uint8_t mask,
                   const OpaqueTargets& targets) {
    std::vector<LinePixel> pixels;
    std::vector<Segment> parts;
    for (const Segment& s : lines) {
        linePixels(s.x1, s.y1, s.x2, s.y2, pixels);
        size_t i = 0;
        while (i < pixels.size()) {
            if (covered(depth, pixels[i])) {
                ++i;
                continue;
            }
            size_t last = i;
            while (last + 1 < pixels.size() && !covered(depth, pixels[last + 1])) ++last;
            drawStretch(s, pixels, i, last, mask, targets, parts);
            i = last + 1;
        }
    }
    if (targets.segments != nullptr && !parts.empty()) {
        targets.segments->draw(parts.data(), parts.size());
    }
}
