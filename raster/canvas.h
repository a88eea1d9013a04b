// Pictures of colour numbers: a view of pixels owned elsewhere, and a canvas that owns its own.
// Pixel (0, 0) is the top-left corner; x grows to the right, y grows downward.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A rectangle of colour numbers owned elsewhere: pixel (x, y) is pixels[y * pitch + x].
struct CanvasView {
    uint8_t* pixels;
    int width;
    int height;
    int pitch;
};

// A picture of any size that owns its pixels, all colour 0 (black) when made.
struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // row by row from the top, width colour numbers a row

    Canvas() = default;
    Canvas(int w, int h)
        : width(w), height(h), pixels(static_cast<size_t>(w) * static_cast<size_t>(h), 0) {}

    CanvasView view() { return {pixels.data(), width, height, width}; }
};
