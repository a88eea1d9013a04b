// The viewer in the terminal: not yet; the display choice falls back to the next display.
#include "viewer/viewer_screen.h"

std::unique_ptr<ViewerScreen> openTerminalScreen(std::string& reason) {
    reason = "the viewer cannot show pictures in the terminal yet";
    return nullptr;
}
