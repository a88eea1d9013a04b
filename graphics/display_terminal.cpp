// Placeholder until the terminal back end lands.
#include "graphics/display.h"

std::unique_ptr<Display> openTerminalDisplay(std::string& reason) {
    reason = "terminal display not built yet";
    return nullptr;
}
