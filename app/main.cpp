// The program: a menu, one key, at most one surface, a closing line and one more key.
#include <cstdio>

#include "app/scene_drivers.h"
#include "console/console.h"
#include "displays/terminal_display.h"
#include "displays/window_display.h"
#include "graphics/display_choice.h"
#include "graphics/graphics.h"

int main() {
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
