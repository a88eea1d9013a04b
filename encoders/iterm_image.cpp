// The iTerm2 image encoder: a PNG file, base64, in one escape sequence.
#include "encoders/iterm_image.h"

#include "encoders/base64.h"
#include "raster/png.h"

std::string encodeItermImage(const uint8_t* pixels, int width, int height, int pitch,
                             const PaletteColor* colors, int count) {
    // The 16 screen colours keep the small 4-bit file the menu's display has always sent.
    const bool screenColors = count == kPaletteSize && colors == kPalette;
    const std::string png = screenColors
                                ? encodePng(pixels, width, height, pitch)
                                : encodePalettePng(pixels, width, height, pitch, colors, count);
    return "\x1b]1337;File=inline=1;size=" + std::to_string(png.size()) +
           ";width=" + std::to_string(width) + "px;height=" + std::to_string(height) +
           "px;preserveAspectRatio=0:" + base64(png.data(), png.size()) + "\a";
}
