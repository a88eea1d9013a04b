// VgaDevice: each operation is one or two graphics library calls.
#include "device/vga_device.h"

#include "graphics/graphics.h"

// Forwards each operation to the graphics library, so open must come first to start the graphics
// mode.
VgaDevice screenDevice;

void VgaDevice::open() {
    int16_t driver = VGA;
    int16_t mode = VGAHI;
    initgraph(&driver, &mode, nullptr);
}

void VgaDevice::drawLine(int16_t color, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    // line takes no colour and uses the current one, so this must precede it.
    setcolor(color);
    line(x1, y1, x2, y2);
}

int16_t VgaDevice::maxX() {
    return getmaxx();
}
int16_t VgaDevice::maxY() {
    return getmaxy();
}
int16_t VgaDevice::maxColor() {
    return getmaxcolor();
}
