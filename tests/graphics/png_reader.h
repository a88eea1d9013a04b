// Reading a PNG back with libpng, as an independent check of what the library wrote.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

DecodedPng decodePng(const std::string& bytes);
std::string readFile(const std::string& path);
