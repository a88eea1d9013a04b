// surfaces-render: one scene's two passes without the menu, written as a line log or a PNG.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "device/canvas_device.h"
#include "raster/canvas.h"
#include "raster/output_files.h"
#include "raster/png.h"
#include "scene/scenes.h"
#include "tools/line_log.h"
#include "tools/render_options.h"

namespace {
constexpr int kBadUse = 2;

int fail(const std::string& message) {
    std::fprintf(stderr, "surfaces-render: %s\n", message.c_str());
    return kBadUse;
}

// Opens one output of the run unless it is not wanted or an earlier one failed; "-" is
// standard output.
std::FILE* openOutput(OutputFiles& outputs, bool wanted, const std::string& path,
                      std::string& error) {
    if (!wanted || !error.empty()) return nullptr;
    if (path == "-") return outputs.openDescriptor(STDOUT_FILENO, "standard output", error);
    return outputs.open(path, error);
}

int render(const RenderOptions& options) {
    // Every output is checked before the plot, and none is put in place unless all are written.
    OutputFiles outputs;
    std::string error;
    std::FILE* linesOut = openOutput(outputs, options.writeLines, options.linesPath, error);
    std::FILE* pngOut = openOutput(outputs, options.writePng, options.pngPath, error);
    if (!error.empty()) return fail(error);

    // The menu's screen: 640 x 480 in 16 colours.
    Canvas canvas(640, 480);
    CanvasDevice canvasDevice(canvas);
    GraphicsDevice* screen = pngOut != nullptr ? &canvasDevice : nullptr;
    const int16_t maxX = canvasDevice.maxX(), maxY = canvasDevice.maxY();
    const int16_t maxColor = canvasDevice.maxColor();

    // The log goes out in chunks as it grows, however large the grid.
    LineLog log(linesOut);
    LoggingDevice device(linesOut != nullptr ? &log : nullptr, screen);
    plotScene(options.scene, maxX, maxY, maxColor, device);

    if (pngOut != nullptr) {
        std::string png;
        try {
            png = encodePng(canvas.pixels.data(), canvas.width, canvas.height, canvas.width);
        } catch (const std::bad_alloc&) {
            return fail("not enough memory to encode the PNG");
        }
        std::fwrite(png.data(), 1, png.size(), pngOut);
    }
    // A failed write is reported by the commit, naming the output.
    std::string ignored;
    log.finish(ignored);
    return outputs.commit(error) ? 0 : fail(error);
}
}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    RenderOptions options;
    std::string error;
    if (!parseRenderOptions(args, options, error)) return fail(error);
    if (options.help) {
        std::fputs(kRenderHelp, stdout);
        return std::fflush(stdout) == 0 ? 0 : kBadUse;
    }
    try {
        return render(options);
    } catch (const std::bad_alloc&) {
        return fail("not enough memory for the line log (write it to standard output instead)");
    }
}
