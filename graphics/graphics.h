// The graphics library: one 640 x 480 screen of 16 colours, entered with initgraph and never left.
// Pixel (0, 0) is the top-left corner; x grows to the right up to 639, y grows downward up to 479.
#pragma once

#include <cstdint>

constexpr int16_t VGA = 9;    // the one driver number the library knows
constexpr int16_t VGAHI = 2;  // its 640 x 480, 16-colour mode

// Enters the mode for driver VGA and mode VGAHI: clears the screen, resets the settings (current
// colour 15) and opens a display. Other numbers leave the screen off and write an error code back
// into *driver. The driver directory is ignored. A second call only clears and resets.
void initgraph(int16_t* driver, int16_t* mode, const char* driverPath);

// Colour of the following lines. Only the low four bits reach the screen, as on a display of
// four bit planes: 16 draws as 0, -1 as 15.
void setcolor(int16_t color);

// A solid one-pixel line from (x1, y1) to (x2, y2) in the current colour, both ends included,
// replacing the pixels beneath. Ends may lie anywhere in the 16-bit range; the line is clipped to
// the screen and sets exactly the on-screen pixels of the whole line. A line and its reverse set
// the same pixels. Does nothing before the mode is entered.
void line(int16_t x1, int16_t y1, int16_t x2, int16_t y2);

// Largest pixel column, pixel row and colour number of the mode: 639, 479, 15.
int16_t getmaxx();
int16_t getmaxy();
int16_t getmaxcolor();
