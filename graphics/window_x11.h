// The window's X connection: its descriptor for waiting, and survival when the X server goes away.
#pragma once

struct SDL_Window;

// The descriptor of the X connection that serves the window, or -1 when the window is not on
// X11 (Wayland). From this call on, losing the connection no longer ends the process (Xlib's
// default) but only marks the connection lost; the caller must then stop using SDL's video calls.
int watchX11Connection(SDL_Window* window);

// True once the X connection broke (the server quit or was killed).
bool x11ConnectionLost();
