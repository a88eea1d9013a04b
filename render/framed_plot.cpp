// The readable plot's steps: the data's box, the fitted view, the layout, then the drawing.
#include "render/framed_plot.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "plot/canvas_sink.h"
#include "plot/grid_walk.h"
#include "plot/large_buffer.h"
#include "plot/thread_pool.h"
#include "render/sinks.h"
#include "ticks/ticks.h"

namespace {
// Sampled grids up to this many vertices are kept, so that the heights are evaluated once for
// the box and the drawing.
constexpr long long kKeptVertices = 1LL << 22;

struct Range {
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    void widen(double v) {
        if (!std::isfinite(v)) return;
        low = std::min(low, v);
        high = std::max(high, v);
    }
    void widen(const Range& r) {
        widen(r.low);
        widen(r.high);
    }
    bool empty() const { return !(low <= high); }
};

void rangeOfMesh(const KeptMesh& mesh, Range& x, Range& y, Range& z) {
    for (double v : mesh.xs) x.widen(v);
    for (const VertexRow& row : mesh.vertexRows) {
        y.widen(row.y);
        for (double h : row.heights) z.widen(h);
    }
}

// The first and last of `count` coordinates between first and last, as the engine places them.
void widenPlaced(Range& r, double first, double last, int count) {
    if (count < 2) {
        r.widen(first);
        return;
    }
    const int n = count - 1;
    r.widen(first * n / n);
    r.widen(last * n / n);
}

// The range of millions of values, a stretch on each thread; the stretches' ranges are taken in
// order, so that of equal bounds (0 and -0) the first one stays, as in one pass.
void widenAll(Range& r, const std::vector<double>& values, int threads) {
    constexpr size_t kStretch = size_t{1} << 16;
    std::vector<Range> parts((values.size() + kStretch - 1) / kStretch);
    parallelFor(parts.size(), threadCount(threads), 4, [&](size_t part) {
        const size_t end = std::min(values.size(), (part + 1) * kStretch);
        // Locals, held in registers; the same choices as Range::widen, without its branches.
        double low = std::numeric_limits<double>::infinity();
        double high = -low;
        for (size_t i = part * kStretch; i < end; ++i) {
            const double v = values[i];
            const bool finite = std::fabs(v) <= std::numeric_limits<double>::max();
            low = finite && v < low ? v : low;
            high = finite && high < v ? v : high;
        }
        parts[part].widen(low);
        parts[part].widen(high);
    });
    for (const Range& part : parts) r.widen(part);
}

void rangeOfMatrix(const HeightMatrix& m, int threads, Range& x, Range& y, Range& z) {
    if (m.vertexX.empty()) {
        widenPlaced(x, m.xFirst, m.xLast, m.columns);
    } else {
        widenAll(x, m.vertexX, threads);
    }
    if (m.vertexY.empty()) {
        widenPlaced(y, m.yFirst, m.yLast, m.rows);
    } else {
        widenAll(y, m.vertexY, threads);
    }
    widenAll(z, m.heights, threads);
}

// A grid too large to keep: its columns and rows as the drawing reaches them, and its heights
// evaluated once more, a row at a time on every thread.
void rangeOfWalk(const SampledSurface& s, int threads, Range& x, Range& y, Range& z) {
    std::vector<double> xs;
    for (double v = s.xRange.first; v < s.xRange.last; v = v + s.xRange.step) xs.push_back(v);
    if (xs.empty()) return;
    xs.push_back(xs.back() + s.xRange.step);
    for (double v : xs) x.widen(v);
    std::vector<double> ys;
    for (double v = s.yRange.last; s.yRange.first < v; v = v - s.yRange.step) {
        ys.push_back(v + s.yRange.step);
        ys.push_back(v);
    }
    for (double v : ys) y.widen(v);
    std::vector<Range> rows(ys.size());
    parallelFor(ys.size(), threadCount(threads), [&](size_t i) {
        std::vector<double> heights(xs.size());
        s.surface->evaluateRow(xs.data(), xs.size(), ys[i], heights.data());
        for (double h : heights) rows[i].widen(h);
    });
    for (const Range& r : rows) z.widen(r);
}
// The box from the extents, each widened when flat; the colours' range is the heights' own.
void setBox(Range x, Range y, Range z, RenderOptions& options, FramedPlot& plot) {
    if (x.empty()) x = {0.0, 0.0};
    if (y.empty()) y = {0.0, 0.0};
    if (z.empty()) z = {0.0, 0.0};
    plot.low = z.low;
    plot.high = z.high;
    widenFlatRange(x.low, x.high);
    widenFlatRange(y.low, y.high);
    widenFlatRange(z.low, z.high);
    plot.box = DataBox{x.low, x.high, y.low, y.high, z.low, z.high};
    chooseFramedView(options);
    plot.colors = choosePlotColors(options);
}
}  // namespace

void measureFramedPlot(const PlotSource& source, const RowSurface* rows, RenderOptions& options,
                       FramedPlot& plot) {
    const SceneDefinition& scene = options.scene;
    const SampledSurface sampled{rows, scene.xRange, scene.yRange};
    Range x, y, z;
    if (source.isMatrix) {
        rangeOfMatrix(source.matrix, options.threads, x, y, z);
    } else {
        const long long columns = countWalk(scene.xRange, false, kKeptVertices);
        const long long rowCount = countWalk(scene.yRange, true, kKeptVertices);
        if (columns > 0 && rowCount > 0 && columns * rowCount <= kKeptVertices / 2) {
            plot.mesh = keepSampled(sampled, EngineOptions{options.threads});
            rangeOfMesh(*plot.mesh, x, y, z);
        } else {
            rangeOfWalk(sampled, options.threads, x, y, z);
        }
    }
    setBox(x, y, z, options, plot);
}

void measureFramedMesh(const KeptMesh& mesh, RenderOptions& options, FramedPlot& plot) {
    Range x, y, z;
    rangeOfMesh(mesh, x, y, z);
    setBox(x, y, z, options, plot);
}

void chooseFramedView(RenderOptions& options) {
    if (options.viewGiven || options.frame.aspectData) return;
    // As the peers' default: from 30 degrees above, x along the front edge growing to the right,
    // y going back along the right edge, the vertical edges upright (a roll of a half turn turns
    // the picture so that heights stand up), and a gentle perspective.
    options.scene.elevation = 30.0;
    options.scene.roll = 180.0;
    options.scene.azimuth = 150.0;
    options.scene.distance = 12.0 * fittedMagnitude(options.frame.aspect);
}

bool layOutFramedPlot(const RenderOptions& options, const MeasureText& measure, FramedPlot& plot) {
    const FrameOptions& frame = options.frame;
    const SceneDefinition& scene = options.scene;
    const ViewTransform view = makeView(scene.elevation, scene.roll, scene.azimuth, scene.distance);
    plot.view = frame.aspectData ? view : fitView(view, plot.box, frame.aspect);
    FrameRequest request;
    request.width = options.width;
    request.height = options.height;
    request.view = plot.view;
    request.box = plot.box;
    request.low = plot.low;
    request.high = plot.high;
    request.axes = frame.axes;
    request.key = frame.key;
    request.title = frame.title;
    request.xLabel = frame.xLabel;
    request.yLabel = frame.yLabel;
    request.zLabel = frame.zLabel;
    request.zoom = options.zoom;
    request.colors = plot.colors.frame;
    plot.layout = layoutFrame(request, measure);
    return plot.layout.valid;
}

namespace {
// The engine's colour numbers 0 .. count - 1 moved to the surface's run of the table. A batch
// holds up to millions of segments and the sinks wait for it: it is copied on every thread, into
// room that each thread maps as it first writes there.
class ShiftedColors final : public SegmentSink {
public:
    ShiftedColors(SegmentSink& next, int shift, int threads)
        : next_(next), shift_(shift), threads_(threadCount(threads)) {}
    void draw(const Segment* segments, size_t count) override {
        // The batches differ a little in size: room for twice as many is only addresses, and a
        // batch a little larger than the last does not make the room and map it again.
        if (count > buffer_.size()) buffer_ = LargeBuffer<Segment>(2 * count);
        Segment* const out = buffer_.data();
        const auto shift = static_cast<int16_t>(shift_);
        const size_t stretches = (count + kStretch - 1) / kStretch;
        parallelFor(stretches, threads_, kStretchesPerThread, [&](size_t stretch) {
            const size_t end = std::min(count, (stretch + 1) * kStretch);
            for (size_t i = stretch * kStretch; i < end; ++i) {
                out[i] = segments[i];
                out[i].color = static_cast<int16_t>(out[i].color + shift);
            }
        });
        next_.draw(out, count);
    }

private:
    static constexpr size_t kStretch = size_t{1} << 15;
    // Waking a thread is worth about this much copying.
    static constexpr size_t kStretchesPerThread = 2;
    SegmentSink& next_;
    int shift_;
    int threads_;
    LargeBuffer<Segment> buffer_;
};

// Every pixel's colour number moved by `by`, modulo 256.
void movePixels(Canvas& canvas, int by) {
    const auto step = static_cast<uint8_t>(by & 0xFF);
    for (uint8_t& pixel : canvas.pixels) pixel = static_cast<uint8_t>(pixel + step);
}

// The frame's lines behind the surface, the surface as `drawSurface` draws it into the sink it is
// given, then the lines in front. `sink` takes the table's colour numbers (the surface's moved to
// its run of the table), or the surface's own when it reads no colours (a counter). A canvas is
// drawn in numbers less the surface's first, modulo 256, and moved back after: the engine's
// millions of segments drawn as they come, not copied to move their colours. Its 256 colours
// are taken modulo 256 either way, so every pixel ends as the table's numbers would leave it.
template <typename DrawSurface>
void drawInFrame(const FramedPlot& plot, SegmentSink& sink, bool sinkReadsColors, Canvas* canvas,
                 int threads, const DrawSurface& drawSurface) {
    const FrameLayout& layout = plot.layout;
    const int shift = plot.colors.frame.firstSurface;
    std::optional<CanvasSink> drawn;
    if (canvas != nullptr) {
        movePixels(*canvas, -shift);
        drawn.emplace(*canvas, uint8_t{0xFF}, EngineOptions{threads});
    }
    const auto frameLines = [&](const std::vector<Segment>& lines) {
        if (lines.empty()) return;
        sink.draw(lines.data(), lines.size());
        if (!drawn) return;
        std::vector<Segment> moved(lines);
        for (Segment& s : moved) s.color = static_cast<int16_t>(s.color - shift);
        drawn->draw(moved.data(), moved.size());
    };
    frameLines(layout.behind);
    ShiftedColors shifted(sink, shift, threads);
    SegmentSink& table = sinkReadsColors ? static_cast<SegmentSink&>(shifted) : sink;
    if (drawn) {
        FanOutSink both({&table, &*drawn});
        drawSurface(both);
    } else {
        drawSurface(table);
    }
    frameLines(layout.front);
    if (canvas != nullptr) movePixels(*canvas, shift);
}
}  // namespace

void drawFramedPlot(const FramedPlot& plot, const PlotSource& source, const RowSurface* rows,
                    const RenderOptions& options, SegmentSink& sink, Canvas* canvas,
                    bool sinkReadsColors) {
    const BoundingBox& screen = plot.layout.screen;
    const EngineOptions engine{options.threads};
    drawInFrame(plot, sink, sinkReadsColors, canvas, options.threads, [&](SegmentSink& surface) {
        if (source.isMatrix) {
            drawMatrix(source.matrix, plot.view, screen, surface, engine);
        } else if (plot.mesh) {
            drawKept(*plot.mesh, plot.view, screen, surface, engine);
        } else {
            const SampledSurface sampled{rows, options.scene.xRange, options.scene.yRange};
            drawSampled(sampled, plot.view, screen, surface, engine);
        }
    });
}

void drawFramedMesh(const FramedPlot& plot, const KeptMesh& mesh, SegmentSink& sink,
                    const EngineOptions& options) {
    if (!plot.layout.valid) return;
    drawInFrame(plot, sink, true, nullptr, options.threads, [&](SegmentSink& surface) {
        drawKept(mesh, plot.view, plot.layout.screen, surface, options);
    });
}
