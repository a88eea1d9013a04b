// A picture in the terminal: how many character cells it takes, and the bytes that draw it
// there, as one image at whole pixels or as rows of symbols.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "encoders/symbol_image.h"
#include "raster/palette.h"
#include "terminal/terminal_format.h"

struct TerminalSize {
    int columns;
    int rows;
    int cellWidth;  // pixels of one character cell
    int cellHeight;
    int imageWidth = 0;  // the largest image the terminal shows, in pixels; 0: no limit known
    int imageHeight = 0;
};

struct PictureLayout {
    int columns;  // character cells the picture takes, from the top-left corner
    int rows;
    int width;  // pixels: the image drawn, which fills those cells from their top-left corner
    int height;
    int reach;  // how far, in image pixels, lines are widened for display (0: not at all)
};

// Pictures larger than this many times their own size are not made: a bigger terminal gains nothing
// from them but time and memory.
constexpr int kLargestScale = 4;
// Symbols take at most this many cells either way, which already gives each cell less than one
// screen pixel at the largest scale.
constexpr int kMostSymbolColumns = 320;
constexpr int kMostSymbolRows = 240;

// The largest picture of the shape of a pictureWidth x pictureHeight one that fits in the
// terminal with `rowsBelow` rows left free under it, whatever the terminal claims its size to be,
// and no larger than the largest image it shows. An image is the picture itself at a whole scale
// (1x up to kLargestScale) when one fits, each pixel repeated, and shrunk otherwise, to the
// largest size that fits; its cells are those it covers, the last column and row perhaps in part.
// Symbols take whole cells (chafa draws eight by eight image pixels into each), with lines widened
// so that a one-pixel line still shows in a cell that covers several picture pixels. A terminal
// too small for one cell gives zero columns and rows.
PictureLayout pictureLayout(const TerminalSize& size, TerminalProtocol protocol, int rowsBelow,
                            int pictureWidth, int pictureHeight);

// Samples a picture of pictureWidth x pictureHeight colour numbers of the 16 screen colours (row
// by row) into width x height. Each sample covers a rectangle of the picture, widened by `reach`
// samples on every side, and shows the pixel at the middle of its own rectangle, or when that is
// black the highest colour found in the widened one, so lines survive shrinking. At a whole
// enlargement with reach 0 this is exact pixel repetition.
std::vector<uint8_t> samplePicture(const uint8_t* pixels, int pictureWidth, int pictureHeight,
                                   int width, int height, int reach);

// The bytes that draw width x height colour numbers (row by row) through `colors` (count of them,
// 16 or 256; a number is taken by its low bits) from the cursor's position in the format: an
// image one pixel to one terminal pixel, or `cells` of symbols chosen by chafa. Throws
// std::bad_alloc when memory runs out.
std::string encodeTerminalPixels(const uint8_t* pixels, int width, int height,
                                 const PaletteColor* colors, int count,
                                 const TerminalFormat& format, const SymbolCells& cells);

// The bytes that draw a picture of the 16 screen colours (pictureWidth x pictureHeight, row by
// row) from the cursor's position in the given format and layout. Throws std::bad_alloc when
// memory runs out.
std::string encodeTerminalPicture(const uint8_t* pixels, int pictureWidth, int pictureHeight,
                                  const TerminalFormat& format, const PictureLayout& layout,
                                  const TerminalSize& size);
