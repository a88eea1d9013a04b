// The abstract output device through which the drawing pass draws.
#pragma once

#include <cstdint>

// Five operations in a fixed slot order and no data. There is deliberately no destructor: the one
// device lives for the whole run and nothing is cleaned up when the program ends.
class GraphicsDevice {
public:
    virtual void open() = 0;
    // Sets the colour, then draws the line; ends may lie off the screen.
    virtual void drawLine(int16_t color, int16_t x1, int16_t y1, int16_t x2, int16_t y2) = 0;
    virtual int16_t maxX() = 0;
    virtual int16_t maxY() = 0;
    virtual int16_t maxColor() = 0;
};
