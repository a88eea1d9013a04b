// Reading back sixel images, so that the terminal test can see the picture a sixel terminal shows.
#pragma once

#include <string>

#include "tests/support/rgb_image.h"

struct SixelPicture {
    RgbImage image;      // of the size the raster attributes give; unpainted pixels black
    long unpainted = 0;  // pixels inside that size that no sixel set
    std::string error;   // why the bytes are not a sixel image, or ""
};

// Decodes the first sixel image in the bytes: ESC P ... q, raster attributes, colour
// definitions in RGB percent, colour selection, repeats, carriage returns, new lines, ESC \.
SixelPicture decodeSixel(const std::string& bytes);
