// Placeholder until the window back end lands.
#include "graphics/display.h"

std::unique_ptr<Display> openWindowDisplay(std::string& reason) {
    reason = "window display not built yet";
    return nullptr;
}
