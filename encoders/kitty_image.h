// Images in kitty's graphics protocol: the pixels themselves sent to the terminal, shown one
// image pixel to one terminal pixel, with nothing scaled on either side.
#pragma once

#include <cstdint>
#include <string>

#include "raster/palette.h"

// width x height colour numbers (row by row, `pitch` apart) through `colors` (count of them, 16
// or 256; a number is taken by its low bits): the palette's RGB of every pixel (f=24), compressed
// with zlib (o=z), base64 in chunks of at most 4096 bytes, displayed at the cursor at the image's
// own size, with the terminal asked not to answer (q=2), as an answer would arrive as typed keys.
std::string encodeKittyImage(const uint8_t* pixels, int width, int height, int pitch,
                             const PaletteColor* colors, int count);
