// The screen record: 640 x 480 colour numbers, row by row from the top, and read access to the
// library's one screen and its current colour for tools and tests.
#pragma once

#include <cstdint>

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;

struct Screen {
    // Colour numbers 0 to 15; pixel (x, y) is pixels[y * kScreenWidth + x].
    uint8_t pixels[kScreenWidth * kScreenHeight];
};

// The library's screen as it is now (all black before initgraph).
const Screen& currentScreen();

// The colour number last given to setcolor, all 16 bits of it (15 after initgraph).
int16_t currentColor();
