// The canvas window on SDL: a streaming texture of the canvas's size in the window's palette,
// copied 1:1 or enlarged by whole steps, SDL's events turned into canvas events, and every call
// into SDL's video guarded against losing the X server.
#include "window/canvas_window.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "window/sdl_video.h"
#include "window/window_keys.h"
#include "window/window_x11.h"

namespace {
// The SDL objects of one window, made in one start-up step; null parts after the first that
// failed.
struct WindowParts {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    int connection = -1;   // the X connection's descriptor, or -1
    unsigned long id = 0;  // the X window, or 0
    const WindowRequest* request = nullptr;
};

// The largest whole multiple of width x height that leaves a margin on the desktop, at least 1.
int desktopScale(int width, int height) {
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
    return std::max(1, std::min(usable.w * 9 / 10 / width, usable.h * 9 / 10 / height));
}

void createWindowParts(void* data) {
    auto& parts = *static_cast<WindowParts*>(data);
    const WindowRequest& request = *parts.request;
    const int scale = request.growToDesktop ? desktopScale(request.width, request.height) : 1;
    parts.window =
        SDL_CreateWindow(request.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         request.width * scale, request.height * scale, SDL_WINDOW_RESIZABLE);
    if (parts.window == nullptr) return;
    SDL_SetWindowMinimumSize(parts.window, request.minWidth, request.minHeight);
    parts.connection = watchX11Connection(parts.window);
    parts.id = x11WindowOf(parts.window);
    // Another client may destroy the window; SDL says so only in the raw X events.
    if (parts.id != 0) SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    // The software renderer copies exact pixels and needs nothing of the graphics driver.
    parts.renderer = SDL_CreateRenderer(parts.window, -1, SDL_RENDERER_SOFTWARE);
}

// Where a canvas of width x height goes in an output of the given size.
SDL_Rect placed(int width, int height, int outputWidth, int outputHeight,
                CanvasPlacement placement) {
    if (placement == CanvasPlacement::topLeft) return {0, 0, width, height};
    const double fit = std::min(static_cast<double>(outputWidth) / width,
                                static_cast<double>(outputHeight) / height);
    const double scale = fit >= 1.0 ? std::floor(fit) : fit;
    const int w = std::max(1, static_cast<int>(width * scale));
    const int h = std::max(1, static_cast<int>(height * scale));
    return {(outputWidth - w) / 2, (outputHeight - h) / 2, w, h};
}

class SdlCanvasWindow final : public CanvasWindow {
public:
    explicit SdlCanvasWindow(const WindowParts& parts, const PaletteColor* colors, int count)
        : window_(parts.window),
          renderer_(parts.renderer),
          connection_(parts.connection),
          id_(parts.id),
          mask_(static_cast<uint8_t>(count - 1)) {
        for (int i = 0; i < count; ++i) {
            argb_[i] = 0xFF000000u | static_cast<Uint32>(colors[i].red) << 16 |
                       static_cast<Uint32>(colors[i].green) << 8 | colors[i].blue;
        }
        guarded([&] { updateSize(); });
    }

    ~SdlCanvasWindow() override {
        // With the server gone, every call below would only meet a dead connection.
        if (x11ConnectionLost()) return;
        guarded([&] {
            if (texture_ != nullptr) SDL_DestroyTexture(texture_);
            SDL_DestroyRenderer(renderer_);
            SDL_DestroyWindow(window_);
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        });
    }

    int width() const override { return width_; }
    int height() const override { return height_; }

    void show(const Canvas& canvas, CanvasPlacement placement) override {
        if (!usable() || canvas.width <= 0 || canvas.height <= 0) return;
        guarded([&] { draw(canvas, placement); });
    }

    void setTitle(const std::string& title) override {
        if (usable()) guarded([&] { SDL_SetWindowTitle(window_, title.c_str()); });
    }

    int eventFd() const override { return x11ConnectionLost() || closed_ ? -1 : connection_; }

    long long pixelsNow() const override {
        int w = 0, h = 0;
        if (usable()) guarded([&] { SDL_GetWindowSize(window_, &w, &h); });
        return static_cast<long long>(w) * h;
    }

    void pumpEvents() override {
        if (usable()) guarded([&] { SDL_PumpEvents(); });
    }

    void waitEvents(int timeoutMs, std::vector<CanvasEvent>& events) override {
        if (closed_) return;
        if (usable()) guarded([&] { takeEvents(timeoutMs, events); });
        if (x11ConnectionLost()) close(events);  // the window went with the server
        // Hidden after the step that took the close, as steps do not nest.
        if (closed_ && !gone_ && !hidden_ && !x11ConnectionLost()) {
            hidden_ = true;
            guarded([&] { SDL_HideWindow(window_); });
        }
    }

private:
    bool usable() const { return !closed_ && !x11ConnectionLost(); }

    // Runs `body`, which calls SDL's video, so that losing the X server inside it only ends it
    // (window_x11.h): the frames it leaves then, `body`'s own included, hold only plain data.
    template <typename Body>
    void guarded(Body&& body) const {
        const HeldBrokenPipe held;
        if (connection_ < 0) {
            body();
            return;
        }
        using Step = std::remove_reference_t<Body>;
        runX11Step([](void* data) { (*static_cast<Step*>(data))(); }, &body);
    }

    void takeEvents(int timeoutMs, std::vector<CanvasEvent>& events) {
        SDL_Event event;
        bool any = timeoutMs > 0 ? SDL_WaitEventTimeout(&event, timeoutMs) == 1
                                 : SDL_PollEvent(&event) == 1;
        while (any && !closed_ && !x11ConnectionLost()) {
            take(event, events);
            any = SDL_PollEvent(&event) == 1;
        }
    }

    void take(const SDL_Event& event, std::vector<CanvasEvent>& events) {
        CanvasEvent out;
        switch (event.type) {
            case SDL_QUIT:
                close(events);
                break;
            case SDL_SYSWMEVENT:
                if (destroysX11Window(event.syswm.msg, id_)) {
                    // Nothing of the window is left to hide.
                    gone_ = true;
                    close(events);
                }
                break;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                    close(events);
                } else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    const int oldWidth = width_, oldHeight = height_;
                    updateSize();
                    out.kind = CanvasEvent::Kind::resize;
                    out.width = width_;
                    out.height = height_;
                    if (width_ != oldWidth || height_ != oldHeight) events.push_back(out);
                } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED) {
                    out.kind = CanvasEvent::Kind::expose;
                    events.push_back(out);
                }
                break;
            case SDL_KEYDOWN:
                out.kind = CanvasEvent::Kind::key;
                if (sdlKeyPress(event.key.keysym, out.key)) events.push_back(out);
                break;
            case SDL_TEXTINPUT:
                // One key per ASCII character; other characters mean nothing here.
                out.kind = CanvasEvent::Kind::key;
                for (const char* c = event.text.text; *c != '\0'; ++c) {
                    if (textKeyPress(static_cast<unsigned char>(*c), out.key)) {
                        events.push_back(out);
                    }
                }
                break;
            case SDL_MOUSEMOTION:
                if ((event.motion.state & SDL_BUTTON_LMASK) != 0) {
                    out.kind = CanvasEvent::Kind::drag;
                    out.dx = event.motion.xrel;
                    out.dy = event.motion.yrel;
                    events.push_back(out);
                }
                break;
            case SDL_MOUSEWHEEL:
                out.kind = CanvasEvent::Kind::wheel;
                out.notches = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y
                                                                              : event.wheel.y;
                if (out.notches != 0) events.push_back(out);
                break;
            default:
                break;
        }
    }

    void close(std::vector<CanvasEvent>& events) {
        if (closed_) return;
        closed_ = true;
        CanvasEvent closing;
        closing.kind = CanvasEvent::Kind::close;
        events.push_back(closing);
    }

    // The renderer's output is the window's pixels (more than its size on a scaled desktop).
    void updateSize() {
        int w = 0, h = 0;
        if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) {
            SDL_GetWindowSize(window_, &w, &h);
        }
        width_ = std::max(1, w);
        height_ = std::max(1, h);
    }

    bool fitTexture(int width, int height) {
        if (texture_ != nullptr && textureWidth_ == width && textureHeight_ == height) return true;
        if (texture_ != nullptr) SDL_DestroyTexture(texture_);
        textureWidth_ = textureHeight_ = 0;
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                     SDL_TEXTUREACCESS_STREAMING, width, height);
        if (texture_ == nullptr) return false;
        SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
        textureWidth_ = width;
        textureHeight_ = height;
        return true;
    }

    void draw(const Canvas& canvas, CanvasPlacement placement) {
        if (!fitTexture(canvas.width, canvas.height)) return;
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return;
        // In size_t: a canvas of 23171 x 23171 or more has rows beyond the reach of an int.
        const size_t columns = static_cast<size_t>(canvas.width);
        for (size_t y = 0; y < static_cast<size_t>(canvas.height); ++y) {
            auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(pixels) +
                                                  y * static_cast<size_t>(pitch));
            const uint8_t* from = canvas.pixels.data() + y * columns;
            for (size_t x = 0; x < columns; ++x) row[x] = argb_[from[x] & mask_];
        }
        SDL_UnlockTexture(texture_);
        int w = 0, h = 0;
        if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) return;
        const SDL_Rect target = placed(canvas.width, canvas.height, w, h, placement);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, &target);
        SDL_RenderPresent(renderer_);
    }

    SDL_Window* window_;
    SDL_Renderer* renderer_;
    int connection_;
    unsigned long id_;
    SDL_Texture* texture_ = nullptr;
    int textureWidth_ = 0, textureHeight_ = 0;
    int width_ = 1, height_ = 1;
    uint8_t mask_;  // a colour number is taken by its low bits, as a canvas takes it
    Uint32 argb_[256] = {};
    bool closed_ = false;
    bool gone_ = false;  // destroyed by another client
    bool hidden_ = false;
};

bool isX11() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && std::strcmp(driver, "x11") == 0;
}
}  // namespace

std::unique_ptr<CanvasWindow> openCanvasWindow(const WindowRequest& request, std::string& reason) {
    if (request.count != 16 && request.count != 256) {
        reason = "cannot show " + std::to_string(request.count) + " colours, only 16 or 256";
        return nullptr;
    }
    const HeldBrokenPipe held;
    if (!startVideo(reason)) return nullptr;
    WindowParts parts;
    parts.request = &request;
    if (!runStartStep(isX11(), createWindowParts, &parts)) {
        // SDL is left as the loss found it: nothing of it is touched again.
        reason = kVideoLostWhileStarting;
        return nullptr;
    }
    if (parts.renderer == nullptr) {
        reason = std::string("cannot create the window: ") + SDL_GetError();
        if (parts.window != nullptr) SDL_DestroyWindow(parts.window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    return std::make_unique<SdlCanvasWindow>(parts, request.colors, request.count);
}
