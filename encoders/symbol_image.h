// Pictures as rows of block symbols chosen by chafa, in the colours the terminal has.
#pragma once

#include <cstdint>
#include <string>

#include "raster/palette.h"

// console: the Linux console, which has 16 foreground colours (the bright ones through bold) and
// 8 background colours, and of the block symbols only those of a PC font.
enum class SymbolColors { console, colors16, colors240, direct };

// Where symbols go: cells of the picture, and the image pixels each of them covers.
struct SymbolCells {
    int columns;
    int rows;
    int cellWidth;
    int cellHeight;
};

// The bytes that draw width x height colour numbers (row by row) through `palette` (count of
// them, 16 or 256; a number is taken by its low bits) from the cursor's position as `cells` of
// block symbols in `colors`, rows ended as chafa ends them. Throws std::bad_alloc when memory
// runs out.
std::string encodeSymbols(const uint8_t* pixels, int width, int height, const PaletteColor* palette,
                          int count, SymbolColors colors, const SymbolCells& cells);
