// A graphics device that draws into a canvas it is given, of any size, without a graphics mode
// or a display: for the render tool, the tests' pictures and the benchmarks.
#pragma once

#include "device/graphics_device.h"
#include "raster/canvas.h"

// Draws each line with the raster's line rule, in the low bits of the colour that `colorMask`
// keeps: four, as the screen does, unless 0xFF asks for 256 colours. maxX, maxY and maxColor give
// the canvas's largest column and row and the mask.
class CanvasDevice final : public GraphicsDevice {
public:
    explicit CanvasDevice(Canvas& canvas, uint8_t colorMask = 0x0F)
        : canvas_(canvas), colorMask_(colorMask) {}

    // Clears the canvas to colour 0, as entering a graphics mode clears the screen.
    void open() override;
    void drawLine(int16_t color, int16_t x1, int16_t y1, int16_t x2, int16_t y2) override;
    int16_t maxX() override;
    int16_t maxY() override;
    int16_t maxColor() override;

private:
    Canvas& canvas_;
    uint8_t colorMask_;
};
