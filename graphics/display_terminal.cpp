// The terminal back end: the screen drawn into the terminal itself, from its top-left corner,
// whenever the program is about to write text or wait for a key and the screen has changed.
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "console/terminal_query.h"
#include "graphics/display.h"
#include "graphics/terminal_answers.h"
#include "graphics/terminal_format.h"
#include "graphics/terminal_picture.h"
#include "text/quote.h"

extern char** environ;

namespace {
// Under the picture: the closing line, and the line the cursor waits on after it.
constexpr int kRowsBelowPicture = 2;
// A terminal that tells its pixel size neither through the kernel nor when asked is taken to have
// cells of this size.
constexpr int kFallbackCellWidth = 10;
constexpr int kFallbackCellHeight = 20;
constexpr int kWriteStallMs = 2000;
// The largest sixel image of a terminal that does not tell: xterm's default, beyond which it
// shows nothing at all.
constexpr int kUntoldSixelWidth = 1000;
constexpr int kUntoldSixelHeight = 1000;

// What the terminal's answers add to its size: cells of this size when the kernel does not know
// them, and the largest image it shows.
struct CellSize {
    int width;
    int height;
    int imageWidth = 0;
    int imageHeight = 0;
};

// The terminal's size now; cells of `cell` pixels when the terminal does not give its size in
// pixels.
TerminalSize currentTerminalSize(CellSize cell) {
    winsize window{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &window) != 0 || window.ws_col == 0 ||
        window.ws_row == 0) {
        return {80, 24, cell.width, cell.height, cell.imageWidth, cell.imageHeight};
    }
    TerminalSize size{window.ws_col,
                      window.ws_row,
                      window.ws_xpixel / window.ws_col,
                      window.ws_ypixel / window.ws_row,
                      cell.imageWidth,
                      cell.imageHeight};
    if (size.cellWidth == 0 || size.cellHeight == 0) {
        size.cellWidth = cell.width;
        size.cellHeight = cell.height;
    }
    return size;
}

// The cell size that the terminal's answers give, or the usual one.
CellSize cellSizeOf(const TerminalAnswers& answers) {
    if (answers.cellWidth > 0 && answers.cellHeight > 0) {
        return {answers.cellWidth, answers.cellHeight};
    }
    winsize window{};
    if (answers.areaWidth > 0 && answers.areaHeight > 0 &&
        ioctl(STDOUT_FILENO, TIOCGWINSZ, &window) == 0 && window.ws_col > 0 && window.ws_row > 0 &&
        answers.areaWidth >= window.ws_col && answers.areaHeight >= window.ws_row) {
        return {answers.areaWidth / window.ws_col, answers.areaHeight / window.ws_row};
    }
    return {kFallbackCellWidth, kFallbackCellHeight};
}

// That cell size, and the largest image when the picture is one.
CellSize answeredCellSize(const TerminalAnswers& answers, TerminalProtocol protocol) {
    CellSize cell = cellSizeOf(answers);
    if (protocol == TerminalProtocol::sixel) {
        const bool told = answers.sixelWidth > 0 && answers.sixelHeight > 0;
        cell.imageWidth = told ? answers.sixelWidth : kUntoldSixelWidth;
        cell.imageHeight = told ? answers.sixelHeight : kUntoldSixelHeight;
    }
    return cell;
}

// Writes all the bytes, through interrupted calls and short writes. A descriptor left
// non-blocking by another program is waited on; one that stays blocked or fails is given up,
// as the terminal is then not being read.
void writeAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd ready{fd, POLLOUT, 0};
            if (poll(&ready, 1, kWriteStallMs) <= 0) return;
        } else {
            return;
        }
    }
}

class TerminalDisplay final : public Display {
public:
    TerminalDisplay(TerminalFormat format, CellSize cell) : format_(format), cell_(cell) {}

    void show(const Screen& screen) override {
        const bool changed = std::memcmp(screen.pixels, shown_.pixels, sizeof shown_.pixels) != 0;
        if (changed) {
            const TerminalSize size = currentTerminalSize(cell_);
            const int rowsBelow = kRowsBelowPicture + static_cast<int>(notes_.size());
            const PictureLayout layout = pictureLayout(size, format_.protocol, rowsBelow);
            // With no room at all nothing is drawn, and a later show may find some.
            if (layout.columns > 0 && !failed_) {
                // From the top-left corner, over whatever was written since the mode was entered;
                // then the cursor goes to the line under the picture, where an image protocol
                // may not leave it.
                try {
                    std::string bytes = "\x1b[H\x1b[J";
                    bytes += encodeTerminalPicture(screen, format_, layout, size);
                    bytes += "\x1b[" + std::to_string(layout.rows + 1) + ";1H";
                    std::fflush(stdout);
                    writeAll(STDOUT_FILENO, bytes);
                    std::memcpy(shown_.pixels, screen.pixels, sizeof shown_.pixels);
                } catch (const std::bad_alloc&) {
                    // From here on the screen is drawn off screen only, as with no terminal.
                    failed_ = true;
                    notes_.push_back(
                        "the terminal cannot show the screen (out of memory for its picture); "
                        "using off-screen drawing instead");
                }
            }
        }
        if (!notes_.empty()) {
            std::string lines;
            for (const std::string& note : notes_) lines += note + "\n";
            notes_.clear();
            std::fflush(stderr);
            writeAll(STDERR_FILENO, lines);
        }
    }

    // Written under the picture when it is shown, as the picture starts at the top-left corner
    // and would cover anything written before it.
    void note(const std::string& line) override { notes_.push_back(line); }

private:
    TerminalFormat format_;
    CellSize cell_;
    bool failed_ = false;
    std::vector<std::string> notes_;
    Screen shown_{};  // a freshly cleared terminal shows what an all-black screen would
};
}  // namespace

std::unique_ptr<Display> openTerminalDisplay(std::string& reason) {
    if (isatty(STDOUT_FILENO) != 1) {
        reason = "standard output is not a terminal";
        return nullptr;
    }
    const char* term = std::getenv("TERM");
    const char* forced = std::getenv(kTerminalSetting);
    const bool dumb = term == nullptr || term[0] == '\0' || std::strcmp(term, "dumb") == 0;
    if (dumb && (forced == nullptr || forced[0] == '\0')) {
        reason =
            "the terminal shows no colours (TERM=" + shellQuote(term != nullptr ? term : "") + ")";
        return nullptr;
    }
    // Asked before the first picture, and only where the answers are the terminal's own.
    TerminalAnswers answers;
    const bool asked = worthAsking(environ) && console::canAskTerminal();
    if (asked)
        answers = readTerminalAnswers(console::askTerminal(kTerminalQuestions, kTerminalAnswerMs));
    std::string note;
    const TerminalFormat format = chooseTerminalFormat(environ, asked ? &answers : nullptr, note);
    const CellSize cell = answeredCellSize(answers, format.protocol);
    const TerminalSize size = currentTerminalSize(cell);
    if (pictureLayout(size, format.protocol, kRowsBelowPicture).columns == 0) {
        reason = "the terminal is too small (" + std::to_string(size.columns) + " columns, " +
                 std::to_string(size.rows) + " rows)";
        return nullptr;
    }
    // Entering the mode clears the display, as switching a real screen into graphics does.
    std::fflush(stdout);
    writeAll(STDOUT_FILENO, "\x1b[H\x1b[2J");
    auto display = std::make_unique<TerminalDisplay>(format, cell);
    if (!note.empty()) display->note(note);
    return display;
}
