// Finding the screen's picture in a screenshot of a terminal: where it lies, and how many of its
// pixels are not the screen's.
#pragma once

#include <string>

#include "tests/support/rgb_image.h"

struct PictureMatch {
    int x = 0;  // the offset in the screenshot that fits best
    int y = 0;
    long differing = -1;  // pixels there that differ from the expected picture; -1: none fits
};

// Tries every offset up to `reach` pixels right and down of the screenshot's top-left corner.
// With `nearest`, each screenshot pixel counts as the palette colour nearest to it, as a terminal
// may round the colours it is given (sixel registers are in percent); otherwise it must be the
// expected RGB exactly.
PictureMatch findPicture(const RgbImage& shot, const RgbImage& expected, int reach, bool nearest);

std::string describeMatch(const PictureMatch& match);
