// The graphics device on the graphics library, and the program's one instance of it.
#pragma once

#include "device/graphics_device.h"

// Holds nothing: all drawing state lives in the graphics library.
class VgaDevice : public GraphicsDevice {
public:
    void open() override;
    // setcolor, then line, on every call: nothing is cached.
    void drawLine(int16_t color, int16_t x1, int16_t y1, int16_t x2, int16_t y2) override;
    int16_t maxX() override;
    int16_t maxY() override;
    int16_t maxColor() override;
};

extern VgaDevice screenDevice;
