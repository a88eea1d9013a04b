// The window's X connection: its descriptor, and an Xlib exit hook so that a lost server does not
// end the process.
#include "graphics/window_x11.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdio>

namespace {
std::atomic<bool> connectionLost{false};

// Xlib's default reaction to a fatal I/O error is to print a line and exit. Here the first
// handler says what happened and returns; the exit handler then returns too, after which every
// further Xlib call on that connection fails quietly, so the window only has to stop drawing.
int onIoError(Display*) {
    if (!connectionLost.exchange(true)) {
        std::fputs("the connection to the X server was lost; the window is gone\n", stderr);
    }
    return 0;
}
void onConnectionLost(Display*, void*) {
    connectionLost = true;
}

using SetIoErrorHandler = XIOErrorHandler (*)(XIOErrorHandler);
using SetExitHandler = void (*)(Display*, XIOErrorExitHandler, void*);

// The hooks are looked up in the libX11 that SDL brought in, as nothing else here links it.
// XSetIOErrorExitHandler exists since libX11 1.7; with an older library Xlib keeps its default.
void hookConnectionLoss(Display* display) {
    void* library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (library == nullptr) return;
    auto setIoErrorHandler =
        reinterpret_cast<SetIoErrorHandler>(dlsym(library, "XSetIOErrorHandler"));
    auto setExitHandler =
        reinterpret_cast<SetExitHandler>(dlsym(library, "XSetIOErrorExitHandler"));
    if (setIoErrorHandler != nullptr && setExitHandler != nullptr) {
        setIoErrorHandler(onIoError);
        setExitHandler(display, onConnectionLost, nullptr);
    }
    dlclose(library);
}
}  // namespace

int watchX11Connection(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return -1;
    }
    connectionLost = false;
    hookConnectionLoss(info.info.x11.display);
    return ConnectionNumber(info.info.x11.display);
}

bool x11ConnectionLost() {
    return connectionLost;
}
