// What the window needs of a Wayland compositor, asked on a connection of its own before SDL's
// video starts.
#pragma once

#include <string>

// True when the compositor at WAYLAND_DISPLAY answers and offers a surface, a desktop shell and
// an input seat. SDL 2.26 crashes while it starts on a compositor without a seat (a headless
// one), so such a compositor is refused beforehand. Otherwise false, with the reason.
bool waylandCompositorReady(std::string& reason);
