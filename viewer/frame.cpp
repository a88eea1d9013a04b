// Plotting a frame: only the projection and the lines, the heights were computed once.
#include "viewer/frame.h"

#include <algorithm>
#include <cstdint>

#include "plot/canvas_sink.h"
#include "raster/palette.h"
#include "raster/svg.h"
#include "tools/sinks.h"

namespace {
constexpr int kLargestSide = INT16_MAX + 1;  // the limits are 16-bit pixel numbers

PlotLimits limitsOf(int width, int height) {
    return {static_cast<int16_t>(width - 1), static_cast<int16_t>(height - 1), 15};
}
}  // namespace

bool drawFrame(const KeptMesh& mesh, const ViewState& view, int width, int height, Canvas& canvas,
               const EngineOptions& options) {
    width = std::clamp(width, 1, kLargestSide);
    height = std::clamp(height, 1, kLargestSide);
    if (canvas.width != width || canvas.height != height) {
        canvas = Canvas(width, height);
    } else {
        std::fill(canvas.pixels.begin(), canvas.pixels.end(), uint8_t{0});
    }
    CanvasSink sink(canvas, 0x0F, options);
    return plotKept(mesh, toTransform(view), limitsOf(width, height), sink, options);
}

std::string drawSvgFrame(const KeptMesh& mesh, const ViewState& view, int width, int height,
                         const EngineOptions& options) {
    width = std::clamp(width, 1, kLargestSide);
    height = std::clamp(height, 1, kLargestSide);
    SvgPicture picture(width, height, kPalette, kPaletteSize);
    SvgSink sink(picture);
    plotKept(mesh, toTransform(view), limitsOf(width, height), sink, options);
    return picture.finish();
}
