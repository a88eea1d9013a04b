// Closing a window as a window manager asks for it. Kept apart: Xlib's Display is not ours.
#include "tests/display/window_close.h"

#include <X11/Xlib.h>

bool requestWindowClose(const std::string& window) {
    Display* x = XOpenDisplay(nullptr);
    if (x == nullptr) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = std::stoul(window);
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const Status sent = XSendEvent(x, event.xclient.window, False, NoEventMask, &event);
    XCloseDisplay(x);
    return sent != 0;
}
