// The desktop window: shows a canvas of colour numbers, pixel for pixel or enlarged by whole
// steps, and reports what the user does to it. The one window type of both programs.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "console/canvas_events.h"
#include "raster/canvas.h"
#include "raster/palette.h"

// Where a canvas goes in the window: from the top-left corner, unscaled; or centred, enlarged by
// the largest whole step that fits (nearest neighbour), or when not even 1:1 fits, shrunk with
// its shape kept. What the canvas does not cover is black.
enum class CanvasPlacement { topLeft, wholeSteps };

struct WindowRequest {
    int width = 640;  // the window's size in pixels at the start
    int height = 480;
    // Start at the largest whole multiple of width x height that leaves a margin on the desktop.
    bool growToDesktop = false;
    int minWidth = 16;  // the smallest size the user may make it
    int minHeight = 16;
    std::string title;
    const PaletteColor* colors = kPalette;  // colour numbers are shown through these (the window
    int count = kPaletteSize;               // keeps its own copy): 16 or 256 of them
};

class CanvasWindow {
public:
    virtual ~CanvasWindow() = default;

    // The size of the picture area in pixels as the window last heard it (more than its size in
    // the desktop's units on a scaled desktop): a canvas of this size placed topLeft fills it.
    virtual int width() const = 0;
    virtual int height() const = 0;

    // Shows the canvas's colour numbers (their low bits) in the window's palette.
    virtual void show(const Canvas& canvas, CanvasPlacement placement) = 0;
    virtual void setTitle(const std::string& title) = 0;

    // A descriptor that becomes readable when the window may have events (the X connection), or
    // -1 when there is none to offer (Wayland; a lost server): then look every few milliseconds.
    virtual int eventFd() const = 0;
    // The window's size in pixels as SDL knows it right now (after pumpEvents), for judging what
    // the next drawing costs before the window has been told of a new size.
    virtual long long pixelsNow() const = 0;
    // Lets the desktop's events reach the window without taking them, so that it keeps
    // answering (and knows its size) while the program is busy.
    virtual void pumpEvents() = 0;
    // Waits up to `timeoutMs` (0: not at all) for something to happen, then appends every event
    // pending, in the order they came; a resize updates width() and height() first. A window
    // closed by the user, destroyed by another client or gone with its server gives one close
    // event and from then on nothing.
    virtual void waitEvents(int timeoutMs, std::vector<CanvasEvent>& events) = 0;
};

// A resizable window on the desktop that DISPLAY or WAYLAND_DISPLAY names; null with the reason
// when no desktop answers or the window cannot be made.
std::unique_ptr<CanvasWindow> openCanvasWindow(const WindowRequest& request, std::string& reason);
