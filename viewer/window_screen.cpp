// The viewer in a desktop window: frames 1:1 at the window's size, the status in the title.
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "viewer/frame.h"
#include "viewer/viewer_screen.h"
#include "window/canvas_window.h"

namespace {
// Shows the viewer's frames in a desktop window and collects that window's events.
// openWindowScreen picks the colours, opens the window and hands its ownership to a WindowScreen.
// From then on show remembers the canvas it was given, and present puts that same canvas up again.
constexpr int kWaitSliceMs = 250;  // between looks at a lost connection

class WindowScreen final : public ViewerScreen {
public:
    explicit WindowScreen(std::unique_ptr<CanvasWindow> window) : window_(std::move(window)) {}

    int width() const override { return window_->width(); }
    int height() const override { return window_->height(); }

    void waitEvents(std::vector<CanvasEvent>& events, int timeoutMs) override {
        const size_t before = events.size();
        // With a negative timeout this time is already past, but millisecondsLeft then ignores it
        // and gives -1.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        // Compares with the count on entry, as the caller's list may already hold events. A slice
        // that ends without any starts another: a timeout of 600 ms is waited as about 250, 250
        // and 100.
        while (events.size() == before) {
            const int left = millisecondsLeft(timeoutMs >= 0, until);
            if (left == 0) return;
            window_->waitEvents(left < 0 ? kWaitSliceMs : std::min(left, kWaitSliceMs), events);
        }
    }

    void show(const Canvas& canvas, const std::string& status) override {
        window_->show(canvas, CanvasPlacement::topLeft);
        window_->setTitle(status);
        // Only the address is kept, so the canvas must outlive any later present.
        last_ = &canvas;
    }

    void present() override {
        // Does nothing until a first frame has been shown.
        if (last_ != nullptr) window_->show(*last_, CanvasPlacement::topLeft);
    }

    void say(const std::string& line, bool problem) override {
        std::FILE* to = problem ? stderr : stdout;
        std::fprintf(to, "%s\n", line.c_str());
        std::fflush(to);
    }

private:
    std::unique_ptr<CanvasWindow> window_;
    const Canvas* last_ = nullptr;
};
}  // namespace

std::unique_ptr<ViewerScreen> openWindowScreen(int width, int height, int colors,
                                               std::string& reason,
                                               const std::vector<PaletteColor>* table) {
    // A given table takes precedence over the number of colours.
    const FrameColors palette = table != nullptr
                                    ? FrameColors{table->data(), static_cast<int>(table->size())}
                                    : frameColors(colors);
    WindowRequest request;
    request.width = width;
    request.height = height;
    request.title = "surfaces-view";
    request.colors = palette.palette;
    request.count = palette.count;
    auto window = openCanvasWindow(request, reason);
    if (window == nullptr) return nullptr;
    return std::make_unique<WindowScreen>(std::move(window));
}
