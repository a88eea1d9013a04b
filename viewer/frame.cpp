// Plotting a frame: only the projection and the lines, the heights were computed once.
#include "viewer/frame.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "opaque/opaque_picture.h"
#include "plot/canvas_sink.h"
#include "plot/thread_pool.h"
#include "raster/colormap.h"
#include "raster/svg.h"
#include "render/framed_opaque.h"
#include "render/sinks.h"
#include "render/zoom.h"

namespace {
// A side of 32768 pixels numbers its last pixel 32767, the most an int16_t holds, so limitsOf can
// narrow the side less one without loss.
constexpr int kLargestSide = INT16_MAX + 1;  // the limits are 16-bit pixel numbers

// Falls back in the same way as frameColors: every count other than kInfernoSize gets the four-bit
// mask and kPalette. The two tests must stay alike, or lines would be masked for a different table
// than the one in use.
uint8_t maskOf(int colors) {
    return colors == kInfernoSize ? uint8_t{0xFF} : uint8_t{0x0F};
}

// Limits are the last pixel numbers, not sizes: 800 by 600 gives 799 and 599. The casts rely on
// drawFrame and drawSvgFrame having clamped both sides to 1..kLargestSide.
PlotLimits limitsOf(int width, int height, int colors) {
    return {static_cast<int16_t>(width - 1), static_cast<int16_t>(height - 1), maskOf(colors)};
}

// The view's zoom, or the largest that the picture's size allows when it is larger.
Zoom zoomOf(const ViewState& view, int width, int height, int colors) {
    const PlotLimits limits = limitsOf(width, height, colors);
    Zoom zoom{limits, 0, 0};  // kept for a picture too small to zoom
    // A false result means the wanted zoom does not fit. The result of the second try is not
    // looked at, because the unshifted limits set above then serve.
    if (!zoomLimits(limits, view.zoom, zoom)) zoomLimits(limits, largestZoom(limits), zoom);
    return zoom;
}

// Sets no colours. drawOpaqueFrame adds them from frameColors, while the framed callers pass the
// style on as it is.
OpaqueStyle opaqueStyle(const ViewState& view) {
    OpaqueStyle style;
    style.fill = view.fill;
    style.mesh = view.mesh;
    return style;
}

// An opaque frame: the mesh fitted to the zoom's limits and cropped to the picture.
bool drawOpaqueFrame(const KeptMesh& mesh, const ViewState& view, int width, int height,
                     Canvas* canvas, SvgPicture* svg, const EngineOptions& options, int colors) {
    const Zoom zoom = zoomOf(view, width, height, colors);
    const FrameColors palette = frameColors(colors);
    OpaqueStyle style = opaqueStyle(view);
    style.colors = palette.palette;
    style.colorCount = palette.count;
    // One of canvas and svg is null, depending on the caller. The SVG picture is passed twice
    // because it also takes the cells as polygons; the null between them is the sink for line
    // pieces, which a frame does not need.
    return drawOpaque(mesh, toTransform(view), zoom.limits,
                      PictureFrame{width, height, zoom.shiftX, zoom.shiftY}, style,
                      OpaqueTargets{canvas, svg, nullptr, svg}, options.threads);
}
}  // namespace

FrameColors frameColors(int count) {
    if (count == kInfernoSize) return {kInferno, kInfernoSize};
    return {kPalette, kPaletteSize};
}

// Tells whether the frame still matters once the view's axes are off, because it has a title or a
// box not proportioned by the data. layOutFor and frameArguments both ask it, so the picture and
// the flags describe the same state.
bool keepsFrame(const RenderOptions& options) {
    return !options.frame.title.empty() || !options.frame.aspectData;
}

std::vector<std::string> frameArguments(const RenderOptions& options, bool defaultAxes,
                                        const ViewState& view) {
    // Switching the axes off in the view hides axes and key only where keepsFrame holds; otherwise
    // the options' own settings stand.
    const bool shown = view.axes || !keepsFrame(options);
    const bool axes = options.frame.axes && shown;
    const bool key = options.frame.key && shown;
    std::vector<std::string> flags;
    // Only departures from the defaults become flags. With defaultAxes true and both axes and key
    // hidden, the result is just --no-axes, since the key then follows.
    if (axes != defaultAxes) flags.push_back(axes ? "--axes" : "--no-axes");
    // Without a word the key follows the axes.
    if (key != axes) flags.push_back(key ? "--key" : "--no-key");
    return flags;
}

FramedPlot layOutFor(const PlotFrame& frame, const ViewState& view, int width, int height) {
    // Works on copies, so the measured plot in the frame stays untouched and can be laid out again
    // for the next view or size.
    FramedPlot plot = frame.plot;
    RenderOptions options = frame.options;
    if (!view.axes && keepsFrame(options)) options.frame.axes = options.frame.key = false;
    options.scene.elevation = view.elevation;
    options.scene.roll = view.roll;
    options.scene.azimuth = view.azimuth;
    options.scene.distance = view.distance;
    options.zoom = view.zoom;
    options.width = width;
    options.height = height;
    layOutFramedPlot(options, frame.measure, plot);
    return plot;
}

namespace {
// A see-through frame's jobs are short: each thread woken for them costs more than its share of
// a small mesh saves (scene c's 103,041 points drew slower on all 15 threads than on one, and
// fastest on about four). An opaque frame does far more work a point and keeps every thread.
constexpr size_t kPointsPerFrameThread = size_t{1} << 15;

EngineOptions seeThroughOptions(const KeptMesh& mesh, const EngineOptions& options) {
    EngineOptions capped = options;
    // The division rounds down: 103,041 points give 3 threads at most, and a mesh under 32,768
    // points gives 0, which is raised to 1.
    const size_t worth = std::max<size_t>(1, meshPoints(mesh) / kPointsPerFrameThread);
    capped.threads = static_cast<int>(
        std::min<size_t>(static_cast<size_t>(threadCount(options.threads)), worth));
    return capped;
}
}  // namespace

bool drawFrame(const KeptMesh& mesh, const ViewState& view, int width, int height, Canvas& canvas,
               const EngineOptions& givenOptions, int colors, const PlotFrame* frame) {
    const bool opaque = view.hidden || view.fill;
    const EngineOptions options = opaque ? givenOptions : seeThroughOptions(mesh, givenOptions);
    // Must come before the canvas is made and before limitsOf narrows the sides to 16 bits.
    width = std::clamp(width, 1, kLargestSide);
    height = std::clamp(height, 1, kLargestSide);
    // A canvas of the right size is cleared and reused, which spares an allocation on each frame.
    if (canvas.width != width || canvas.height != height) {
        canvas = Canvas(width, height);
    } else {
        std::fill(canvas.pixels.begin(), canvas.pixels.end(), uint8_t{0});
    }
    if (frame != nullptr) {
        const FramedPlot plot = layOutFor(*frame, view, width, height);
        if (view.hidden || view.fill) {
            drawFramedOpaque(plot, mesh, opaqueStyle(view),
                             OpaqueTargets{&canvas, nullptr, nullptr}, options.threads);
        } else {
            // The framed plot brings its own colour table, so the full mask is used and the colors
            // argument plays no part on this path.
            CanvasSink framed(canvas, 0xFF, options);
            drawFramedMesh(plot, mesh, framed, options);
        }
        // Texts go in after the surface, so they lie on top of its lines.
        frame->drawTexts(plot.layout, plot.colors.frame.foreground, canvas.view());
        return plot.layout.valid;
    }
    if (view.hidden || view.fill) {
        return drawOpaqueFrame(mesh, view, width, height, &canvas, nullptr, options, colors);
    }
    CanvasSink sink(canvas, maskOf(colors), options);
    const Zoom zoom = zoomOf(view, width, height, colors);
    ZoomedSink zoomed(sink, zoom);
    return plotKept(mesh, toTransform(view), zoom.limits, zoomed, options);
}

KeptMesh coarseMesh(const KeptMesh& mesh, size_t stride) {
    // Past this point there is at least one column and one drawn row, which columns.back() and the
    // size less one below depend on.
    if (stride <= 1 || mesh.xs.empty() || mesh.drawnRows.empty()) return mesh;
    // Columns: every stride-th, the last measured one and the last one.
    std::vector<size_t> columns;
    for (size_t j = 0; j < mesh.xs.size(); j += stride) columns.push_back(j);
    for (const size_t j : {mesh.measuredColumns, mesh.xs.size()}) {
        if (j > 0 && columns.back() < j - 1) columns.push_back(j - 1);
    }
    std::sort(columns.begin(), columns.end());
    columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
    // An empty list stays empty, so a row without its own xs or ys remains without them. Any other
    // list must be as long as mesh.xs.
    auto pick = [&](const std::vector<double>& values) {
        std::vector<double> picked;
        if (values.empty()) return picked;
        picked.reserve(columns.size());
        for (const size_t j : columns) picked.push_back(values[j]);
        return picked;
    };

    KeptMesh coarse;
    coarse.leadingColumn = mesh.leadingColumn;
    coarse.xs = pick(mesh.xs);
    // Counts the picked columns that lie below the old measured count: columns 0, 4, 8, 9 with 9
    // measured give 3. The search needs them in ascending order.
    coarse.measuredColumns = static_cast<size_t>(
        std::lower_bound(columns.begin(), columns.end(), mesh.measuredColumns) - columns.begin());
    // Vertex rows are copied once each, in the order the kept rows first reach them.
    std::vector<ptrdiff_t> copied(mesh.vertexRows.size(), -1);
    // Maps an old vertex row to its new index, copying it on first use, so drawn rows that shared
    // a vertex row still share one.
    auto rowOf = [&](size_t index) {
        if (copied[index] < 0) {
            const VertexRow& row = mesh.vertexRows[index];
            coarse.vertexRows.push_back(
                {row.y, pick(row.heights), row.measured, pick(row.xs), pick(row.ys)});
            copied[index] = static_cast<ptrdiff_t>(coarse.vertexRows.size() - 1);
        }
        return static_cast<size_t>(copied[index]);
    };
    const size_t last = mesh.drawnRows.size() - 1;
    // The step is cut short at the last row, so that row is kept whatever the stride: 10 rows at
    // stride 4 give 0, 4, 8, 9.
    for (size_t k = 0; k <= last; k = k == last ? k + 1 : std::min(k + stride, last)) {
        const DrawnRow& drawn = mesh.drawnRows[k];
        ptrdiff_t above = -1;
        // A kept row joins the kept row before it, not its old neighbour, which may have been
        // dropped. Only the first one takes over its original row above, if it had one.
        if (!coarse.drawnRows.empty()) {
            above = static_cast<ptrdiff_t>(coarse.drawnRows.back().own);
        } else if (drawn.above >= 0) {
            above = static_cast<ptrdiff_t>(rowOf(static_cast<size_t>(drawn.above)));
        }
        coarse.drawnRows.push_back({rowOf(drawn.own), above});
    }
    return coarse;
}

size_t meshPoints(const KeptMesh& mesh) {
    return mesh.xs.size() * mesh.drawnRows.size();
}

// Estimates the full grid's time from the measured cost per point and thins it until the estimate
// fits the budget. Time falls with the square of the stride: 100 ms against a budget of 16 gives
// 25 at stride 2 and about 11 at 3, so 3 is taken. Before any measurement the cost is zero and the
// full mesh is returned.
const KeptMesh& FrameGrids::moving() {
    size_t stride = 1;
    const double fullMs = msPerPoint_ * static_cast<double>(meshPoints(mesh_));
    while (fullMs / static_cast<double>(stride * stride) > pacing_.frameBudgetMs &&
           stride * 2 <= mesh_.xs.size()) {
        // The strides run 1, 2, 3, 4, 6, 9, 13: single steps at first, since 2 * 3 / 2 would
        // already skip one, then growth by half.
        stride = stride < 4 ? stride + 1 : stride * 3 / 2;
    }
    if (stride == 1) return mesh_;
    // Each stride's mesh is built once and kept, so only the first frame at a new stride pays for
    // the thinning.
    auto found = coarse_.find(stride);
    if (found == coarse_.end()) found = coarse_.emplace(stride, coarseMesh(mesh_, stride)).first;
    return found->second;
}

bool FrameGrids::draw(const KeptMesh& grid, const ViewState& view, int width, int height,
                      Canvas& canvas, const EngineOptions& options, int colors,
                      const PlotFrame* frame) {
    const auto start = std::chrono::steady_clock::now();
    const bool drawn = drawFrame(grid, view, width, height, canvas, options, colors, frame);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    // Half the last frame and half those before, so that one slow frame moves the choice only
    // part of the way.
    const double cost = took.count() / static_cast<double>(std::max<size_t>(1, meshPoints(grid)));
    // Zero stands for no measurement yet, so the first cost is taken whole. After that, 4 followed
    // by 2 gives 3.
    msPerPoint_ = msPerPoint_ == 0.0 ? cost : (msPerPoint_ + cost) / 2;
    return drawn;
}

// Takes the same choices as drawFrame, framed or bare and opaque or see-through, but draws into an
// SVG picture and returns its text. Whether the surface was drawn is not reported.
std::string drawSvgFrame(const KeptMesh& mesh, const ViewState& view, int width, int height,
                         const EngineOptions& options, int colors, const PlotFrame* frame) {
    width = std::clamp(width, 1, kLargestSide);
    height = std::clamp(height, 1, kLargestSide);
    if (frame != nullptr) {
        const FramedPlot plot = layOutFor(*frame, view, width, height);
        // SVG colour numbers are taken by their low bits: the table padded to a power of two.
        std::vector<PaletteColor> table = plot.colors.table;
        while ((table.size() & (table.size() - 1)) != 0) table.push_back({0, 0, 0});
        SvgPicture picture(width, height, table.data(), static_cast<int>(table.size()));
        if (view.hidden || view.fill) {
            drawFramedOpaque(plot, mesh, opaqueStyle(view),
                             OpaqueTargets{nullptr, &picture, nullptr, &picture}, options.threads);
        } else {
            SvgSink sink(picture);
            drawFramedMesh(plot, mesh, sink, options);
        }
        frame->addTexts(plot.layout, plot.colors.frame.foreground, picture);
        return picture.finish();
    }
    const FrameColors palette = frameColors(colors);
    SvgPicture picture(width, height, palette.palette, palette.count);
    if (view.hidden || view.fill) {
        drawOpaqueFrame(mesh, view, width, height, nullptr, &picture, options, colors);
        return picture.finish();
    }
    SvgSink sink(picture);
    const Zoom zoom = zoomOf(view, width, height, colors);
    // plotKept works in the zoom's enlarged limits, and this sink brings its segments back to the
    // picture's own pixels before they reach the SVG.
    ZoomedSink zoomed(sink, zoom);
    plotKept(mesh, toTransform(view), zoom.limits, zoomed, options);
    return picture.finish();
}
