// The viewer in the terminal: frames at the pixel area the terminal gives, redrawn in place, the
// status on the line under them, keys from standard input in key-at-a-time mode.
#include <unistd.h>

#include <chrono>

#include "console/keyboard.h"
#include "console/terminal_mode.h"
#include "terminal/canvas_terminal.h"
#include "viewer/frame.h"
#include "viewer/key_reader.h"
#include "viewer/viewer_screen.h"

namespace {
class TerminalScreen final : public ViewerScreen {
public:
    explicit TerminalScreen(std::unique_ptr<CanvasTerminal> terminal)
        : terminal_(std::move(terminal)),
          keys_(STDIN_FILENO, terminal_->resizeFd(), console::takeGivenBackBytes()) {}

    int width() const override { return terminal_->width(); }
    int height() const override { return terminal_->height(); }

    void waitEvents(std::vector<CanvasEvent>& events, int timeoutMs) override {
        const size_t before = events.size();
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (events.size() == before) {
            const int left = millisecondsLeft(timeoutMs >= 0, until);
            if (left == 0) return;
            keys_.readKeys(left, events);
            const CanvasTerminal::Resize resize = terminal_->takeResize();
            if (resize == CanvasTerminal::Resize::newSize) {
                CanvasEvent resized;
                resized.kind = CanvasEvent::Kind::resize;
                resized.width = terminal_->width();
                resized.height = terminal_->height();
                events.push_back(resized);
            } else if (resize == CanvasTerminal::Resize::sameSize) {
                // Cleared for a new size that gives the same canvas: shown again.
                CanvasEvent exposed;
                exposed.kind = CanvasEvent::Kind::expose;
                events.push_back(exposed);
            }
        }
    }

    void show(const Canvas& canvas, const std::string& status) override {
        last_ = &canvas;
        status_ = status;
        terminal_->show(canvas, message_.empty() ? status : status + "  " + message_);
        message_.clear();
    }

    void present() override {
        if (last_ != nullptr) terminal_->show(*last_, status_);
    }

    // Under the picture, where a line of its own would scroll it away; lines said before the
    // next frame are kept together.
    void say(const std::string& line, bool) override {
        message_ = last_ == nullptr && !message_.empty() ? message_ + "  " + line : line;
        if (last_ != nullptr) terminal_->show(*last_, status_ + "  " + message_);
    }

private:
    std::unique_ptr<CanvasTerminal> terminal_;
    KeyReader keys_;
    const Canvas* last_ = nullptr;
    std::string status_;
    std::string message_;
};
}  // namespace

std::unique_ptr<ViewerScreen> openTerminalScreen(int colors, std::string& reason,
                                                 const std::vector<PaletteColor>* table) {
    std::string note;
    const FrameColors palette = table != nullptr
                                    ? FrameColors{table->data(), static_cast<int>(table->size())}
                                    : frameColors(colors);
    // Key-at-a-time first: only then is the terminal asked what it shows (its replies must come
    // back unechoed and at once), as the menu program asks it.
    if (::isatty(STDIN_FILENO) == 1) console::startTerminalMode();
    auto terminal = openCanvasTerminal(palette.palette, palette.count, reason, note);
    if (terminal == nullptr) return nullptr;
    auto screen = std::make_unique<TerminalScreen>(std::move(terminal));
    // Written before the clear it would vanish; under the first picture it stays.
    if (!note.empty()) screen->say(note, true);
    return screen;
}
