// The window's X connections: surviving the X server's loss at any moment, and the descriptor for
// waiting.
#pragma once

#include <signal.h>

struct SDL_Window;

// Xlib writes to the server's socket with plain writes: once the server is gone, a write raises
// SIGPIPE, which would end the program (the console's rule for a broken output). While one of
// these lives, a SIGPIPE raised in this thread is held and then dropped, so the write only fails
// and Xlib reports the lost connection as it does on a read. Hold one around every call into
// SDL's video.
class HeldBrokenPipe {
public:
    HeldBrokenPipe();
    ~HeldBrokenPipe();
    HeldBrokenPipe(const HeldBrokenPipe&) = delete;
    HeldBrokenPipe& operator=(const HeldBrokenPipe&) = delete;

private:
    sigset_t before_;
    bool pendingBefore_;
};

// Runs one step of the window's start-up on X11 (SDL's video start, the window's creation) so
// that losing the X server during it cannot end the process. SDL opens its connections there,
// before any of them can be watched, and Xlib's default is to exit on a broken connection; here
// Xlib's report of the loss leaves the step at once, by longjmp through SDL and Xlib, and this
// returns false with the connection marked lost. So `step` must be a plain C-style function that
// holds nothing needing destruction, and the caller must not use SDL's video after a false.
bool runX11StartStep(void (*step)(void* data), void* data);

// The descriptor of the X connection that serves the window, or -1 when the window is not on
// X11 (Wayland). From this call on, losing the connection no longer ends the process (Xlib's
// default) but only marks the connection lost; the caller must then stop using SDL's video calls.
int watchX11Connection(SDL_Window* window);

// True once the X connection broke (the server quit or was killed).
bool x11ConnectionLost();
