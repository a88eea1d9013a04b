// Closing a window as a window manager does, apart from the tests so that Xlib's macros stay here.
#pragma once

#include <string>

namespace e2e {

// Sends the window the WM_DELETE_WINDOW request of its close button; "" or what went wrong.
std::string askToClose(const std::string& display, const std::string& window);

}  // namespace e2e
