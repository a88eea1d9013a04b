// The symbols encoder: the pixels as RGB for chafa, its canvas printed with the fall-back
// terminal's sequences, or by hand for the Linux console.
#include "encoders/symbol_image.h"

#include <chafa.h>

#include <algorithm>
#include <vector>

namespace {
ChafaCanvasMode canvasMode(SymbolColors colors) {
    switch (colors) {
        case SymbolColors::direct:
            return CHAFA_CANVAS_MODE_TRUECOLOR;
        case SymbolColors::colors240:
            return CHAFA_CANVAS_MODE_INDEXED_240;
        case SymbolColors::console:
            return CHAFA_CANVAS_MODE_INDEXED_16_8;
        case SymbolColors::colors16:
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

}  // namespace

std::string encodeSymbols(const uint8_t* pixels, int width, int height, const PaletteColor* palette,
                          int count, SymbolColors colors, const SymbolCells& cells) {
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
    if (colors == SymbolColors::console) {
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
    if (colors == SymbolColors::console) {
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
