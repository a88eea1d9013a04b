// Reading a PNG back with libpng, as an independent check of what the program wrote.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "raster/palette.h"

// A palette colour as decodePng gives it, 0xRRGGBB, and a whole palette so.
inline uint32_t rgbOf(const PaletteColor& c) {
    return static_cast<uint32_t>(c.red << 16 | c.green << 8 | c.blue);
}
inline std::vector<uint32_t> paletteRgb(const PaletteColor* colors, int count) {
    std::vector<uint32_t> rgb;
    for (int i = 0; i < count; ++i) rgb.push_back(rgbOf(colors[i]));
    return rgb;
}

struct DecodedPng {
    bool ok = false;
    std::string error;
    uint32_t width = 0;
    uint32_t height = 0;
    int bitDepth = 0;
    int colorType = 0;
    std::vector<uint32_t> palette;  // 0xRRGGBB
    std::vector<uint8_t> indices;   // one palette index a pixel, row by row
};

// The file's header fields, palette and indices, for checking how a picture was written. Only
// for palette images (the indices are one byte a pixel).
DecodedPng decodePng(const std::string& bytes);

struct RgbPng {
    bool ok = false;
    std::string error;  // the path and libpng's reason
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<unsigned char> pixels;  // red, green, blue a pixel, row by row
};

// The picture a PNG file shows, in any of its formats, for comparing what two files look like.
RgbPng readPngRgb(const std::string& path);
