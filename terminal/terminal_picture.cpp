// The picture in the terminal: its layout in cells, the sampled picture, and the encoder of the
// format.
#include "terminal/terminal_picture.h"

#include <algorithm>
#include <cmath>

#include "encoders/iterm_image.h"
#include "encoders/kitty_image.h"
#include "encoders/sixel_image.h"
#include "raster/palette.h"

namespace {
// chafa works on eight by eight image pixels in each cell of symbols.
constexpr int kSymbolPixels = 8;

// Picture pixels [first, last) under sample `index` of `count` along an axis of `length` pixels,
// never empty.
struct Span {
    int first;
    int last;
};
Span spanOf(int index, int count, int length) {
    const int first = static_cast<int>(static_cast<int64_t>(index) * length / count);
    const int last = static_cast<int>(static_cast<int64_t>(index + 1) * length / count);
    return {std::min(first, length - 1), std::max(last, first + 1)};
}
}  // namespace

PictureLayout pictureLayout(const TerminalSize& size, TerminalProtocol protocol, int rowsBelow,
                            int pictureWidth, int pictureHeight) {
    PictureLayout layout{0, 0, 0, 0, 0};
    const bool symbols = protocol == TerminalProtocol::symbols;
    const int columns = symbols ? std::min(size.columns, kMostSymbolColumns) : size.columns;
    const int rows =
        symbols ? std::min(size.rows - rowsBelow, kMostSymbolRows) : size.rows - rowsBelow;
    if (columns < 1 || rows < 1 || size.cellWidth < 1 || size.cellHeight < 1) return layout;
    double fit = std::min({static_cast<double>(columns) * size.cellWidth / pictureWidth,
                           static_cast<double>(rows) * size.cellHeight / pictureHeight,
                           static_cast<double>(kLargestScale)});
    if (!symbols && size.imageWidth > 0 && size.imageHeight > 0) {
        fit = std::min({fit, static_cast<double>(size.imageWidth) / pictureWidth,
                        static_cast<double>(size.imageHeight) / pictureHeight});
    }
    if (symbols) {
        layout.columns = std::clamp(
            static_cast<int>(std::lround(pictureWidth * fit / size.cellWidth)), 1, columns);
        layout.rows = std::clamp(
            static_cast<int>(std::lround(pictureHeight * fit / size.cellHeight)), 1, rows);
        layout.width = layout.columns * kSymbolPixels;
        layout.height = layout.rows * kSymbolPixels;
        // A cell shows at most two colours in a pattern of its symbols, and a line one eighth of
        // a cell wide mostly loses against the black around it. Widened by one image pixel each
        // way, a line takes three eighths of a cell and shows.
        layout.reach = 1;
        return layout;
    }
    const double scale = fit >= 1.0 ? std::floor(fit) : fit;
    layout.width = std::max(1, static_cast<int>(pictureWidth * scale));
    layout.height = std::max(1, static_cast<int>(pictureHeight * scale));
    layout.columns = (layout.width + size.cellWidth - 1) / size.cellWidth;
    layout.rows = (layout.height + size.cellHeight - 1) / size.cellHeight;
    return layout;
}

std::vector<uint8_t> samplePicture(const uint8_t* pixels, int pictureWidth, int pictureHeight,
                                   int width, int height, int reach) {
    struct Column {
        int middle;
        Span wide;
    };
    std::vector<Column> columns(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x) {
        const Span own = spanOf(x, width, pictureWidth);
        columns[static_cast<size_t>(x)] = {
            (own.first + own.last - 1) / 2,
            {spanOf(std::max(0, x - reach), width, pictureWidth).first,
             spanOf(std::min(width - 1, x + reach), width, pictureWidth).last}};
    }
    std::vector<uint8_t> samples(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        const Span own = spanOf(y, height, pictureHeight);
        const Span wideRow = {spanOf(std::max(0, y - reach), height, pictureHeight).first,
                              spanOf(std::min(height - 1, y + reach), height, pictureHeight).last};
        const uint8_t* middleRow = pixels + (own.first + own.last - 1) / 2 * pictureWidth;
        uint8_t* out = samples.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (const Column& column : columns) {
            uint8_t color = middleRow[column.middle] & 0x0F;
            // Over black, the brightest colour number under the widened span shows instead; a
            // span of the one middle pixel has nothing more to offer.
            const bool more =
                wideRow.last - wideRow.first > 1 || column.wide.last - column.wide.first > 1;
            if (color == 0 && more) {
                for (int sy = wideRow.first; sy < wideRow.last; ++sy) {
                    const uint8_t* line = pixels + sy * pictureWidth;
                    for (int sx = column.wide.first; sx < column.wide.last; ++sx) {
                        color = std::max(color, static_cast<uint8_t>(line[sx] & 0x0F));
                    }
                }
            }
            *out++ = color;
        }
    }
    return samples;
}

std::string encodeTerminalPixels(const uint8_t* pixels, int width, int height,
                                 const PaletteColor* colors, int count,
                                 const TerminalFormat& format, const SymbolCells& cells) {
    switch (format.protocol) {
        case TerminalProtocol::symbols:
            return encodeSymbols(pixels, width, height, colors, count, format.colors, cells);
        case TerminalProtocol::kitty:
            return encodeKittyImage(pixels, width, height, width, colors, count);
        case TerminalProtocol::iterm:
            return encodeItermImage(pixels, width, height, width, colors, count);
        case TerminalProtocol::sixel:
            break;
    }
    return encodeSixel(pixels, width, height, width, colors, count);
}

std::string encodeTerminalPicture(const uint8_t* pixels, int pictureWidth, int pictureHeight,
                                  const TerminalFormat& format, const PictureLayout& layout,
                                  const TerminalSize& size) {
    if (layout.columns < 1 || layout.rows < 1) return {};
    const bool symbols = format.protocol == TerminalProtocol::symbols;
    const std::vector<uint8_t> samples =
        samplePicture(pixels, pictureWidth, pictureHeight, layout.width, layout.height,
                      symbols ? layout.reach : 0);
    return encodeTerminalPixels(samples.data(), layout.width, layout.height, kPalette, kPaletteSize,
                                format,
                                {layout.columns, layout.rows, size.cellWidth, size.cellHeight});
}
