// Pictures as the tests see them: red, green, blue bytes row by row, read from what a window or
// a terminal really shows and compared with the screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/screen.h"

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // 3 bytes a pixel, rows from the top
};

// A binary PPM (P6, maxval 255) as ImageMagick writes it; an empty image if it is not one.
RgbImage readPpm(const std::string& bytes);

// The screen in palette colours, each pixel repeated `scale` times both ways, centred in an
// output of the given size with black around it.
RgbImage expectedPicture(const Screen& screen, int scale, int outputWidth, int outputHeight);

// The palette colour nearest to an RGB value: colours a terminal rounds come back to their number.
int nearestPaletteColor(const uint8_t* rgb);

// "" when the images are equal, else their sizes or the first differing pixel and the count.
std::string compareImages(const RgbImage& actual, const RgbImage& expected);
