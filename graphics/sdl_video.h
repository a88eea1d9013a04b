// Starting SDL's video on a real desktop, for every window of the graphics library.
#pragma once

#include <string>

// Starts SDL's video subsystem on the desktop that DISPLAY or WAYLAND_DISPLAY names, never on
// SDL's off-screen driver; false with `reason` for the user when no desktop answers. A success
// is paired with SDL_QuitSubSystem(SDL_INIT_VIDEO) by the caller.
bool startVideo(std::string& reason);
