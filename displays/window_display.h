// The screen in a desktop window, for the graphics library (graphics/display_choice.h).
#pragma once

#include <memory>
#include <string>

#include "graphics/display.h"

// The 640 x 480 screen in a resizable window, scaled by whole steps where the window allows and
// always with its 4:3 shape; null with the reason when no desktop answers.
std::unique_ptr<Display> openWindowDisplay(std::string& reason);
