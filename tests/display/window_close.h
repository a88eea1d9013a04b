// Closing a window as a window manager asks for it, for a desktop that has no window manager.
#pragma once

#include <string>

// Sends WM_DELETE_WINDOW to the window (decimal id, as xdotool prints it) on $DISPLAY.
bool requestWindowClose(const std::string& window);
