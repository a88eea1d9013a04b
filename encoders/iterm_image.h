// Images in iTerm2's inline file protocol, shown one image pixel to one terminal pixel.
#pragma once

#include <cstdint>
#include <string>

#include "raster/palette.h"

// width x height colour numbers (row by row, `pitch` apart) through `colors` (count of them, 16
// or 256) as an inline file at its size in pixels: the raster encoder's 4-bit PNG with the 16
// screen colours, its 8-bit palette PNG otherwise, as the render tool writes them.
std::string encodeItermImage(const uint8_t* pixels, int width, int height, int pitch,
                             const PaletteColor* colors, int count);
