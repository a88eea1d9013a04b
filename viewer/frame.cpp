// Plotting a frame: only the projection and the lines, the heights were computed once.
#include "viewer/frame.h"

#include <algorithm>
#include <cstdint>

#include "plot/canvas_sink.h"
#include "raster/colormap.h"
#include "raster/svg.h"
#include "render/sinks.h"

namespace {
constexpr int kLargestSide = INT16_MAX + 1;  // the limits are 16-bit pixel numbers

uint8_t maskOf(int colors) {
    return colors == kInfernoSize ? uint8_t{0xFF} : uint8_t{0x0F};
}

PlotLimits limitsOf(int width, int height, int colors) {
    return {static_cast<int16_t>(width - 1), static_cast<int16_t>(height - 1), maskOf(colors)};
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
    return plotKept(mesh, toTransform(view), limitsOf(width, height, colors), sink, options);
}

std::string drawSvgFrame(const KeptMesh& mesh, const ViewState& view, int width, int height,
                         const EngineOptions& options, int colors) {
    width = std::clamp(width, 1, kLargestSide);
    height = std::clamp(height, 1, kLargestSide);
    const FrameColors palette = frameColors(colors);
    SvgPicture picture(width, height, palette.palette, palette.count);
    SvgSink sink(picture);
    plotKept(mesh, toTransform(view), limitsOf(width, height, colors), sink, options);
    return picture.finish();
}
