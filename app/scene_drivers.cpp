// The menu's scene drivers: screen limits from the graphics library, drawing on screenDevice.
#include "app/scene_drivers.h"

#include "device/vga_device.h"
#include "graphics/graphics.h"
#include "scene/scenes.h"

namespace {
int16_t plotOnScreen(const SceneDefinition& scene) {
    // The limits are read in this order: colour, row, column.
    const int16_t maxColor = getmaxcolor();
    const int16_t maxY = getmaxy();
    const int16_t maxX = getmaxx();
    return plotScene(scene, maxX, maxY, maxColor, screenDevice);
}
}  // namespace

int16_t plotSineCosine() {
    return plotOnScreen(sineCosineScene);
}
int16_t plotNormalProduct() {
    return plotOnScreen(normalProductScene);
}
int16_t plotMandelbrot() {
    return plotOnScreen(mandelbrotScene);
}
