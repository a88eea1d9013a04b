// A look at the Wayland compositor's globals: the window needs a compositor, a shell and a seat.
#include "window/window_wayland.h"

#include <wayland-client.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {
// Flags are only ever raised, so the order of the announcements and a second seat make no
// difference.
struct Offered {
    bool compositor = false;
    bool shell = false;
    bool seat = false;
};

void onGlobal(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
    auto* offered = static_cast<Offered*>(data);
    if (std::strcmp(interface, "wl_compositor") == 0) offered->compositor = true;
    if (std::strcmp(interface, "xdg_wm_base") == 0) offered->shell = true;
    if (std::strcmp(interface, "wl_seat") == 0) offered->seat = true;
}
// Does nothing, but libwayland needs a handler for each event that arrives.
void onGlobalRemoved(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kListener = {onGlobal, onGlobalRemoved};
}  // namespace

bool waylandCompositorReady(std::string& reason) {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    const std::string where = std::string("WAYLAND_DISPLAY=") + (name != nullptr ? name : "");
    // With a null name libwayland reads WAYLAND_DISPLAY itself; `where` only serves the messages.
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        reason = "no Wayland compositor answers at " + where;
        return false;
    }
    Offered offered;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kListener, &offered);
    // The roundtrip returns once the compositor has handled the registry request, so onGlobal has
    // by then run for each global on offer. It gives -1 when the connection fails.
    const bool answered = wl_display_roundtrip(display) >= 0;
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    // Tested first, because a flag still false means a missing global only after a completed
    // roundtrip.
    if (!answered) {
        reason = "the Wayland compositor at " + where + " did not answer";
    } else if (!offered.compositor || !offered.shell) {
        reason = "the Wayland compositor at " + where + " offers no desktop shell";
    } else if (!offered.seat) {
        reason = "the Wayland compositor at " + where + " has no input seat";
    } else {
        return true;
    }
    return false;
}
