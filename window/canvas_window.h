// A desktop window that shows a canvas of its own pixel size, pixel for pixel, and reports what
// the user does to it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "console/canvas_events.h"
#include "raster/canvas.h"
#include "raster/palette.h"

class CanvasWindow {
public:
    virtual ~CanvasWindow() = default;

    // The size of the picture area in pixels: a canvas of this size is shown 1:1.
    virtual int width() const = 0;
    virtual int height() const = 0;

    // Shows the canvas's colour numbers (their low bits, in the window's palette) from the
    // top-left corner, unscaled; what the canvas does not cover is black.
    virtual void show(const Canvas& canvas) = 0;
    virtual void setTitle(const std::string& title) = 0;

    // Waits up to `timeoutMs` for something to happen, then appends every event pending, in the
    // order they came; a resize updates width() and height() first.
    virtual void waitEvents(int timeoutMs, std::vector<CanvasEvent>& events) = 0;
};

// A resizable window of `width` x `height` pixels on the desktop, titled `title`, that shows
// colour numbers through `colors` (count of them: 16 or 256; the window keeps its own copy); null
// with the reason when no desktop answers or the window cannot be made.
std::unique_ptr<CanvasWindow> openCanvasWindow(int width, int height, const std::string& title,
                                               const PaletteColor* colors, int count,
                                               std::string& reason);
