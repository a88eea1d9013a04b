// The canvas window on SDL: a streaming texture of the window's own size, copied without scaling,
// and SDL's events turned into canvas events.
#include "window/canvas_window.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "raster/palette.h"
#include "window/sdl_video.h"
#include "window/window_x11.h"

namespace {
using console::KeyName;
using console::KeyPress;

struct NamedScancode {
    SDL_Scancode scancode;
    KeyName name;
    int function;
};

constexpr NamedScancode kNamedKeys[] = {
    {SDL_SCANCODE_UP, KeyName::up, 0},
    {SDL_SCANCODE_DOWN, KeyName::down, 0},
    {SDL_SCANCODE_LEFT, KeyName::left, 0},
    {SDL_SCANCODE_RIGHT, KeyName::right, 0},
    {SDL_SCANCODE_HOME, KeyName::home, 0},
    {SDL_SCANCODE_END, KeyName::end, 0},
    {SDL_SCANCODE_PAGEUP, KeyName::pageUp, 0},
    {SDL_SCANCODE_PAGEDOWN, KeyName::pageDown, 0},
    {SDL_SCANCODE_INSERT, KeyName::insert, 0},
    {SDL_SCANCODE_DELETE, KeyName::del, 0},
    {SDL_SCANCODE_RETURN, KeyName::enter, 0},
    {SDL_SCANCODE_RETURN2, KeyName::enter, 0},
    {SDL_SCANCODE_KP_ENTER, KeyName::enter, 0},
    {SDL_SCANCODE_ESCAPE, KeyName::escape, 0},
    {SDL_SCANCODE_BACKSPACE, KeyName::backspace, 0},
    {SDL_SCANCODE_TAB, KeyName::tab, 0},
    {SDL_SCANCODE_F1, KeyName::function, 1},
    {SDL_SCANCODE_F2, KeyName::function, 2},
    {SDL_SCANCODE_F3, KeyName::function, 3},
    {SDL_SCANCODE_F4, KeyName::function, 4},
    {SDL_SCANCODE_F5, KeyName::function, 5},
    {SDL_SCANCODE_F6, KeyName::function, 6},
    {SDL_SCANCODE_F7, KeyName::function, 7},
    {SDL_SCANCODE_F8, KeyName::function, 8},
    {SDL_SCANCODE_F9, KeyName::function, 9},
    {SDL_SCANCODE_F10, KeyName::function, 10},
    {SDL_SCANCODE_F11, KeyName::function, 11},
    {SDL_SCANCODE_F12, KeyName::function, 12},
};

unsigned modifiersOf(Uint16 mod) {
    return ((mod & KMOD_SHIFT) != 0 ? console::kShiftKey : 0u) |
           ((mod & KMOD_ALT) != 0 ? console::kAltKey : 0u) |
           ((mod & KMOD_CTRL) != 0 ? console::kCtrlKey : 0u);
}

// A key press that types no text: a named key, or Ctrl with a letter (which SDL types as no text).
bool keyDownPress(const SDL_Keysym& key, KeyPress& press) {
    press = KeyPress{};
    press.modifiers = modifiersOf(key.mod);
    for (const auto& named : kNamedKeys) {
        if (named.scancode == key.scancode) {
            press.name = named.name;
            press.function = named.function;
            return true;
        }
    }
    // Ctrl with Alt is AltGr on many layouts, which types text.
    const bool ctrl = (key.mod & KMOD_CTRL) != 0 && (key.mod & KMOD_ALT) == 0;
    if (ctrl && key.sym >= SDLK_a && key.sym <= SDLK_z) {
        press.name = KeyName::character;
        press.character = static_cast<unsigned char>(key.sym - SDLK_a + 1);
        return true;
    }
    return false;
}

CanvasEvent keyEvent(const KeyPress& press) {
    CanvasEvent event;
    event.kind = CanvasEvent::Kind::key;
    event.key = press;
    return event;
}

class SdlCanvasWindow final : public CanvasWindow {
public:
    SdlCanvasWindow(SDL_Window* window, SDL_Renderer* renderer, const PaletteColor* colors,
                    int count)
        : window_(window), renderer_(renderer), mask_(static_cast<uint8_t>(count - 1)) {
        watchX11Connection(window_);
        for (int i = 0; i < count; ++i) {
            argb_[i] = 0xFF000000u | static_cast<Uint32>(colors[i].red) << 16 |
                       static_cast<Uint32>(colors[i].green) << 8 | colors[i].blue;
        }
        updateSize();
    }

    ~SdlCanvasWindow() override {
        // With the server gone, every call below would only meet a dead connection.
        if (x11ConnectionLost()) return;
        if (texture_ != nullptr) SDL_DestroyTexture(texture_);
        SDL_DestroyRenderer(renderer_);
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    int width() const override { return width_; }
    int height() const override { return height_; }

    void show(const Canvas& canvas) override {
        if (x11ConnectionLost() || canvas.width <= 0 || canvas.height <= 0) return;
        if (texture_ == nullptr || textureWidth_ != canvas.width ||
            textureHeight_ != canvas.height) {
            if (texture_ != nullptr) SDL_DestroyTexture(texture_);
            texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                         SDL_TEXTUREACCESS_STREAMING, canvas.width, canvas.height);
            if (texture_ == nullptr) return;
            textureWidth_ = canvas.width;
            textureHeight_ = canvas.height;
        }
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return;
        for (int y = 0; y < canvas.height; ++y) {
            auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(pixels) + y * pitch);
            const uint8_t* from =
                canvas.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(canvas.width);
            for (int x = 0; x < canvas.width; ++x) row[x] = argb_[from[x] & mask_];
        }
        SDL_UnlockTexture(texture_);
        present();
    }

    void setTitle(const std::string& title) override {
        if (!x11ConnectionLost()) SDL_SetWindowTitle(window_, title.c_str());
    }

    void waitEvents(int timeoutMs, std::vector<CanvasEvent>& events) override {
        if (closed_) return;
        SDL_Event event;
        bool any = !x11ConnectionLost() && SDL_WaitEventTimeout(&event, timeoutMs) == 1;
        while (any) {
            take(event, events);
            any = !x11ConnectionLost() && SDL_PollEvent(&event) == 1;
        }
        if (x11ConnectionLost()) close(events);  // the window went with the server
    }

private:
    void take(const SDL_Event& event, std::vector<CanvasEvent>& events) {
        switch (event.type) {
            case SDL_QUIT:
                close(events);
                break;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                    close(events);
                } else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    const int oldWidth = width_, oldHeight = height_;
                    updateSize();
                    if (width_ != oldWidth || height_ != oldHeight) {
                        CanvasEvent resized;
                        resized.kind = CanvasEvent::Kind::resize;
                        resized.width = width_;
                        resized.height = height_;
                        events.push_back(resized);
                    }
                } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED) {
                    CanvasEvent exposed;
                    exposed.kind = CanvasEvent::Kind::expose;
                    events.push_back(exposed);
                }
                break;
            case SDL_KEYDOWN: {
                KeyPress press;
                if (keyDownPress(event.key.keysym, press)) events.push_back(keyEvent(press));
                break;
            }
            case SDL_TEXTINPUT:
                // One key per ASCII character; other characters mean nothing here.
                for (const char* c = event.text.text; *c != '\0'; ++c) {
                    const auto byte = static_cast<unsigned char>(*c);
                    if (byte < 0x20 || byte >= 0x7F) continue;
                    KeyPress press;
                    press.name = KeyName::character;
                    press.character = byte;
                    events.push_back(keyEvent(press));
                }
                break;
            case SDL_MOUSEMOTION:
                if ((event.motion.state & SDL_BUTTON_LMASK) != 0) {
                    CanvasEvent drag;
                    drag.kind = CanvasEvent::Kind::drag;
                    drag.dx = event.motion.xrel;
                    drag.dy = event.motion.yrel;
                    events.push_back(drag);
                }
                break;
            case SDL_MOUSEWHEEL: {
                const int notches = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y
                                                                                    : event.wheel.y;
                if (notches != 0) {
                    CanvasEvent wheel;
                    wheel.kind = CanvasEvent::Kind::wheel;
                    wheel.notches = notches;
                    events.push_back(wheel);
                }
                break;
            }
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
        if (!x11ConnectionLost()) SDL_HideWindow(window_);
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

    void present() {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        if (texture_ != nullptr) {
            const SDL_Rect target{0, 0, textureWidth_, textureHeight_};
            SDL_RenderCopy(renderer_, texture_, nullptr, &target);
        }
        SDL_RenderPresent(renderer_);
    }

    SDL_Window* window_;
    SDL_Renderer* renderer_;
    SDL_Texture* texture_ = nullptr;
    int textureWidth_ = 0, textureHeight_ = 0;
    int width_ = 0, height_ = 0;
    uint8_t mask_;  // a colour number is taken by its low bits, as a canvas takes it
    Uint32 argb_[256] = {};
    bool closed_ = false;
};
}  // namespace

std::unique_ptr<CanvasWindow> openCanvasWindow(int width, int height, const std::string& title,
                                               const PaletteColor* colors, int count,
                                               std::string& reason) {
    if (count != 16 && count != 256) {
        reason = "cannot show " + std::to_string(count) + " colours, only 16 or 256";
        return nullptr;
    }
    if (!startVideo(reason)) return nullptr;
    SDL_Window* window =
        SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                         height, SDL_WINDOW_RESIZABLE);
    // The software renderer copies exact pixels and needs nothing of the graphics driver.
    SDL_Renderer* renderer =
        window != nullptr ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    if (renderer == nullptr) {
        reason = std::string("cannot create the window: ") + SDL_GetError();
        if (window != nullptr) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    SDL_SetWindowMinimumSize(window, 16, 16);
    return std::make_unique<SdlCanvasWindow>(window, renderer, colors, count);
}
