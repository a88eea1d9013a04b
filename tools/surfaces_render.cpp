// surfaces-render: one scene's two passes without the menu, written as a line log or a PNG.
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "device/vga_device.h"
#include "graphics/atomic_file.h"
#include "graphics/graphics.h"
#include "graphics/png.h"
#include "graphics/screen.h"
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
    // The menu's screen limits, unless the library is there to report its own.
    int16_t maxX = 639, maxY = 479, maxColor = 15;
    GraphicsDevice* screen = nullptr;
    if (options.writePng) {
        // Draw into the library's screen without showing it anywhere.
        setenv("SURFACES_DISPLAY", "none", 1);
        int16_t driver = VGA;
        int16_t mode = VGAHI;
        initgraph(&driver, &mode, nullptr);
        if (driver != VGA) {
            return fail("--png: the graphics mode could not be entered (code " +
                        std::to_string(driver) + ")");
        }
        maxColor = getmaxcolor();
        maxY = getmaxy();
        maxX = getmaxx();
        screen = &screenDevice;
    }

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
    if (options.writePng && !writeScreenPng(currentScreen(), options.pngPath, error)) {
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
