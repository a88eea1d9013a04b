// surfaces-render: one scene's two passes without the menu, written as a line log or a PNG.
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "device/canvas_device.h"
#include "raster/atomic_file.h"
#include "raster/canvas.h"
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

int render(const RenderOptions& options) {
    // The menu's screen: 640 x 480 in 16 colours.
    Canvas canvas(640, 480);
    CanvasDevice canvasDevice(canvas);
    GraphicsDevice* screen = options.writePng ? &canvasDevice : nullptr;
    const int16_t maxX = canvasDevice.maxX(), maxY = canvasDevice.maxY();
    const int16_t maxColor = canvasDevice.maxColor();

    const bool linesToStdout = options.writeLines && options.linesPath == "-";
    LineLog log(linesToStdout ? stdout : nullptr);
    LoggingDevice device(options.writeLines ? &log : nullptr, screen);
    plotScene(options.scene, maxX, maxY, maxColor, device);

    int status = 0;
    std::string error;
    if (options.writeLines) {
        if (linesToStdout) {
            if (!log.finish(error)) status = fail("standard output: " + error);
        } else if (!writeFileAtomically(options.linesPath, log.text(), error)) {
            status = fail(error);
        }
    }
    if (options.writePng && !writePng(canvas.pixels.data(), canvas.width, canvas.height,
                                      canvas.width, options.pngPath, error)) {
        status = fail(error);
    }
    return status;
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
