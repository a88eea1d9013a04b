// Starting SDL's video on a real desktop, for every window.
#include "window/sdl_video.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "window/window_wayland.h"
#include "window/window_x11.h"

namespace {
constexpr int kConnectAttempts = 3;
constexpr Uint32 kConnectRetryMs = 20;

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

void startSdlVideo(void* result) {
    *static_cast<int*>(result) = SDL_InitSubSystem(SDL_INIT_VIDEO);
}
}  // namespace

bool runStartStep(bool x11, void (*step)(void*), void* data) {
    if (x11) return runX11StartStep(step, data);
    step(data);
    return true;
}

bool startVideo(std::string& reason) {
    struct Driver {
        const char* name;
        const char* variable;
        const char* server;
    };
    std::vector<Driver> drivers;
    if (isSet("DISPLAY")) drivers.push_back({"x11", "DISPLAY", "X server"});
    if (isSet("WAYLAND_DISPLAY")) {
        drivers.push_back({"wayland", "WAYLAND_DISPLAY", "Wayland compositor"});
    }
    if (drivers.empty()) {
        reason = "no desktop: neither DISPLAY nor WAYLAND_DISPLAY is set";
        return false;
    }
    // SDL's video stays bound to a lost connection: taking it down would only meet the dead
    // server again (and can spin in Xlib), so it is left as it is and no new window is tried.
    if (x11ConnectionLost()) {
        reason = "the connection to the X server was lost earlier in this run";
        return false;
    }
    // The console owns SIGINT and SIGTERM; SDL would otherwise turn them into quit events.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    reason.clear();
    for (const Driver& driver : drivers) {
        const bool x11 = std::strcmp(driver.name, "x11") == 0;
        std::string refusal;
        if (!x11 && !waylandCompositorReady(refusal)) {
            if (!reason.empty()) reason += "; ";
            reason += refusal;
            continue;
        }
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver.name, SDL_HINT_OVERRIDE);
        // How the software renderer's pixels reach a window. X11 takes them as shared memory
        // images, as fast at this size as OpenGL and with no graphics driver in the process.
        // Wayland has no such path: SDL shows them through a texture of an accelerated renderer,
        // and without one no window can be made at all.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, x11 ? "0" : "1");
        // A server busy with a client that just left may drop a new connection at once (seen
        // with Xvfb); a second try a moment later gets through.
        for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
            if (attempt > 0) SDL_Delay(kConnectRetryMs);
            int result = -1;
            if (!runStartStep(x11, startSdlVideo, &result)) {
                reason = kVideoLostWhileStarting;
                return false;
            }
            if (result != 0) continue;
            const char* current = SDL_GetCurrentVideoDriver();
            if (current != nullptr && std::strcmp(current, driver.name) == 0) return true;
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            break;
        }
        if (!reason.empty()) reason += "; ";
        reason += std::string("no ") + driver.server + " answers at " + driver.variable + "=" +
                  std::getenv(driver.variable) + " (" + SDL_GetError() + ")";
    }
    return false;
}
