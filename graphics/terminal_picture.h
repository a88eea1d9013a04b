// The picture in the terminal: how many character cells it takes, and the bytes that draw it
// there through chafa, as rows of symbols or as one image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/screen.h"
#include "graphics/terminal_format.h"

struct TerminalSize {
    int columns;
    int rows;
    int cellWidth;  // pixels of one character cell
    int cellHeight;
};

struct PictureLayout {
    int columns;  // character cells the picture takes, from the top-left corner
    int rows;
    int width;  // pixels: the image handed to chafa, which fills those cells
    int height;
    int pictureWidth;  // pixels of it that the screen covers, from its top-left corner
    int pictureHeight;
    int reach;  // how far, in image pixels, lines are widened for display (0: not at all)
};

// The largest picture of the screen's shape that fits in the terminal with `rowsBelow` rows left
// free under it. Images are scaled by a whole factor when one fits, and shrunk otherwise; symbols
// take whole cells (chafa draws eight by eight image pixels into each), with lines widened so
// that a one-pixel line still shows in a cell that covers several screen pixels. A terminal too
// small for one cell gives zero columns and rows.
PictureLayout pictureLayout(const TerminalSize& size, TerminalProtocol protocol, int rowsBelow);

// Samples the screen into width x height colour numbers. Each sample covers a rectangle of the
// screen, widened by `reach` samples on every side, and shows the screen pixel at the middle of
// its own rectangle, or when that is black the highest colour found in the widened one, so lines
// survive shrinking. At a whole enlargement with reach 0 this is exact pixel repetition.
std::vector<uint8_t> sampleScreen(const Screen& screen, int width, int height, int reach);

// The bytes that draw the picture from the cursor's position in the given format: the layout's
// image with the screen sampled into its top-left corner and black around it.
std::string encodeTerminalPicture(const Screen& screen, const TerminalFormat& format,
                                  const PictureLayout& layout, const TerminalSize& size);
