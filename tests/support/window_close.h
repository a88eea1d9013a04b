// Closing a window as a window manager asks for it, for a desktop that has no window manager.
#pragma once

#include <string>

// Sends the window (decimal id, as xdotool prints it) on `display` the WM_DELETE_WINDOW request
// of its close button; "" or what went wrong.
std::string requestWindowClose(const std::string& display, const std::string& window);
