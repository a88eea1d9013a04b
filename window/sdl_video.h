// Starting SDL's video on a real desktop, for every window.
#pragma once

#include <string>

// Starts SDL's video subsystem on the desktop that DISPLAY or WAYLAND_DISPLAY names, never on
// SDL's off-screen driver, and a Wayland compositor only when it has an input seat (SDL 2.26
// crashes on one without); false with `reason` for the user when no desktop answers. A success
// is paired with SDL_QuitSubSystem(SDL_INIT_VIDEO) by the caller.
bool startVideo(std::string& reason);

// The reason startVideo gives when the X server went away while SDL started.
constexpr const char* kVideoLostWhileStarting =
    "the connection to the X server was lost as the window opened";

// Runs one step of a window's start-up; on X11 so that a server lost during it ends only the
// step (window_x11.h), which then returns false. Steps keep plain data only.
bool runStartStep(bool x11, void (*step)(void*), void* data);
