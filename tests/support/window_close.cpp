// Closing a window as a window manager asks for it. Kept apart: Xlib's macros are not ours.
#include "tests/support/window_close.h"

#include <X11/Xlib.h>

std::string requestWindowClose(const std::string& display, const std::string& window) {
    Display* x = XOpenDisplay(display.c_str());
    if (x == nullptr) return "cannot open " + display;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = std::stoul(window);
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const Status sent = XSendEvent(x, event.xclient.window, False, NoEventMask, &event);
    XSync(x, False);
    XCloseDisplay(x);
    return sent != 0 ? "" : "XSendEvent failed";
}
