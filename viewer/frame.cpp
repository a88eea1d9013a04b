// Plotting a frame: only the projection and the lines, the heights were computed once.
#include "viewer/frame.h"

#include <algorithm>
#include <cstdint>

#include "plot/canvas_sink.h"
#include "raster/colormap.h"
#include "raster/svg.h"
#include "render/sinks.h"
#include "render/zoom.h"

namespace {
constexpr int kLargestSide = INT16_MAX + 1;  // the limits are 16-bit pixel numbers

uint8_t maskOf(int colors) {
    return colors == kInfernoSize ? uint8_t{0xFF} : uint8_t{0x0F};
}

PlotLimits limitsOf(int width, int height, int colors) {
    return {static_cast<int16_t>(width - 1), static_cast<int16_t>(height - 1), maskOf(colors)};
}

// The view's zoom, or the largest that the picture's size allows when it is larger.
Zoom zoomOf(const ViewState& view, int width, int height, int colors) {
    const PlotLimits limits = limitsOf(width, height, colors);
    Zoom zoom{limits, 0, 0};  // kept for a picture too small to zoom
    if (!zoomLimits(limits, view.zoom, zoom)) zoomLimits(limits, largestZoom(limits), zoom);
    return zoom;
}
}  // namespace

FrameColors frameColors(int count) {
    if (count == kInfernoSize) return {kInferno, kInfernoSize};
    return {kPalette, kPaletteSize};
}

bool drawFrame(const KeptMesh& mesh, const ViewState& view, int width, int height, Canvas& canvas,
               const EngineOptions& options, int colors) {
    width = std::clamp(width, 1, kLargestSide);
    height = std::clamp(height, 1, kLargestSide);
    if (canvas.width != width || canvas.height != height) {
        canvas = Canvas(width, height);
    } else {
        std::fill(canvas.pixels.begin(), canvas.pixels.end(), uint8_t{0});
    }
    CanvasSink sink(canvas, maskOf(colors), options);
    const Zoom zoom = zoomOf(view, width, height, colors);
    ZoomedSink zoomed(sink, zoom);
    return plotKept(mesh, toTransform(view), zoom.limits, zoomed, options);
}

std::string drawSvgFrame(const KeptMesh& mesh, const ViewState& view, int width, int height,
                         const EngineOptions& options, int colors) {
    width = std::clamp(width, 1, kLargestSide);
    height = std::clamp(height, 1, kLargestSide);
    const FrameColors palette = frameColors(colors);
    SvgPicture picture(width, height, palette.palette, palette.count);
    SvgSink sink(picture);
    const Zoom zoom = zoomOf(view, width, height, colors);
    ZoomedSink zoomed(sink, zoom);
    plotKept(mesh, toTransform(view), zoom.limits, zoomed, options);
    return picture.finish();
}
