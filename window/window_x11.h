// The window's X connections: surviving the X server's loss at any moment, and the descriptor for
// waiting.
#pragma once

#include <signal.h>

struct SDL_Window;
struct SDL_SysWMmsg;

// Xlib writes to the server's socket with plain writes: once the server is gone, a write raises
// SIGPIPE, which would end the program (the console's rule for a broken output). While one of
// these lives, a SIGPIPE raised in this thread is held and then dropped, so the write only fails
// and Xlib reports the lost connection as it does on a read. Hold one around every call into
// SDL's video (outside the steps above: it has a destructor).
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

// Runs one step of work with SDL's video on X11 so that losing the X server during it cannot end
// or break the process. Xlib's default is to exit on a broken connection, and even when told not
// to it carries on inside the call that met the loss and can fail an assertion there. Here
// Xlib's report of the loss leaves the step at once, by longjmp through SDL and Xlib, and this
// returns false with the connection marked lost. So `step` must hold nothing that needs
// destruction (no such object may live in the frames it leaves), and after a false the caller
// must not use SDL's video again. A start-up step (SDL's video start, the window's creation)
// says nothing itself, as its caller gives the reason; a later step says once that the window is
// gone.
bool runX11StartStep(void (*step)(void* data), void* data);
bool runX11Step(void (*step)(void* data), void* data);

// The descriptor of the X connection that serves the window, or -1 when the window is not on
// X11 (Wayland). From this call on, losing the connection no longer ends the process (Xlib's
// default) but only marks the connection lost; the caller must then stop using SDL's video calls.
int watchX11Connection(SDL_Window* window);

// True once the X connection broke (the server quit or was killed).
bool x11ConnectionLost();

// The X window that shows `window`, or 0 when it is not on X11.
unsigned long x11WindowOf(SDL_Window* window);

// True when the raw X event `message` (of an SDL_SYSWMEVENT) says that another client destroyed
// X window `id`; SDL itself takes no notice.
bool destroysX11Window(const SDL_SysWMmsg* message, unsigned long id);
