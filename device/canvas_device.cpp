// CanvasDevice: lines straight into the canvas's pixels.
#include "device/canvas_device.h"

#include <algorithm>

#include "raster/line.h"

// Works on a canvas the caller owns, which must outlive the device; the limits are computed from
// its size at each call.
void CanvasDevice::open() {
    std::fill(canvas_.pixels.begin(), canvas_.pixels.end(), uint8_t{0});
}

void CanvasDevice::drawLine(int16_t color, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    // With the default mask 0x0F, colour 17 is drawn as 1.
    rasterizeLine(canvas_.view(), x1, y1, x2, y2, static_cast<uint8_t>(color & colorMask_));
}

int16_t CanvasDevice::maxX() {
    return static_cast<int16_t>(canvas_.width - 1);
}
int16_t CanvasDevice::maxY() {
    return static_cast<int16_t>(canvas_.height - 1);
}
int16_t CanvasDevice::maxColor() {
    return colorMask_;
}
