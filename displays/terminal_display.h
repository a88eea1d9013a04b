// The screen in the terminal on standard output, for the graphics library
// (graphics/display_choice.h).
#pragma once

#include <memory>
#include <string>

#include "graphics/display.h"

// The screen drawn into the terminal from its top-left corner; null with the reason when standard
// output is no terminal that shows colours, or it is too small.
std::unique_ptr<Display> openTerminalDisplay(std::string& reason);
