// The screen as a PNG: the raster encoder applied to the library's 640 x 480 record.
#pragma once

#include <string>

#include "graphics/screen.h"
#include "raster/png.h"

inline std::string encodeScreenPng(const Screen& screen) {
    return encodePng(screen.pixels, kScreenWidth, kScreenHeight, kScreenWidth);
}

inline bool writeScreenPng(const Screen& screen, const std::string& path, std::string& error) {
    return writePng(screen.pixels, kScreenWidth, kScreenHeight, kScreenWidth, path, error);
}
