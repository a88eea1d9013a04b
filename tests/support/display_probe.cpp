// Shows a test screen on one display back end the way the program does: the picture, then the
// closing line under it. Run by the display tests inside tmux or a pseudo-terminal.
//   display_probe terminal|window scene-a|pattern [seconds to keep the window]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "displays/terminal_display.h"
#include "displays/window_display.h"
#include "tests/support/pictures.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: display_probe terminal|window scene-a|pattern [seconds]\n");
        return 2;
    }
    const bool window = std::strcmp(argv[1], "window") == 0;
    const Screen& screen = std::strcmp(argv[2], "scene-a") == 0 ? sceneAScreen() : patternScreen();
    std::string reason;
    std::unique_ptr<Display> display =
        window ? openWindowDisplay(reason) : openTerminalDisplay(reason);
    if (!display) {
        std::fprintf(stderr, "display_probe: %s\n", reason.c_str());
        return 1;
    }
    display->show(screen);
    std::printf("All done! hit a key\n");
    std::fflush(stdout);
    if (argc > 3) sleep(static_cast<unsigned>(std::atoi(argv[3])));
    return 0;
}
