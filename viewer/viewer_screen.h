// Where the viewer shows its frames and where its events come from: a window, the terminal, or
// nothing at all (off screen, with keys from standard input).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "console/canvas_events.h"
#include "raster/canvas.h"

class ViewerScreen {
public:
    virtual ~ViewerScreen() = default;
    // The pixel size a frame gets now.
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Waits until something happens, then appends every event pending, in order.
    virtual void waitEvents(std::vector<CanvasEvent>& events) = 0;
    // Shows a frame with its status line (the window's title, a line under the picture).
    virtual void show(const Canvas& canvas, const std::string& status) = 0;
    // Shows the last frame again, after it was lost.
    virtual void present() = 0;
    // One line for the user: a saved file's name, or with `problem` why a save failed.
    virtual void say(const std::string& line, bool problem) = 0;
};

// The frames (colour numbers in `colors` colours, 16 or 256) in a desktop window that starts at
// width x height; null with the reason when no desktop answers.
std::unique_ptr<ViewerScreen> openWindowScreen(int width, int height, int colors,
                                               std::string& reason);
// The frames in the terminal on standard output, as for the window; null with the reason when it
// is not one.
std::unique_ptr<ViewerScreen> openTerminalScreen(int colors, std::string& reason);
// Frames of width x height that nobody sees; the keys are standard input's.
std::unique_ptr<ViewerScreen> openOffscreenScreen(int width, int height);
