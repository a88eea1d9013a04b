// The steps of an opaque picture: map the mesh, find the nearest cell at every pixel, cut the
// segments to what is in sight, then paint cells and pieces onto each target.
#include "opaque/opaque_picture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "opaque/cell_order.h"
#include "opaque/depth_buffer.h"
#include "opaque/hidden_lines.h"
#include "opaque/screen_mesh.h"
#include "opaque/uncovered_lines.h"
#include "plot/thread_pool.h"
#include "raster/line.h"

namespace {
int brightness(const PaletteColor& c) {
    return 299 * c.red + 587 * c.green + 114 * c.blue;
}

int colorIndex(int color, int count) {
    return ((color % count) + count) % count;
}

void paintCells(const ScreenMesh& screen, const DepthBuffer& depth, Canvas& canvas, uint8_t mask,
                int threads) {
    parallelFor(static_cast<size_t>(canvas.height), threads, [&](size_t y) {
        const size_t base = y * static_cast<size_t>(canvas.width);
        for (size_t x = 0; x < static_cast<size_t>(canvas.width); ++x) {
            const uint32_t half = depth.half[base + x];
            if (half == kNoHalf) continue;
            canvas.pixels[base + x] =
                static_cast<uint8_t>(static_cast<uint8_t>(screen.cells[half / 2].color) & mask);
        }
    });
}

// A cell as one polygon where its picture is a quadrilateral wound one way, otherwise as its
// two halves, each wound the way the path's non-zero rule adds up.
void addCell(PolygonSink& cells, const ScreenMesh& screen, const ScreenCell& cell) {
    double quad[8];
    for (int i = 0; i < 4; ++i) {
        quad[2 * i] = screen.vertices[cell.corner[i]].x;
        quad[2 * i + 1] = screen.vertices[cell.corner[i]].y;
    }
    const auto turn = [&](int a, int b, int c) {
        return (quad[2 * b] - quad[2 * a]) * (quad[2 * c + 1] - quad[2 * a + 1]) -
               (quad[2 * b + 1] - quad[2 * a + 1]) * (quad[2 * c] - quad[2 * a]);
    };
    const double t0 = turn(0, 1, 2), t1 = turn(1, 2, 3), t2 = turn(2, 3, 0), t3 = turn(3, 0, 1);
    if ((t0 > 0 && t1 > 0 && t2 > 0 && t3 > 0) || (t0 < 0 && t1 < 0 && t2 < 0 && t3 < 0)) {
        cells.addPolygon(cell.color, quad, 4);
        return;
    }
    for (const auto& half : {std::array<int, 3>{0, 1, 2}, std::array<int, 3>{0, 2, 3}}) {
        const double t = turn(half[0], half[1], half[2]);
        if (!(t != 0.0)) continue;
        double triangle[6];
        for (int i = 0; i < 3; ++i) {
            const int k = t > 0 ? half[static_cast<size_t>(i)] : half[static_cast<size_t>(2 - i)];
            triangle[2 * i] = quad[2 * k];
            triangle[2 * i + 1] = quad[2 * k + 1];
        }
        cells.addPolygon(cell.color, triangle, 3);
    }
}
}  // namespace

int16_t contrastingColor(int16_t color, const PaletteColor* colors, int count) {
    int darkest = 0, lightest = 0;
    for (int i = 1; i < count; ++i) {
        if (brightness(colors[i]) < brightness(colors[darkest])) darkest = i;
        if (brightness(colors[i]) > brightness(colors[lightest])) lightest = i;
    }
    const int middle = (brightness(colors[darkest]) + brightness(colors[lightest])) / 2;
    const bool light = brightness(colors[colorIndex(color, count)]) > middle;
    return static_cast<int16_t>(light ? darkest : lightest);
}

bool drawOpaque(const KeptMesh& mesh, const ViewTransform& view, PlotLimits limits,
                const OpaqueStyle& style, const OpaqueTargets& targets, int threads) {
    return drawOpaque(mesh, view, limits, PictureFrame{limits.maxX + 1, limits.maxY + 1, 0, 0},
                      style, targets, threads);
}

bool drawOpaque(const KeptMesh& mesh, const ViewTransform& view, PlotLimits limits,
                const PictureFrame& frame, const OpaqueStyle& style, const OpaqueTargets& targets,
                int threads) {
    threads = threadCount(threads);
    ScreenMesh screen;
    if (!mapMesh(mesh, view, limits, frame, screen, threads)) return false;
    DepthBuffer depth;
    fillDepth(screen, depth, threads);
    if (style.behind != nullptr) {
        drawUncovered(*style.behind, depth, static_cast<uint8_t>(limits.maxColor), targets);
    }
    std::vector<VisiblePiece> pieces;
    if (!style.fill || style.mesh) findVisible(screen, depth, pieces, threads);

    const auto mask = static_cast<uint8_t>(limits.maxColor);
    if (style.fill && targets.canvas != nullptr) {
        paintCells(screen, depth, *targets.canvas, mask, threads);
    }
    if (style.fill && targets.cells != nullptr) {
        for (uint32_t cell : cellsBackToFront(mesh, screen)) {
            addCell(*targets.cells, screen, screen.cells[cell]);
        }
    }

    // The lines' colours over filled cells, one a colour number.
    std::vector<int16_t> contrast;
    if (style.fill) {
        for (int c = 0; c < style.colorCount; ++c) {
            contrast.push_back(
                contrastingColor(static_cast<int16_t>(c), style.colors, style.colorCount));
        }
    }
    // Each piece as it is drawn: the segment, its colour and, for a stretch, the window of the
    // long axis that holds its pixels and the stretch's own ends.
    struct Drawn {
        Segment whole;
        Segment part;
        int low, high;  // the stretch's columns (a wide line) or rows, both included
        bool wide;
        bool isWhole;
    };
    std::vector<Drawn> drawn(pieces.size());
    parallelFor((pieces.size() + 4095) / 4096, threads, [&](size_t run) {
        std::vector<LinePixel> pixels;
        const size_t end = std::min(pieces.size(), (run + 1) * 4096);
        for (size_t i = run * 4096; i < end; ++i) {
            const VisiblePiece& piece = pieces[i];
            const ScreenSegment& s = screen.segments[piece.segment];
            const ScreenVertex& a = screen.vertices[s.from];
            const ScreenVertex& b = screen.vertices[s.to];
            int16_t color = std::min(a.color, b.color);
            if (style.fill)
                color = contrast[static_cast<size_t>(colorIndex(color, style.colorCount))];
            Drawn& d = drawn[i];
            d.whole = {color, a.px, a.py, b.px, b.py};
            d.part = d.whole;
            d.isWhole = piece.whole;
            d.wide = std::abs(b.px - a.px) >= std::abs(b.py - a.py);
            if (piece.whole) continue;
            linePixels(a.px, a.py, b.px, b.py, pixels);
            const LinePixel& p = pixels[piece.first];
            const LinePixel& q = pixels[piece.last];
            d.part = {color, static_cast<int16_t>(p.x), static_cast<int16_t>(p.y),
                      static_cast<int16_t>(q.x), static_cast<int16_t>(q.y)};
            d.low = d.wide ? std::min(p.x, q.x) : std::min(p.y, q.y);
            d.high = d.wide ? std::max(p.x, q.x) : std::max(p.y, q.y);
        }
    });

    if (targets.canvas != nullptr) {
        // Bands of rows on the threads, each drawing every piece in order: the same pixels as
        // one piece after another.
        Canvas& c = *targets.canvas;
        const int bands = std::max(1, std::min(c.height, 4 * threads));
        parallelFor(static_cast<size_t>(bands), threads, [&](size_t band) {
            const int rowBegin = static_cast<int>(band) * c.height / bands;
            const int rowEnd = static_cast<int>(band + 1) * c.height / bands;
            for (const Drawn& d : drawn) {
                const Segment& s = d.whole;
                if (std::max(s.y1, s.y2) < rowBegin || std::min(s.y1, s.y2) >= rowEnd) continue;
                const auto ink = static_cast<uint8_t>(static_cast<uint8_t>(s.color) & mask);
                if (d.isWhole) {
                    rasterizeLineInRows(c.view(), s.x1, s.y1, s.x2, s.y2, ink, rowBegin, rowEnd);
                } else if (d.wide) {
                    rasterizeLineInWindow(c.view(), s.x1, s.y1, s.x2, s.y2, ink, d.low, d.high + 1,
                                          rowBegin, rowEnd);
                } else {
                    rasterizeLineInWindow(c.view(), s.x1, s.y1, s.x2, s.y2, ink, 0, c.width,
                                          std::max(rowBegin, d.low), std::min(rowEnd, d.high + 1));
                }
            }
        });
    }

    std::vector<Segment> batch;
    const auto handOn = [&]() {
        if (targets.segments != nullptr && !batch.empty()) {
            targets.segments->draw(batch.data(), batch.size());
        }
        batch.clear();
    };
    for (const Drawn& d : drawn) {
        if (targets.svg == nullptr && targets.segments == nullptr) break;
        if (targets.svg != nullptr && d.isWhole) {
            targets.svg->addLine(d.whole.color, d.whole.x1, d.whole.y1, d.whole.x2, d.whole.y2);
        } else if (targets.svg != nullptr) {
            // The stretch as a part of the whole line, so that it covers the line's own pixels.
            double from[2], to[2];
            onLine(d.whole, d.part.x1, d.part.y1, from);
            onLine(d.whole, d.part.x2, d.part.y2, to);
            targets.svg->addLinePart(d.whole.color, from[0], from[1], to[0], to[1]);
        }
        batch.push_back(d.part);
        if (batch.size() == 4096) handOn();
    }
    handOn();
    return true;
}
