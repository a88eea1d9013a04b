// Canvases in the terminal through chafa: an image protocol at the cells' own pixels, or block
// symbols over a grid of two by four pixels a cell, redrawn in place on every frame.
#include "graphics/canvas_terminal.h"

#include <chafa.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "graphics/terminal_format.h"
#include "raster/palette.h"

extern char** environ;

namespace {
constexpr int kRowsBelow = 2;  // the status line, and the line the cursor rests on
// A terminal that does not tell its pixel size is taken to have cells of this size.
constexpr int kFallbackCellWidth = 10;
constexpr int kFallbackCellHeight = 20;
// Symbols: the canvas pixels a cell shows, and the image pixels chafa works on in a cell.
constexpr int kSymbolColumns = 2, kSymbolRows = 4, kSymbolPixels = 8;
constexpr int kWriteStallMs = 2000;

// Synchronized output: the terminal shows the frame once it is complete (ignored elsewhere).
constexpr const char* kBeginUpdate = "\x1b[?2026h";
constexpr const char* kEndUpdate = "\x1b[?2026l";

int resizePipe[2] = {-1, -1};

void noteResize(int) {
    const int saved = errno;
    const char byte = 1;
    (void)!write(resizePipe[1], &byte, 1);
    errno = saved;
}

struct Cells {
    int columns, rows, cellWidth, cellHeight;
};

Cells currentCells() {
    winsize window{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &window) != 0 || window.ws_col == 0 ||
        window.ws_row == 0) {
        return {80, 24, kFallbackCellWidth, kFallbackCellHeight};
    }
    Cells cells{window.ws_col, window.ws_row, window.ws_xpixel / window.ws_col,
                window.ws_ypixel / window.ws_row};
    if (cells.cellWidth == 0 || cells.cellHeight == 0) {
        cells.cellWidth = kFallbackCellWidth;
        cells.cellHeight = kFallbackCellHeight;
    }
    return cells;
}

// Writes all the bytes, through interrupted calls and short writes; a terminal that stays
// blocked is given up, as nobody reads it then.
void writeAll(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd ready{STDOUT_FILENO, POLLOUT, 0};
            if (poll(&ready, 1, kWriteStallMs) <= 0) return;
        } else {
            return;
        }
    }
}

class ChafaTerminal final : public CanvasTerminal {
public:
    explicit ChafaTerminal(TerminalFormat format) : format_(format) { takeSize(); }

    ~ChafaTerminal() override {
        writeAll("\x1b[" + std::to_string(pictureRows_ + 2) + ";1H\x1b[?25h");
        signal(SIGWINCH, SIG_DFL);
    }

    int width() const override { return width_; }
    int height() const override { return height_; }
    int resizeFd() const override { return resizePipe[0]; }

    Resize takeResize() override {
        char buffer[64];
        bool resized = false;
        while (read(resizePipe[0], buffer, sizeof buffer) > 0) resized = true;
        if (!resized) return Resize::none;
        const int oldWidth = width_, oldHeight = height_;
        takeSize();
        // What the old picture left outside the new one goes.
        writeAll("\x1b[H\x1b[2J");
        return width_ != oldWidth || height_ != oldHeight ? Resize::newSize : Resize::sameSize;
    }

    void show(const Canvas& canvas, const std::string& status) override {
        std::string bytes = kBeginUpdate;
        // A kitty image stays until deleted; the new one takes its place.
        if (format_.protocol == TerminalProtocol::kitty) bytes += "\x1b_Ga=d\x1b\\";
        bytes += "\x1b[H";
        bytes += encode(canvas);
        bytes += "\x1b[" + std::to_string(pictureRows_ + 1) + ";1H";
        bytes += status.substr(0, static_cast<size_t>(cells_.columns));
        bytes += "\x1b[K";
        bytes += kEndUpdate;
        std::fflush(stdout);
        writeAll(bytes);
    }

private:
    void takeSize() {
        cells_ = currentCells();
        pictureColumns_ = std::max(1, cells_.columns);
        pictureRows_ = std::max(1, cells_.rows - kRowsBelow);
        if (format_.protocol == TerminalProtocol::symbols) {
            width_ = pictureColumns_ * kSymbolColumns;
            height_ = pictureRows_ * kSymbolRows;
        } else {
            width_ = pictureColumns_ * cells_.cellWidth;
            height_ = pictureRows_ * cells_.cellHeight;
        }
    }

    ChafaCanvasMode canvasMode() const {
        switch (format_.protocol) {
            case TerminalProtocol::sixel:
                // chafa's own quantiser shifts these flat colours; its fixed 240 colours hold a
                // close match of each.
                return CHAFA_CANVAS_MODE_INDEXED_240;
            case TerminalProtocol::kitty:
            case TerminalProtocol::iterm:
                return CHAFA_CANVAS_MODE_TRUECOLOR;
            case TerminalProtocol::symbols:
                break;
        }
        switch (format_.colors) {
            case TerminalColors::direct:
                return CHAFA_CANVAS_MODE_TRUECOLOR;
            case TerminalColors::colors240:
                return CHAFA_CANVAS_MODE_INDEXED_240;
            case TerminalColors::colors16:
                break;
        }
        return CHAFA_CANVAS_MODE_INDEXED_16;
    }

    ChafaPixelMode pixelMode() const {
        switch (format_.protocol) {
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

    // The canvas as RGB at the image size chafa is given: 1:1 for images; for symbols each
    // canvas pixel becomes a block of the cell's work area, so a one-pixel line fills a quarter
    // of a cell's width and shows.
    std::string encode(const Canvas& canvas) const {
        const bool symbols = format_.protocol == TerminalProtocol::symbols;
        const int blockX = symbols ? kSymbolPixels / kSymbolColumns : 1;
        const int blockY = symbols ? kSymbolPixels / kSymbolRows : 1;
        const int imageWidth = canvas.width * blockX;
        const int imageHeight = canvas.height * blockY;
        const size_t stride = static_cast<size_t>(imageWidth) * 3;
        std::vector<guint8> rgb(stride * static_cast<size_t>(imageHeight));
        for (int y = 0; y < imageHeight; ++y) {
            const uint8_t* in =
                canvas.pixels.data() + static_cast<size_t>(y / blockY) * canvas.width;
            guint8* out = rgb.data() + static_cast<size_t>(y) * stride;
            for (int x = 0; x < imageWidth; ++x) {
                const PaletteColor& c = kPalette[in[x / blockX] & 0x0F];
                *out++ = c.red;
                *out++ = c.green;
                *out++ = c.blue;
            }
        }
        ChafaCanvasConfig* config = chafa_canvas_config_new();
        chafa_canvas_config_set_geometry(config, pictureColumns_, pictureRows_);
        chafa_canvas_config_set_cell_geometry(config, symbols ? kSymbolPixels : cells_.cellWidth,
                                              symbols ? kSymbolPixels : cells_.cellHeight);
        chafa_canvas_config_set_pixel_mode(config, pixelMode());
        chafa_canvas_config_set_canvas_mode(config, canvasMode());
        // Flat colours, few of them: no dithering or contrast boost, and each cell takes colours
        // that are really there rather than their average.
        chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
        chafa_canvas_config_set_preprocessing_enabled(config, FALSE);
        chafa_canvas_config_set_color_extractor(config, CHAFA_COLOR_EXTRACTOR_MEDIAN);
        // Every cell is written: skipping cells would leave the last frame showing through.
        chafa_canvas_config_set_optimizations(config, CHAFA_OPTIMIZATION_REUSE_ATTRIBUTES);
        ChafaSymbolMap* map = chafa_symbol_map_new();
        chafa_symbol_map_add_by_tags(
            map, static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_SPACE));
        chafa_canvas_config_set_symbol_map(config, map);
        chafa_symbol_map_unref(map);
        ChafaCanvas* chafa = chafa_canvas_new(config);
        chafa_canvas_draw_all_pixels(chafa, CHAFA_PIXEL_RGB8, rgb.data(), imageWidth, imageHeight,
                                     static_cast<gint>(stride));
        ChafaTermInfo* info = chafa_term_db_get_fallback_info(chafa_term_db_get_default());
        GString* printed = chafa_canvas_print(chafa, info);
        std::string bytes(printed->str, printed->len);
        g_string_free(printed, TRUE);
        chafa_term_info_unref(info);
        chafa_canvas_unref(chafa);
        chafa_canvas_config_unref(config);
        return bytes;
    }

    TerminalFormat format_;
    Cells cells_{};
    int pictureColumns_ = 1, pictureRows_ = 1;
    int width_ = 1, height_ = 1;
};
}  // namespace

std::unique_ptr<CanvasTerminal> openCanvasTerminal(std::string& reason, std::string& note) {
    if (isatty(STDOUT_FILENO) != 1) {
        reason = "standard output is not a terminal";
        return nullptr;
    }
    const char* term = std::getenv("TERM");
    const char* forced = std::getenv(kTerminalSetting);
    const bool dumb = term == nullptr || term[0] == '\0' || std::strcmp(term, "dumb") == 0;
    if (dumb && (forced == nullptr || forced[0] == '\0')) {
        reason = std::string("the terminal shows no colours (TERM=") +
                 (term != nullptr ? term : "") + ")";
        return nullptr;
    }
    const Cells cells = currentCells();
    if (cells.columns < 1 || cells.rows <= kRowsBelow) {
        reason = "the terminal is too small (" + std::to_string(cells.columns) + " columns, " +
                 std::to_string(cells.rows) + " rows)";
        return nullptr;
    }
    if (resizePipe[0] < 0 && pipe2(resizePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        reason = std::string("cannot watch the terminal's size: ") + std::strerror(errno);
        return nullptr;
    }
    struct sigaction action {};
    action.sa_handler = noteResize;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &action, nullptr);
    note.clear();
    const TerminalFormat format = chooseTerminalFormat(environ, note);
    std::fflush(stdout);
    writeAll("\x1b[?25l\x1b[H\x1b[2J");
    return std::make_unique<ChafaTerminal>(format);
}
