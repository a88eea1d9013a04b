// PNG encoding of a picture of colour numbers: encoded to memory, so where the bytes go is the
// caller's affair.
#pragma once

#include <cstdint>
#include <string>

#include "raster/palette.h"

// A 4-bit palette PNG of width x height colour numbers (row by row, `pitch` apart) in the 16
// palette colours; only the low four bits of each number are used. Throws std::bad_alloc when
// memory runs out.
std::string encodePng(const uint8_t* pixels, int width, int height, int pitch);

// Encodes and writes the file atomically; false with `error` naming the file and reason.
bool writePng(const uint8_t* pixels, int width, int height, int pitch, const std::string& path,
              std::string& error);

// An 8-bit palette PNG of the colour numbers (every number below `count`) in `count` colours, at
// most 256. Throws std::bad_alloc when memory runs out.
std::string encodePalettePng(const uint8_t* pixels, int width, int height, int pitch,
                             const PaletteColor* colors, int count);

// Encodes as encodePalettePng and writes the file atomically; false with `error` as writePng.
bool writePalettePng(const uint8_t* pixels, int width, int height, int pitch,
                     const PaletteColor* colors, int count, const std::string& path,
                     std::string& error);
