// Sixel images of colour numbers: the palette's colours as the image's colour registers, every
// pixel painted, the true size declared, so that a terminal shows each pixel as it is.
#pragma once

#include <cstdint>
#include <string>

#include "raster/palette.h"

// The device control string (ESC P ... ESC \) that draws width x height colour numbers (row by
// row, `pitch` apart) through `colors` (count of them, a power of two up to 256; a number is taken
// by its low bits, as a canvas takes it) from the cursor's position, one image pixel to one
// terminal pixel. Registers 0 to count - 1 hold the palette in RGB percent, which is as close as
// the format comes (0xAA is 67 %); the raster attributes give the aspect 1:1 and the true height,
// and the last band of six rows paints only the rows inside it, so a height that is no multiple
// of six is shown as it is, not stretched.
std::string encodeSixel(const uint8_t* pixels, int width, int height, int pitch,
                        const PaletteColor* colors, int count);
