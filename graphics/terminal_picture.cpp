// The picture in the terminal: its layout in cells, the sampled screen, and chafa's rendering.
#include "graphics/terminal_picture.h"

#include <chafa.h>

#include <algorithm>
#include <cmath>

#include "raster/palette.h"

namespace {
// chafa works on eight by eight image pixels in each cell of symbols.
constexpr int kSymbolPixels = 8;

// Screen pixels [first, last) under sample `index` of `count` along an axis of `length` pixels,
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

ChafaCanvasMode canvasMode(const TerminalFormat& format) {
    switch (format.protocol) {
        case TerminalProtocol::sixel:
            // chafa's own quantiser for true-colour sixels shifts these flat colours; the fixed
            // 240-colour palette holds a close match of each, so the colours stay apart.
            return CHAFA_CANVAS_MODE_INDEXED_240;
        case TerminalProtocol::kitty:
        case TerminalProtocol::iterm:
            return CHAFA_CANVAS_MODE_TRUECOLOR;
        case TerminalProtocol::symbols:
            break;
    }
    switch (format.colors) {
        case TerminalColors::direct:
            return CHAFA_CANVAS_MODE_TRUECOLOR;
        case TerminalColors::colors240:
            return CHAFA_CANVAS_MODE_INDEXED_240;
        case TerminalColors::colors16:
            break;
    }
    return CHAFA_CANVAS_MODE_INDEXED_16;
}

ChafaPixelMode pixelMode(TerminalProtocol protocol) {
    switch (protocol) {
        case TerminalProtocol::sixel:
            return CHAFA_PIXEL_MODE_SIXELS;
        case TerminalProtocol::kitty:
            return CHAFA_PIXEL_MODE_KITTY;
        case TerminalProtocol::iterm:
            return CHAFA_PIXEL_MODE_ITERM2;
        case TerminalProtocol::symbols:
            break;
    }
    return CHAFA_PIXEL_MODE_SYMBOLS;
}
}  // namespace

PictureLayout pictureLayout(const TerminalSize& size, TerminalProtocol protocol, int rowsBelow) {
    PictureLayout layout{0, 0, 0, 0, 0, 0, 0};
    const int columns = size.columns;
    const int rows = size.rows - rowsBelow;
    if (columns < 1 || rows < 1 || size.cellWidth < 1 || size.cellHeight < 1) return layout;
    const double fit = std::min(static_cast<double>(columns) * size.cellWidth / kScreenWidth,
                                static_cast<double>(rows) * size.cellHeight / kScreenHeight);
    if (protocol == TerminalProtocol::symbols) {
        layout.columns = std::clamp(
            static_cast<int>(std::lround(kScreenWidth * fit / size.cellWidth)), 1, columns);
        layout.rows = std::clamp(
            static_cast<int>(std::lround(kScreenHeight * fit / size.cellHeight)), 1, rows);
        layout.width = layout.pictureWidth = layout.columns * kSymbolPixels;
        layout.height = layout.pictureHeight = layout.rows * kSymbolPixels;
        // A cell shows at most two colours in a pattern of its symbols, and a line one eighth of
        // a cell wide mostly loses against the black around it. Widened by one image pixel each
        // way, a line takes three eighths of a cell and shows.
        layout.reach = 1;
        return layout;
    }
    const double scale = fit >= 1.0 ? std::floor(fit) : fit;
    layout.pictureWidth = std::max(1, static_cast<int>(kScreenWidth * scale));
    layout.pictureHeight = std::max(1, static_cast<int>(kScreenHeight * scale));
    layout.columns = (layout.pictureWidth + size.cellWidth - 1) / size.cellWidth;
    layout.rows = (layout.pictureHeight + size.cellHeight - 1) / size.cellHeight;
    layout.width = layout.columns * size.cellWidth;
    layout.height = layout.rows * size.cellHeight;
    return layout;
}

std::vector<uint8_t> sampleScreen(const Screen& screen, int width, int height, int reach) {
    struct Column {
        int middle;
        Span wide;
    };
    std::vector<Column> columns(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x) {
        const Span own = spanOf(x, width, kScreenWidth);
        columns[static_cast<size_t>(x)] = {
            (own.first + own.last - 1) / 2,
            {spanOf(std::max(0, x - reach), width, kScreenWidth).first,
             spanOf(std::min(width - 1, x + reach), width, kScreenWidth).last}};
    }
    std::vector<uint8_t> samples(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        const Span own = spanOf(y, height, kScreenHeight);
        const Span wideRow = {spanOf(std::max(0, y - reach), height, kScreenHeight).first,
                              spanOf(std::min(height - 1, y + reach), height, kScreenHeight).last};
        const uint8_t* middleRow = screen.pixels + (own.first + own.last - 1) / 2 * kScreenWidth;
        uint8_t* out = samples.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (const Column& column : columns) {
            uint8_t color = middleRow[column.middle] & 0x0F;
            // Over black, the brightest colour number under the widened span shows instead; a
            // span of the one middle pixel has nothing more to offer.
            const bool more =
                wideRow.last - wideRow.first > 1 || column.wide.last - column.wide.first > 1;
            if (color == 0 && more) {
                for (int sy = wideRow.first; sy < wideRow.last; ++sy) {
                    const uint8_t* line = screen.pixels + sy * kScreenWidth;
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

std::string encodeTerminalPicture(const Screen& screen, const TerminalFormat& format,
                                  const PictureLayout& layout, const TerminalSize& size) {
    if (layout.columns < 1 || layout.rows < 1) return {};
    const std::vector<uint8_t> samples =
        sampleScreen(screen, layout.pictureWidth, layout.pictureHeight, layout.reach);
    const size_t stride = static_cast<size_t>(layout.width) * 3;
    std::vector<guint8> rgb(stride * static_cast<size_t>(layout.height), 0);
    for (int y = 0; y < layout.pictureHeight; ++y) {
        guint8* out = rgb.data() + static_cast<size_t>(y) * stride;
        const uint8_t* in = samples.data() + static_cast<size_t>(y) * layout.pictureWidth;
        for (int x = 0; x < layout.pictureWidth; ++x) {
            const PaletteColor& c = kPalette[in[x]];
            *out++ = c.red;
            *out++ = c.green;
            *out++ = c.blue;
        }
    }

    ChafaCanvasConfig* config = chafa_canvas_config_new();
    chafa_canvas_config_set_geometry(config, layout.columns, layout.rows);
    chafa_canvas_config_set_cell_geometry(config, size.cellWidth, size.cellHeight);
    chafa_canvas_config_set_pixel_mode(config, pixelMode(format.protocol));
    chafa_canvas_config_set_canvas_mode(config, canvasMode(format));
    // The colours are flat and few: no dithering, no contrast boost, and each cell takes colours
    // that are really there rather than their average.
    chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
    chafa_canvas_config_set_preprocessing_enabled(config, FALSE);
    chafa_canvas_config_set_color_extractor(config, CHAFA_COLOR_EXTRACTOR_MEDIAN);
    // Cell skipping and repeats would leave an earlier picture showing through or need sequences
    // that not every terminal has.
    chafa_canvas_config_set_optimizations(config, CHAFA_OPTIMIZATION_REUSE_ATTRIBUTES);
    // Block elements only: the line-drawing and letter-like symbols that chafa may also pick
    // read as stray characters in a picture this coarse.
    ChafaSymbolMap* symbols = chafa_symbol_map_new();
    chafa_symbol_map_add_by_tags(
        symbols, static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_SPACE));
    chafa_canvas_config_set_symbol_map(config, symbols);
    chafa_symbol_map_unref(symbols);
    ChafaCanvas* canvas = chafa_canvas_new(config);
    chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGB8, rgb.data(), layout.width, layout.height,
                                 static_cast<gint>(stride));
    // The fall-back terminal knows every sequence; the format already says which to use.
    ChafaTermInfo* info = chafa_term_db_get_fallback_info(chafa_term_db_get_default());
    GString* printed = chafa_canvas_print(canvas, info);
    std::string bytes(printed->str, printed->len);
    g_string_free(printed, TRUE);
    chafa_term_info_unref(info);
    chafa_canvas_unref(canvas);
    chafa_canvas_config_unref(config);
    return bytes;
}
