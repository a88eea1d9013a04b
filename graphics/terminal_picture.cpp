// The picture in the terminal: its layout in cells, the sampled screen, the image encoders and
// chafa's rendering of symbols.
#include "graphics/terminal_picture.h"

#include <chafa.h>

#include <algorithm>
#include <cmath>

#include "graphics/sixel_image.h"
#include "graphics/terminal_image.h"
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

ChafaCanvasMode canvasMode(TerminalColors colors) {
    switch (colors) {
        case TerminalColors::direct:
            return CHAFA_CANVAS_MODE_TRUECOLOR;
        case TerminalColors::colors240:
            return CHAFA_CANVAS_MODE_INDEXED_240;
        case TerminalColors::console:
            return CHAFA_CANVAS_MODE_INDEXED_16_8;
        case TerminalColors::colors16:
            break;
    }
    return CHAFA_CANVAS_MODE_INDEXED_16;
}

// The block symbols of a PC console font: full block, the four halves, the three shades.
constexpr gunichar kConsoleBlocks[] = {0x2588, 0x2580, 0x2584, 0x258C,
                                       0x2590, 0x2591, 0x2592, 0x2593};

void appendUtf8(std::string& out, gunichar c) {
    char buffer[8];
    out.append(buffer, static_cast<size_t>(g_unichar_to_utf8(c, buffer)));
}

// The canvas as the Linux console takes it: SGR 30-37 and 40-47, with bold for the bright
// foregrounds (which is how the console shows them), rows ended as chafa ends them.
std::string printForConsole(ChafaCanvas* canvas, int columns, int rows) {
    std::string out;
    for (int y = 0; y < rows; ++y) {
        int shownFg = -1;
        int shownBg = -1;
        for (int x = 0; x < columns; ++x) {
            gint fg = 0;
            gint bg = 0;
            chafa_canvas_get_raw_colors_at(canvas, x, y, &fg, &bg);
            fg = std::clamp(fg, 0, 15);
            bg = std::clamp(bg, 0, 7);
            if (fg != shownFg || bg != shownBg) {
                out += fg >= 8 ? "\x1b[1;3" : "\x1b[22;3";
                out += static_cast<char>('0' + (fg & 7));
                out += ";4";
                out += static_cast<char>('0' + bg);
                out += 'm';
                shownFg = fg;
                shownBg = bg;
            }
            appendUtf8(out, chafa_canvas_get_char_at(canvas, x, y));
        }
        out += "\x1b[0m";
        if (y + 1 < rows) out += '\n';
    }
    return out;
}

std::string encodeSymbols(const uint8_t* pixels, int width, int height, const PaletteColor* palette,
                          int count, TerminalColors colors, const SymbolCells& cells) {
    const int mask = count - 1;
    const size_t stride = static_cast<size_t>(width) * 3;
    std::vector<guint8> rgb(stride * static_cast<size_t>(height));
    guint8* out = rgb.data();
    const size_t area = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (size_t i = 0; i < area; ++i) {
        const PaletteColor& c = palette[pixels[i] & mask];
        *out++ = c.red;
        *out++ = c.green;
        *out++ = c.blue;
    }

    ChafaCanvasConfig* config = chafa_canvas_config_new();
    chafa_canvas_config_set_geometry(config, cells.columns, cells.rows);
    chafa_canvas_config_set_cell_geometry(config, cells.cellWidth, cells.cellHeight);
    chafa_canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_SYMBOLS);
    chafa_canvas_config_set_canvas_mode(config, canvasMode(colors));
    // The colours are flat and few: no dithering, no contrast boost, and each cell takes colours
    // that are really there rather than their average.
    chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
    chafa_canvas_config_set_preprocessing_enabled(config, FALSE);
    chafa_canvas_config_set_color_extractor(config, CHAFA_COLOR_EXTRACTOR_MEDIAN);
    // Cell skipping and repeats would leave an earlier picture showing through or need sequences
    // that not every terminal has.
    chafa_canvas_config_set_optimizations(config, CHAFA_OPTIMIZATION_REUSE_ATTRIBUTES);
    // Block elements only: the line-drawing and letter-like symbols that chafa may also pick
    // read as stray characters in a picture this coarse. A console font has but a few of them.
    ChafaSymbolMap* symbols = chafa_symbol_map_new();
    if (colors == TerminalColors::console) {
        chafa_symbol_map_add_by_tags(symbols, CHAFA_SYMBOL_TAG_SPACE);
        for (const gunichar c : kConsoleBlocks) chafa_symbol_map_add_by_range(symbols, c, c);
    } else {
        chafa_symbol_map_add_by_tags(
            symbols, static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_SPACE));
    }
    chafa_canvas_config_set_symbol_map(config, symbols);
    chafa_symbol_map_unref(symbols);
    ChafaCanvas* canvas = chafa_canvas_new(config);
    chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGB8, rgb.data(), width, height,
                                 static_cast<gint>(stride));
    std::string bytes;
    if (colors == TerminalColors::console) {
        bytes = printForConsole(canvas, cells.columns, cells.rows);
    } else {
        // The fall-back terminal knows every sequence; the format already says which to use.
        ChafaTermInfo* info = chafa_term_db_get_fallback_info(chafa_term_db_get_default());
        GString* printed = chafa_canvas_print(canvas, info);
        bytes.assign(printed->str, printed->len);
        g_string_free(printed, TRUE);
        chafa_term_info_unref(info);
    }
    chafa_canvas_unref(canvas);
    chafa_canvas_config_unref(config);
    return bytes;
}
}  // namespace

PictureLayout pictureLayout(const TerminalSize& size, TerminalProtocol protocol, int rowsBelow) {
    PictureLayout layout{0, 0, 0, 0, 0};
    const bool symbols = protocol == TerminalProtocol::symbols;
    const int columns = symbols ? std::min(size.columns, kMostSymbolColumns) : size.columns;
    const int rows =
        symbols ? std::min(size.rows - rowsBelow, kMostSymbolRows) : size.rows - rowsBelow;
    if (columns < 1 || rows < 1 || size.cellWidth < 1 || size.cellHeight < 1) return layout;
    double fit = std::min({static_cast<double>(columns) * size.cellWidth / kScreenWidth,
                           static_cast<double>(rows) * size.cellHeight / kScreenHeight,
                           static_cast<double>(kLargestScale)});
    if (!symbols && size.imageWidth > 0 && size.imageHeight > 0) {
        fit = std::min({fit, static_cast<double>(size.imageWidth) / kScreenWidth,
                        static_cast<double>(size.imageHeight) / kScreenHeight});
    }
    if (symbols) {
        layout.columns = std::clamp(
            static_cast<int>(std::lround(kScreenWidth * fit / size.cellWidth)), 1, columns);
        layout.rows = std::clamp(
            static_cast<int>(std::lround(kScreenHeight * fit / size.cellHeight)), 1, rows);
        layout.width = layout.columns * kSymbolPixels;
        layout.height = layout.rows * kSymbolPixels;
        // A cell shows at most two colours in a pattern of its symbols, and a line one eighth of
        // a cell wide mostly loses against the black around it. Widened by one image pixel each
        // way, a line takes three eighths of a cell and shows.
        layout.reach = 1;
        return layout;
    }
    const double scale = fit >= 1.0 ? std::floor(fit) : fit;
    layout.width = std::max(1, static_cast<int>(kScreenWidth * scale));
    layout.height = std::max(1, static_cast<int>(kScreenHeight * scale));
    layout.columns = (layout.width + size.cellWidth - 1) / size.cellWidth;
    layout.rows = (layout.height + size.cellHeight - 1) / size.cellHeight;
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

std::string encodeTerminalPicture(const Screen& screen, const TerminalFormat& format,
                                  const PictureLayout& layout, const TerminalSize& size) {
    if (layout.columns < 1 || layout.rows < 1) return {};
    const bool symbols = format.protocol == TerminalProtocol::symbols;
    const std::vector<uint8_t> samples =
        sampleScreen(screen, layout.width, layout.height, symbols ? layout.reach : 0);
    return encodeTerminalPixels(samples.data(), layout.width, layout.height, kPalette, kPaletteSize,
                                format,
                                {layout.columns, layout.rows, size.cellWidth, size.cellHeight});
}
