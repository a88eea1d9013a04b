// Placeholder until the library lands: keeps a screen and the limits, draws nothing.
#include "graphics/graphics.h"

#include "graphics/screen.h"

namespace {
Screen screen{};
}

const Screen& currentScreen() { return screen; }
void initgraph(int16_t*, int16_t*, const char*) {}
void setcolor(int16_t) {}
void line(int16_t, int16_t, int16_t, int16_t) {}
int16_t getmaxx() { return 639; }
int16_t getmaxy() { return 479; }
int16_t getmaxcolor() { return 15; }
