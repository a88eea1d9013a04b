// The program: a menu, one key, at most one surface, a closing line and one more key.
#include <cstdio>
#include <cstring>

#include "app/scene_drivers.h"
#include "console/console.h"
#include "displays/terminal_display.h"
#include "displays/window_display.h"
#include "graphics/display_choice.h"
#include "graphics/graphics.h"

#ifndef SURFACES_VERSION
// Answers a help or version request first and ends there. Otherwise it offers two ways of opening
// a display, prints the menu and reads a key, and for a, b or c in either case it enters VGA mode
// and runs the matching plot. The displays must be offered before initgraph, since the mode may be
// shown on one of them.
#define SURFACES_VERSION "unknown"
#endif

namespace {
const char* const kUsage =
    "Usage: surfaces\n"
    "\n"
    "Shows a menu of three surfaces z = f(x, y), reads one key and draws the chosen one as a\n"
    "coloured wire-frame mesh on a 640 x 480 screen of 16 colours: a sine/cosine plot, the\n"
    "normal product, the Mandelbrot set. Other arguments are ignored.\n"
    "\n"
    "  --help, --version   this text; the version\n"
    "\n"
    "See surfaces(1); surfaces-render draws surfaces of your own into files, surfaces-view\n"
    "turns them by hand.\n";

// --help or --version anywhere among the arguments: the text, and true.
bool answeredHelpOrVersion(int argc, char** argv, int& status) {
    // Starts at 1 to pass over the program's name. The first match decides, so "--version --help"
    // prints the version alone.
    for (int i = 1; i < argc; ++i) {
        const bool help = std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0;
        if (!help && std::strcmp(argv[i], "--version") != 0) continue;
        std::fputs(help ? kUsage : "surfaces " SURFACES_VERSION "\n", stdout);
        // Flushing here brings a failed write, such as one to a full disk, into the exit status as
        // 1; otherwise it would surface after main had returned.
        status = std::fflush(stdout) == 0 ? 0 : 1;
        return true;
    }
    return false;
}
}  // namespace

int main(int argc, char** argv) {
    if (int status = 0; answeredHelpOrVersion(argc, argv, status)) return status;
    // Where the screen may be shown once the mode is entered.
    offerDisplays({openWindowDisplay, openTerminalDisplay});

    console::printf("\n\nWelcome!  Please select one of these...\n");
    console::printf("a.    your basic sine/cosine plot (really fast)\n");
    console::printf("b.    z = Normal(x)*Normal(y) (interesting)\n");
    console::printf("c.    3D Mandelbrot (fascinating, but takes forever)\n");
    console::printf(" ---> Your choice? ");

    console::fflush(stdin);
    int key = console::getch();
    console::fflush(stdin);
    key = console::toupper(key);

    // Another key skips the graphics mode altogether and goes straight to the closing line, still
    // with status 0.
    if (key == 'A' || key == 'B' || key == 'C') {
        int16_t driver = VGA;
        int16_t mode = VGAHI;
        initgraph(&driver, &mode, nullptr);  // the outcome is deliberately not examined
        if (key == 'A') {
            plotSineCosine();
        } else if (key == 'B') {
            plotNormalProduct();
        } else {
            plotMandelbrot();
        }
    }

    console::printf("All done! hit a key\n");
    console::getch();
    return 0;
}
