// The box is convex and holds the surface: along any line of sight its far edges lie behind every
// point of the surface and its near edges before them, so only the far edges need the depth
// buffer, and only its coverage.
#include "render/framed_opaque.h"

#include <optional>
#include <vector>

#include "plot/canvas_sink.h"
#include "render/sinks.h"

bool drawFramedOpaque(const FramedPlot& plot, const KeptMesh& mesh, OpaqueStyle style,
                      const OpaqueTargets& targets, int threads) {
    const FrameLayout& layout = plot.layout;
    if (!layout.valid) return false;
    const BoundingBox& screen = layout.screen;
    const PlotLimits limits{screen.screenMaxX, screen.screenMaxY, 0xFF};
    PictureFrame frame{screen.screenMaxX + 1, screen.screenMaxY + 1, 0, 0};
    frame.fit = &screen;
    frame.firstColor = plot.colors.frame.firstSurface;
    style.colors = plot.colors.table.data();
    style.colorCount = static_cast<int>(plot.colors.table.size());
    style.behind = &layout.behind;

    const EngineOptions engine{threads};
    std::vector<SegmentSink*> sinks;
    std::optional<CanvasSink> canvas;
    if (targets.canvas != nullptr) sinks.push_back(&canvas.emplace(*targets.canvas, 0xFF, engine));
    std::optional<SvgSink> svg;
    if (targets.svg != nullptr) sinks.push_back(&svg.emplace(*targets.svg));
    if (targets.segments != nullptr) sinks.push_back(targets.segments);
    FanOutSink lines(sinks);
    // A mesh with nothing to map hides nothing behind it.
    if (!drawOpaque(mesh, plot.view, limits, frame, style, targets, threads) &&
        !layout.behind.empty()) {
        lines.draw(layout.behind.data(), layout.behind.size());
    }
    if (!layout.front.empty()) lines.draw(layout.front.data(), layout.front.size());
    return true;
}
