// Images in the kitty and iTerm2 protocols: the pixels themselves sent to the terminal, shown one
// image pixel to one terminal pixel, with nothing scaled on either side.
#pragma once

#include <cstdint>
#include <string>

// width x height colour numbers (row by row, `pitch` apart; the low four bits are used).

// kitty's graphics protocol: the palette's RGB of every pixel (f=24), base64 in chunks of at most
// 4096 bytes, displayed at the cursor at the image's own size, with the terminal asked not to
// answer (q=2), as an answer would arrive as typed keys.
std::string encodeKittyImage(const uint8_t* pixels, int width, int height, int pitch);

// iTerm2's inline file: the raster encoder's 16-colour PNG, at its size in pixels.
std::string encodeItermImage(const uint8_t* pixels, int width, int height, int pitch);
