// Canvases in the terminal: an image at the cells' own pixels, or block symbols over a grid of
// two by four pixels a cell, redrawn in place on every frame.
#include "terminal/canvas_terminal.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "terminal/terminal_picture.h"
#include "terminal/terminal_session.h"

namespace {
constexpr int kRowsBelow = 2;  // the status line, and the line the cursor rests on
// Symbols: the canvas pixels a cell shows, and the image pixels chafa works on in a cell.
constexpr int kSymbolColumns = 2, kSymbolRows = 4, kSymbolPixels = 8;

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

// The largest canvas an image gets, whatever the terminal claims: four times the screen either
// way, as for the program's own pictures; symbols take at most as many cells as there.
constexpr int kLargestImageWidth = 4 * 640;
constexpr int kLargestImageHeight = 4 * 480;

void writeAll(const std::string& bytes) {
    writeToTerminal(STDOUT_FILENO, bytes);
}

class TerminalCanvas final : public CanvasTerminal {
public:
    TerminalCanvas(const TerminalSession& session, const PaletteColor* colors, int count)
        : format_(session.format), cell_(session.cell), colors_(colors), count_(count) {
        takeSize();
    }

    ~TerminalCanvas() override {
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
        bytes += status.substr(0, static_cast<size_t>(columns_));
        bytes += "\x1b[K";
        bytes += kEndUpdate;
        std::fflush(stdout);
        writeAll(bytes);
    }

private:
    void takeSize() {
        const TerminalSize size = currentTerminalSize(cell_);
        columns_ = std::max(1, size.columns);
        const int rows = std::max(1, size.rows - kRowsBelow);
        if (format_.protocol == TerminalProtocol::symbols) {
            columns_ = std::min(columns_, kMostSymbolColumns);
            pictureRows_ = std::min(rows, kMostSymbolRows);
            width_ = columns_ * kSymbolColumns;
            height_ = pictureRows_ * kSymbolRows;
            return;
        }
        int largestWidth = kLargestImageWidth, largestHeight = kLargestImageHeight;
        if (size.imageWidth > 0 && size.imageHeight > 0) {
            largestWidth = std::min(largestWidth, size.imageWidth);
            largestHeight = std::min(largestHeight, size.imageHeight);
        }
        width_ = std::max(1, std::min(columns_ * size.cellWidth, largestWidth));
        height_ = std::max(1, std::min(rows * size.cellHeight, largestHeight));
        pictureRows_ = (height_ + size.cellHeight - 1) / size.cellHeight;
        cellWidth_ = size.cellWidth;
        cellHeight_ = size.cellHeight;
    }

    // Images go pixel for pixel; for symbols each canvas pixel becomes a block of the cell's
    // work area, so a one-pixel line fills a quarter of a cell's width and shows.
    std::string encode(const Canvas& canvas) const {
        if (format_.protocol != TerminalProtocol::symbols) {
            return encodeTerminalPixels(canvas.pixels.data(), canvas.width, canvas.height, colors_,
                                        count_, format_,
                                        {columns_, pictureRows_, cellWidth_, cellHeight_});
        }
        constexpr int blockX = kSymbolPixels / kSymbolColumns;
        constexpr int blockY = kSymbolPixels / kSymbolRows;
        const int imageWidth = canvas.width * blockX;
        const int imageHeight = canvas.height * blockY;
        std::vector<uint8_t> image(static_cast<size_t>(imageWidth) *
                                   static_cast<size_t>(imageHeight));
        uint8_t* out = image.data();
        for (int y = 0; y < imageHeight; ++y) {
            const uint8_t* in = canvas.pixels.data() +
                                static_cast<size_t>(y / blockY) * static_cast<size_t>(canvas.width);
            for (int x = 0; x < imageWidth; ++x) *out++ = in[x / blockX];
        }
        return encodeTerminalPixels(image.data(), imageWidth, imageHeight, colors_, count_, format_,
                                    {columns_, pictureRows_, kSymbolPixels, kSymbolPixels});
    }

    TerminalFormat format_;
    CellSize cell_;
    const PaletteColor* colors_;
    int count_;
    int columns_ = 1, pictureRows_ = 1;
    int cellWidth_ = 1, cellHeight_ = 1;
    int width_ = 1, height_ = 1;
};
}  // namespace
std::unique_ptr<CanvasTerminal> openCanvasTerminal(const PaletteColor* colors, int count,
                                                   std::string& reason, std::string& note) {
    if (count != 16 && count != 256) {
        reason = "cannot show " + std::to_string(count) + " colours, only 16 or 256";
        return nullptr;
    }
    TerminalSession session;
    if (!startTerminalSession(session, reason)) return nullptr;
    const TerminalSize size = currentTerminalSize(session.cell);
    if (size.columns < 1 || size.rows <= kRowsBelow) {
        reason = "the terminal is too small (" + std::to_string(size.columns) + " columns, " +
                 std::to_string(size.rows) + " rows)";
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
    note = session.note;
    std::fflush(stdout);
    writeAll("\x1b[?25l\x1b[H\x1b[2J");
    return std::make_unique<TerminalCanvas>(session, colors, count);
}
