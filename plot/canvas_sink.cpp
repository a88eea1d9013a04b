// CanvasSink: each segment straight into the canvas, in order.
#include "plot/canvas_sink.h"

#include "raster/line.h"

void CanvasSink::draw(const Segment* segments, size_t count) {
    const CanvasView view = canvas_.view();
    for (size_t i = 0; i < count; ++i) {
        const Segment& s = segments[i];
        rasterizeLine(view, s.x1, s.y1, s.x2, s.y2, static_cast<uint8_t>(s.color & colorMask_));
    }
}
