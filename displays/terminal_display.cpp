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

#include "displays/terminal_display.h"
#include "terminal/terminal_format.h"
#include "terminal/terminal_picture.h"
#include "terminal/terminal_session.h"

namespace {
// Under the picture: the closing line, and the line the cursor waits on after it.
constexpr int kRowsBelowPicture = 2;

class TerminalDisplay final : public Display {
public:
    TerminalDisplay(TerminalFormat format, CellSize cell) : format_(format), cell_(cell) {}

    void show(const Screen& screen) override {
        const bool changed = std::memcmp(screen.pixels, shown_.pixels, sizeof shown_.pixels) != 0;
        if (changed) {
            const TerminalSize size = currentTerminalSize(cell_);
            const int rowsBelow = kRowsBelowPicture + static_cast<int>(notes_.size());
            const PictureLayout layout =
                pictureLayout(size, format_.protocol, rowsBelow, kScreenWidth, kScreenHeight);
            // With no room at all nothing is drawn, and a later show may find some.
            if (layout.columns > 0 && !failed_) {
                // From the top-left corner, over whatever was written since the mode was entered;
                // then the cursor goes to the line under the picture, where an image protocol
                // may not leave it.
                try {
                    std::string bytes = "\x1b[H\x1b[J";
                    bytes += encodeTerminalPicture(screen.pixels, kScreenWidth, kScreenHeight,
                                                   format_, layout, size);
                    bytes += "\x1b[" + std::to_string(layout.rows + 1) + ";1H";
                    std::fflush(stdout);
                    writeToTerminal(STDOUT_FILENO, bytes);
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
            writeToTerminal(STDERR_FILENO, lines);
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
    TerminalSession session;
    if (!startTerminalSession(session, reason)) return nullptr;
    const TerminalSize size = currentTerminalSize(session.cell);
    if (pictureLayout(size, session.format.protocol, kRowsBelowPicture, kScreenWidth, kScreenHeight)
            .columns == 0) {
        reason = "the terminal is too small (" + std::to_string(size.columns) + " columns, " +
                 std::to_string(size.rows) + " rows)";
        return nullptr;
    }
    // Entering the mode clears the display, as switching a real screen into graphics does.
    std::fflush(stdout);
    writeToTerminal(STDOUT_FILENO, "\x1b[H\x1b[2J");
    auto display = std::make_unique<TerminalDisplay>(session.format, session.cell);
    if (!session.note.empty()) display->note(session.note);
    return display;
}
