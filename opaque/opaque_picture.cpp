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
#include "opaque/raw_vector.h"
#include "opaque/scratch.h"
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

// The colour a segment is drawn in.
int16_t segmentColor(const ScreenMesh& screen, const ScreenSegment& s,
                     const std::vector<int16_t>& contrast, int colorCount) {
    const int16_t color = std::min(screen.vertices[s.from].color, screen.vertices[s.to].color);
    if (contrast.empty()) return color;
    return contrast[static_cast<size_t>(colorIndex(color, colorCount))];
}

// Each segment's ink, worked out once, not at each of its pixels: segments numbered `begin` to
// before `end`.
void segmentInks(const ScreenMesh& screen, const std::vector<int16_t>& contrast, int colorCount,
                 uint8_t mask, size_t begin, size_t end, RawVector<uint8_t>& inks) {
    forEachSegment(screen, begin, end, [&](size_t i, const ScreenSegment& s) {
        inks[i] = static_cast<uint8_t>(
            static_cast<uint8_t>(segmentColor(screen, s, contrast, colorCount)) & mask);
    });
}

// With filling, every pixel in sight of a cell takes the nearest cell's colour, before the
// segments in sight are painted over it.
void fillRows(const ScreenMesh& screen, const DepthBuffer& depth, uint8_t mask, int rowBegin,
              int rowEnd, Canvas& canvas) {
    const auto width = static_cast<size_t>(canvas.width);
    const size_t end = static_cast<size_t>(rowEnd) * width;
    for (size_t at = static_cast<size_t>(rowBegin) * width; at < end; ++at) {
        const uint32_t half = depth.half[at];
        if (half == kNoHalf) continue;
        canvas.pixels[at] =
            static_cast<uint8_t>(static_cast<uint8_t>(screen.cells[half / 2].color) & mask);
    }
}

// A cell as one polygon where its picture is a quadrilateral wound one way, otherwise as its
// two halves, each wound the way the path's non-zero rule adds up.
void addCell(PolygonSink& cells, const ScreenMesh& screen, uint32_t index) {
    const ScreenCell& cell = screen.cells[index];
    const CellCorners corners = cornersOf(screen, index);
    double quad[8];
    for (int i = 0; i < 4; ++i) {
        quad[2 * i] = screen.vertices[corners.corner[i]].x;
        quad[2 * i + 1] = screen.vertices[corners.corner[i]].y;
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
// The darkest and the lightest of the colours, and the brightness between them.
struct Extremes {
    int darkest, lightest, middle;
};

Extremes extremesOf(const PaletteColor* colors, int count) {
    int darkest = 0, lightest = 0;
    for (int i = 1; i < count; ++i) {
        if (brightness(colors[i]) < brightness(colors[darkest])) darkest = i;
        if (brightness(colors[i]) > brightness(colors[lightest])) lightest = i;
    }
    return {darkest, lightest, (brightness(colors[darkest]) + brightness(colors[lightest])) / 2};
}

int16_t contrastIn(const Extremes& e, int16_t color, const PaletteColor* colors, int count) {
    const bool light = brightness(colors[colorIndex(color, count)]) > e.middle;
    return static_cast<int16_t>(light ? e.darkest : e.lightest);
}
}  // namespace

int16_t contrastingColor(int16_t color, const PaletteColor* colors, int count) {
    return contrastIn(extremesOf(colors, count), color, colors, count);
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
    ScratchLease lease;
    ScreenMesh& screen = lease.get().screen;
    Canvas* const canvas = targets.canvas;
    // A band of the canvas is painted as soon as its rows of the depth buffer are final, by the
    // thread that drew them, where nothing goes onto the canvas before the surface and the
    // canvas is the buffer's size; the segments are then listed and inked beside the cells'
    // listing.
    const bool banded = canvas != nullptr && style.behind == nullptr &&
                        canvas->width == frame.width && canvas->height == frame.height;
    if (!mapMesh(mesh, view, limits, frame, screen, threads)) return false;
    OpaqueScratch& scratch = lease.get();
    DepthBuffer& depth = scratch.depth;
    const bool lines = !style.fill || style.mesh;
    const bool vectors = targets.svg != nullptr || targets.segments != nullptr;

    // The lines' colours over filled cells, one a colour number.
    std::vector<int16_t> contrast;
    if (style.fill) {
        const Extremes extremes = extremesOf(style.colors, style.colorCount);
        for (int c = 0; c < style.colorCount; ++c) {
            contrast.push_back(
                contrastIn(extremes, static_cast<int16_t>(c), style.colors, style.colorCount));
        }
    }
    const auto mask = static_cast<uint8_t>(limits.maxColor);
    RawVector<uint8_t> inks;
    if (canvas != nullptr && lines) inks.resize(segmentCount(screen));
    SightBands& bands = scratch.bands;
    const auto drawBand = [&](size_t b) {
        if (style.fill) fillRows(screen, depth, mask, bands.start[b], bands.start[b + 1], *canvas);
        paintBand(screen, depth, bands, b, inks.data(), canvas->pixels.data(), canvas->width);
    };
    // The inks of the segments in part `task` of `tasks`.
    const auto inkPart = [&](size_t task, size_t tasks) {
        const size_t n = inks.size();
        segmentInks(screen, contrast, style.colorCount, mask, task * n / tasks,
                    (task + 1) * n / tasks, inks);
    };
    if (banded) {
        size_t tasks = 0;
        const AfterBands after{
            [&](const std::vector<int>& start) {
                return tasks = planSegments(screen, lines, start, bands, threads);
            },
            [&](size_t task) {
                countSegments(screen, bands, task);
                inkPart(task, tasks);
            },
            [&]() { sumSegments(bands); }, [&](size_t task) { placeSegments(screen, bands, task); },
            [&](size_t b, int, int) { drawBand(b); }};
        fillDepth(screen, depth, threads, &after);
    } else {
        fillDepth(screen, depth, threads);
        if (style.behind != nullptr) drawUncovered(*style.behind, depth, mask, targets);
        if (canvas != nullptr) {
            constexpr size_t kInkRun = size_t{1} << 16;
            const size_t runs = (inks.size() + kInkRun - 1) / kInkRun;
            parallelFor(runs, threads, [&](size_t run) { inkPart(run, runs); });
            listSegments(screen, lines, equalBands(canvas->height, threads), bands, threads);
            parallelFor(bands.start.size() - 1, threads, drawBand);
        }
    }
    PieceRuns& runs = scratch.runs;
    if (lines && vectors) findVisible(screen, depth, runs, threads);
    if (style.fill && targets.cells != nullptr) {
        for (uint32_t cell : cellsBackToFront(mesh, screen)) {
            addCell(*targets.cells, screen, cell);
        }
    }

    if (!lines || !vectors) return true;
    // Each run's pieces as they are handed on, in their colours, made on the threads.
    std::vector<std::vector<Segment>> parts(runs.size());
    parallelFor(runs.size(), threads, [&](size_t r) {
        parts[r].reserve(runs[r].size());
        size_t row = runs[r].empty() ? 0 : rowOfSegment(screen, runs[r].front().segment);
        ScreenSegment s{};
        for (const VisiblePiece& piece : runs[r]) {
            while (screen.segmentRows[row + 1].first <= piece.segment) ++row;
            segmentOf(screen, row, piece.segment, s);
            const int16_t color = segmentColor(screen, s, contrast, style.colorCount);
            parts[r].push_back({color, piece.x1, piece.y1, piece.x2, piece.y2});
        }
    });

    std::vector<Segment> batch;
    const auto handOn = [&]() {
        if (targets.segments != nullptr && !batch.empty()) {
            targets.segments->draw(batch.data(), batch.size());
        }
        batch.clear();
    };
    // The pieces come in increasing segment numbers, so their rows are found going forward.
    size_t row = 0;
    ScreenSegment s{};
    for (size_t r = 0; r < runs.size(); ++r) {
        for (size_t i = 0; i < runs[r].size(); ++i) {
            const VisiblePiece& piece = runs[r][i];
            const Segment& part = parts[r][i];
            if (targets.svg != nullptr) {
                while (screen.segmentRows[row + 1].first <= piece.segment) ++row;
                segmentOf(screen, row, piece.segment, s);
                const ScreenVertex& a = screen.vertices[s.from];
                const ScreenVertex& b = screen.vertices[s.to];
                const Segment whole{part.color, a.px, a.py, b.px, b.py};
                if (piece.whole) {
                    targets.svg->addLine(whole.color, whole.x1, whole.y1, whole.x2, whole.y2);
                } else {
                    // The stretch as a part of the whole line, so that it covers the line's own
                    // pixels.
                    double from[2], to[2];
                    onLine(whole, part.x1, part.y1, from);
                    onLine(whole, part.x2, part.y2, to);
                    targets.svg->addLinePart(whole.color, from[0], from[1], to[0], to[1]);
                }
            }
            batch.push_back(part);
            if (batch.size() == 4096) handOn();
        }
    }
    handOn();
    return true;
}
