// Where the viewer shows its frames and where its events come from: a window, the terminal, or
// nothing at all (off screen, with keys from standard input).
#pragma once

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "raster/palette.h"

#include "console/canvas_events.h"
#include "raster/canvas.h"

// The milliseconds left until `until`, at least 0; -1 for a wait without a limit.
inline int millisecondsLeft(bool limited, std::chrono::steady_clock::time_point until) {
    if (!limited) return -1;
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<long long>(0, left.count()));
}

class ViewerScreen {
public:
    virtual ~ViewerScreen() = default;
    // The pixel size a frame gets now.
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Waits until something happens, or at most timeoutMs milliseconds (-1: as long as it
    // takes), then appends every event pending, in order.
    virtual void waitEvents(std::vector<CanvasEvent>& events, int timeoutMs) = 0;
    // Shows a frame with its status line (the window's title, a line under the picture).
    virtual void show(const Canvas& canvas, const std::string& status) = 0;
    // Shows the last frame again, after it was lost.
    virtual void present() = 0;
    // One line for the user: a saved file's name, or with `problem` why a save failed.
    virtual void say(const std::string& line, bool problem) = 0;
};

// The frames (colour numbers in `colors` colours, 16 or 256, or in a plot's own table when
// `table` is given, as frame.h's PlotFrame has one) in a desktop window that starts at
// width x height; null with the reason when no desktop answers.
std::unique_ptr<ViewerScreen> openWindowScreen(int width, int height, int colors,
                                               std::string& reason,
                                               const std::vector<PaletteColor>* table = nullptr);
// The frames in the terminal on standard output, as for the window; null with the reason when it
// is not one.
std::unique_ptr<ViewerScreen> openTerminalScreen(int colors, std::string& reason,
                                                 const std::vector<PaletteColor>* table = nullptr);
// Frames of width x height that nobody sees; the keys are standard input's.
std::unique_ptr<ViewerScreen> openOffscreenScreen(int width, int height);
