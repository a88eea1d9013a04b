// Starting SDL's video on a real desktop, for every window of the graphics library.
#include "graphics/sdl_video.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/window_x11.h"

namespace {
constexpr int kConnectAttempts = 3;
constexpr Uint32 kConnectRetryMs = 20;

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}
}  // namespace

// Starts SDL's video on a real desktop only. Left to itself SDL 2.26 falls back to its
// "offscreen" driver when no desktop answers, and a window there is seen by no one.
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
    // SDL would present the software renderer's pixels through OpenGL; shared memory images
    // are as fast at this size and keep graphics drivers out of the process.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    reason.clear();
    for (const Driver& driver : drivers) {
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver.name, SDL_HINT_OVERRIDE);
        // A server busy with a client that just left may drop a new connection at once (seen
        // with Xvfb); a second try a moment later gets through.
        for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
            if (attempt > 0) SDL_Delay(kConnectRetryMs);
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) continue;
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
