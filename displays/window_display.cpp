// The window back end: the screen in the desktop window, in its exact palette colours, scaled by
// whole steps where the window allows and always with its 4:3 shape, drawn while the program
// draws at a pace that bounds its cost.
#include "displays/window_display.h"

#include <chrono>
#include <cstring>
#include <deque>
#include <vector>

#include "window/canvas_window.h"
#include "window/window_pace.h"

namespace {
constexpr unsigned kChangesPerClockLook = 256;
constexpr unsigned char kCloseKey = 27;
constexpr const char* kTitle = "Surfaces";
// While the program waits for a key, for a user who sees only the window.
constexpr const char* kAwaitingKeyTitle = "Surfaces - press a key to end";

double nowSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class WindowDisplay final : public Display {
public:
    explicit WindowDisplay(std::unique_ptr<CanvasWindow> window)
        : window_(std::move(window)), canvas_(kScreenWidth, kScreenHeight) {}

    void screenChanged(const Screen& screen) override {
        setAwaitingKey(false);
        if (++changes_ % kChangesPerClockLook != 0) return;
        const double now = nowSeconds();
        if (now < nextPump_) return;
        nextPump_ = now + kFastestRefreshSeconds;
        if (closed_) return;
        // Events wait in SDL's queue for pollEvents; pumping keeps the window answering meanwhile
        // and tells SDL the window's size now.
        window_->pumpEvents();
        if (now >= nextWindowDrawing(pace_, window_->pixelsNow())) render(screen);
    }

    void show(const Screen& screen) override {
        if (closed_) return;
        render(screen);
        redrawPending_ = false;
    }

    void awaitingKey() override { setAwaitingKey(true); }

    // While a redraw waits for its turn, the console must come back without an event: it then
    // looks every few milliseconds.
    int eventFd() const override { return redrawPending_ ? -1 : window_->eventFd(); }

    bool pollEvents(const Screen& screen, unsigned char& key) override {
        if (!closed_) handleEvents(screen);
        if (keys_.empty()) return false;
        key = keys_.front();
        keys_.pop_front();
        return true;
    }

private:
    // Takes every pending event, and redraws when an expose or resize asked for it and the pace
    // allows. One redraw at most, so that a storm of resizes cannot keep the program here; a
    // redraw may let Xlib read more, so the events are taken once more after it, and the call
    // returns only when SDL's queue and the connection were empty at the last look.
    void handleEvents(const Screen& screen) {
        takeEvents();
        if (!redrawPending_ || closed_) return;
        if (nowSeconds() < nextWindowDrawing(pace_, window_->pixelsNow())) return;
        render(screen);
        redrawPending_ = false;
        takeEvents();
    }

    void takeEvents() {
        std::vector<CanvasEvent> events;
        window_->waitEvents(0, events);
        for (const CanvasEvent& event : events) {
            switch (event.kind) {
                case CanvasEvent::Kind::key: {
                    const console::DecodedKey codes = console::keyCodes(event.key);
                    keys_.insert(keys_.end(), codes.codes, codes.codes + codes.count);
                    break;
                }
                case CanvasEvent::Kind::close:
                    // Closed by the user or by another client, or gone with the X server: that
                    // ends the wait as a key would.
                    closed_ = true;
                    keys_.push_back(kCloseKey);
                    break;
                case CanvasEvent::Kind::resize:
                case CanvasEvent::Kind::expose:
                    redrawPending_ = true;
                    break;
                default:
                    break;
            }
        }
        if (closed_) redrawPending_ = false;
    }

    void setAwaitingKey(bool awaiting) {
        if (awaiting == awaitingKey_) return;
        awaitingKey_ = awaiting;
        window_->setTitle(awaiting ? kAwaitingKeyTitle : kTitle);
    }

    void render(const Screen& screen) {
        const double start = nowSeconds();
        std::memcpy(canvas_.pixels.data(), screen.pixels, sizeof screen.pixels);
        window_->show(canvas_, CanvasPlacement::wholeSteps);
        noteWindowDrawn(pace_, static_cast<long long>(window_->width()) * window_->height(), start,
                        nowSeconds());
    }

    std::unique_ptr<CanvasWindow> window_;
    Canvas canvas_;  // the screen as the window takes it
    unsigned changes_ = 0;
    double nextPump_ = 0;
    WindowPace pace_;
    bool redrawPending_ = false;
    bool closed_ = false;
    bool awaitingKey_ = false;
    std::deque<unsigned char> keys_;
};
}  // namespace

std::unique_ptr<Display> openWindowDisplay(std::string& reason) {
    WindowRequest request;
    request.width = kScreenWidth;
    request.height = kScreenHeight;
    request.growToDesktop = true;
    request.minWidth = kScreenWidth / 4;
    request.minHeight = kScreenHeight / 4;
    request.title = kTitle;
    std::unique_ptr<CanvasWindow> window = openCanvasWindow(request, reason);
    if (window == nullptr) return nullptr;
    auto display = std::make_unique<WindowDisplay>(std::move(window));
    static const Screen blank{};  // a freshly entered mode shows a black screen
    display->show(blank);
    return display;
}
