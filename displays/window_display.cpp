// The window back end: the screen in a resizable SDL window, in its exact palette colours, scaled
// by whole steps where the window allows and always with its 4:3 shape.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <type_traits>
#include <vector>

#include "displays/window_display.h"
#include "raster/palette.h"
#include "window/sdl_video.h"
#include "window/window_keys.h"
#include "window/window_pace.h"
#include "window/window_wayland.h"
#include "window/window_x11.h"

namespace {
constexpr unsigned kChangesPerClockLook = 256;
constexpr unsigned char kCloseKey = 27;
constexpr const char* kTitle = "Surfaces";
// While the program waits for a key, for a user who sees only the window.
constexpr const char* kAwaitingKeyTitle = "Surfaces - press a key to end";

// Where the 640 x 480 picture goes in an output of the given size: centred, the largest whole
// multiple that fits, or when not even one fits, shrunk with its shape kept.
SDL_Rect pictureRect(int outputWidth, int outputHeight) {
    const double fit = std::min(static_cast<double>(outputWidth) / kScreenWidth,
                                static_cast<double>(outputHeight) / kScreenHeight);
    const double scale = fit >= 1.0 ? std::floor(fit) : fit;
    const int w = std::max(1, static_cast<int>(kScreenWidth * scale));
    const int h = std::max(1, static_cast<int>(kScreenHeight * scale));
    return {(outputWidth - w) / 2, (outputHeight - h) / 2, w, h};
}

double nowSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The starting size: the largest whole multiple of the screen that leaves a margin on the desktop.
int startingScale() {
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
    const int scale = std::min(usable.w * 9 / 10 / kScreenWidth, usable.h * 9 / 10 / kScreenHeight);
    return std::max(1, scale);
}

struct WindowParts {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int connection = -1;  // the X connection's descriptor, or -1
};

class WindowDisplay final : public Display {
public:
    explicit WindowDisplay(const WindowParts& parts)
        : window_(parts.window),
          renderer_(parts.renderer),
          texture_(parts.texture),
          connection_(parts.connection) {
        for (int i = 0; i < kPaletteSize; ++i) {
            argb_[i] = 0xFF000000u | static_cast<Uint32>(kPalette[i].red) << 16 |
                       static_cast<Uint32>(kPalette[i].green) << 8 | kPalette[i].blue;
        }
    }

    ~WindowDisplay() override {
        // With the server gone, every call below would only meet a dead connection.
        if (x11ConnectionLost()) return;
        guarded([&] {
            SDL_DestroyTexture(texture_);
            SDL_DestroyRenderer(renderer_);
            SDL_DestroyWindow(window_);
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        });
    }

    void screenChanged(const Screen& screen) override {
        if (awaitingKey_) guarded([&] { setAwaitingKey(false); });
        if (++changes_ % kChangesPerClockLook != 0) return;
        const double now = nowSeconds();
        if (now < nextPump_) return;
        nextPump_ = now + kFastestRefreshSeconds;
        if (!usable()) return;
        guarded([&] {
            // Events wait in SDL's queue for pollEvents; pumping keeps the window answering
            // meanwhile and tells SDL the window's size now.
            SDL_PumpEvents();
            if (now >= nextWindowDrawing(pace_, outputPixels())) render(screen);
        });
    }

    void show(const Screen& screen) override {
        if (!usable()) return;
        guarded([&] { render(screen); });
        redrawPending_ = false;
    }

    void awaitingKey() override {
        guarded([&] { setAwaitingKey(true); });
    }

    // While a redraw waits for its turn, the console must come back without an event: it then
    // looks every few milliseconds.
    int eventFd() const override {
        return x11ConnectionLost() || redrawPending_ ? -1 : connection_;
    }

    bool pollEvents(const Screen& screen, unsigned char& key) override {
        if (usable()) guarded([&] { handleEvents(screen); });
        if (x11ConnectionLost() && !closed_) {
            // The window went with the server; that ends the wait as closing it would.
            closed_ = true;
            keys_.push_back(kCloseKey);
        }
        if (keys_.empty()) return false;
        key = keys_.front();
        keys_.pop_front();
        return true;
    }

private:
    bool usable() const { return !closed_ && !x11ConnectionLost(); }

    // Runs `body`, which calls SDL's video, so that losing the X server inside it only ends it
    // (window_x11.h): the frames it leaves then, `body`'s own included, hold only plain data.
    template <typename Body>
    void guarded(Body&& body) {
        const HeldBrokenPipe held;
        if (connection_ < 0) {
            body();
            return;
        }
        using Step = std::remove_reference_t<Body>;
        runX11Step([](void* data) { (*static_cast<Step*>(data))(); }, &body);
    }

    // Takes every pending event, and redraws when an expose or resize asked for it and the pace
    // allows. One redraw at most, so that a storm of resizes cannot keep the program here; a
    // redraw may let Xlib read more, so the events are taken once more after it, and the call
    // returns only when SDL's queue and the connection were empty at the last look.
    void handleEvents(const Screen& screen) {
        takeEvents();
        if (!redrawPending_ || !usable()) return;
        if (nowSeconds() < nextWindowDrawing(pace_, outputPixels())) return;
        render(screen);
        redrawPending_ = false;
        takeEvents();
    }

    void takeEvents() {
        SDL_Event event;
        while (!x11ConnectionLost() && SDL_PollEvent(&event) == 1) {
            switch (event.type) {
                case SDL_QUIT:
                    close();
                    break;
                case SDL_WINDOWEVENT:
                    if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                        close();
                    } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                               event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                        redrawPending_ = true;
                    }
                    break;
                case SDL_KEYDOWN:
                    appendKeyCodes(event.key.keysym, keys_);
                    break;
                case SDL_TEXTINPUT:
                    appendTextCodes(event.text.text, keys_);
                    break;
                default:
                    break;
            }
        }
        if (!usable()) redrawPending_ = false;
    }

    // The window's size as SDL last heard it; the renderer's output has as many pixels.
    long long outputPixels() const {
        int w = 0;
        int h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        return static_cast<long long>(w) * h;
    }

    void setAwaitingKey(bool awaiting) {
        if (awaiting == awaitingKey_) return;
        awaitingKey_ = awaiting;
        if (usable()) SDL_SetWindowTitle(window_, awaiting ? kAwaitingKeyTitle : kTitle);
    }

    void close() {
        if (closed_) return;
        closed_ = true;
        keys_.push_back(kCloseKey);
        SDL_HideWindow(window_);
    }

    void render(const Screen& screen) {
        const double start = nowSeconds();
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) == 0) {
            for (int y = 0; y < kScreenHeight; ++y) {
                auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(pixels) + y * pitch);
                const uint8_t* from = screen.pixels + y * kScreenWidth;
                for (int x = 0; x < kScreenWidth; ++x) row[x] = argb_[from[x] & 0x0F];
            }
            SDL_UnlockTexture(texture_);
        }
        int w = 0;
        int h = 0;
        if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) return;
        const SDL_Rect target = pictureRect(w, h);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, &target);
        SDL_RenderPresent(renderer_);
        noteWindowDrawn(pace_, static_cast<long long>(w) * h, start, nowSeconds());
    }

    SDL_Window* window_;
    SDL_Renderer* renderer_;
    SDL_Texture* texture_;
    int connection_;
    Uint32 argb_[kPaletteSize];
    unsigned changes_ = 0;
    double nextPump_ = 0;
    WindowPace pace_;
    bool redrawPending_ = false;
    bool closed_ = false;
    bool awaitingKey_ = false;
    std::deque<unsigned char> keys_;
};

bool isX11() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && std::strcmp(driver, "x11") == 0;
}

// The window, its renderer and texture, made in one start-up step, with the window's X
// connection watched as soon as the window exists; null parts after the first that failed.
void createWindowParts(void* data) {
    auto& parts = *static_cast<WindowParts*>(data);
    const int scale = startingScale();
    parts.window =
        SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         kScreenWidth * scale, kScreenHeight * scale, SDL_WINDOW_RESIZABLE);
    if (parts.window == nullptr) return;
    SDL_SetWindowMinimumSize(parts.window, kScreenWidth / 4, kScreenHeight / 4);
    parts.connection = watchX11Connection(parts.window);
    // The software renderer copies exact pixels and needs nothing of the graphics driver.
    parts.renderer = SDL_CreateRenderer(parts.window, -1, SDL_RENDERER_SOFTWARE);
    if (parts.renderer == nullptr) return;
    parts.texture = SDL_CreateTexture(parts.renderer, SDL_PIXELFORMAT_ARGB8888,
                                      SDL_TEXTUREACCESS_STREAMING, kScreenWidth, kScreenHeight);
}
}  // namespace

// SDL connects to the session bus when video starts; where there is none, libdbus leaks its read
// buffer while it looks for one. On Wayland the decorations' fonts stay in fontconfig's cache.
// After the X server was lost, SDL and Xlib are left as the loss found them (window_x11.h), with
// whatever they had allocated. None of it is ours to free, so leak checks of sanitizer builds
// leave it out, without a word on every run. The hooks are only ever called by LeakSanitizer,
// which asks for the suppressions when it checks, at the end of the run.
extern "C" const char* __lsan_default_suppressions() {
    return x11ConnectionLost() ? "leak:libdbus-1.so\nleak:libfontconfig.so\nleak:libSDL2\n"
                                 "leak:libX\nleak:libxcb\n"
                               : "leak:libdbus-1.so\nleak:libfontconfig.so\n";
}
extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0";
}

std::unique_ptr<Display> openWindowDisplay(std::string& reason) {
    const HeldBrokenPipe held;
    if (!startVideo(reason)) return nullptr;
    WindowParts parts;
    if (!runStartStep(isX11(), createWindowParts, &parts)) {
        // SDL is left as the loss found it: nothing of it is touched again.
        reason = kVideoLostWhileStarting;
        return nullptr;
    }
    if (parts.texture == nullptr ||
        SDL_SetTextureScaleMode(parts.texture, SDL_ScaleModeNearest) != 0) {
        reason = std::string("cannot create the window: ") + SDL_GetError();
        if (parts.texture != nullptr) SDL_DestroyTexture(parts.texture);
        if (parts.renderer != nullptr) SDL_DestroyRenderer(parts.renderer);
        if (parts.window != nullptr) SDL_DestroyWindow(parts.window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    auto display = std::make_unique<WindowDisplay>(parts);
    static const Screen blank{};  // a freshly entered mode shows a black screen
    display->show(blank);
    return display;
}
