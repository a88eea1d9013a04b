// Meshes and pictures shared by the opaque surface tests.
#include "opaque_mesh.h"

#include "plot/canvas_sink.h"

// Samples functions into height grids and draws a kept mesh through the plain engine or the opaque
// step, on canvases sized alike from the same limits so tests can compare pixels.
HeightMatrix matrixOf(int columns, int rows, double x0, double x1, double y0, double y1,
                      const std::function<double(double, double)>& f) {
    HeightMatrix m;
    m.columns = columns;
    m.rows = rows;
    m.xFirst = x0;
    m.xLast = x1;
    m.yFirst = y0;
    m.yLast = y1;
    for (int k = 0; k < rows; ++k) {
        for (int j = 0; j < columns; ++j) {
            const double x = (x0 * (columns - 1 - j) + x1 * j) / (columns - 1);
            // Weighting both ends keeps whole-number grids exact: 41 rows over 0 to 40 give 40 *
            // 20 / 40 = 20.0 at k = 20, which the wall test matches with ==. A single row would
            // divide 0 by 0.
            const double y = (y0 * (rows - 1 - k) + y1 * k) / (rows - 1);
            m.heights.push_back(f(x, y));
        }
    }
    return m;
}

Canvas seeThrough(const KeptMesh& mesh, const ViewTransform& view, PlotLimits limits) {
    // Limits are the largest pixel indices, so 639 makes 640 columns.
    Canvas c(limits.maxX + 1, limits.maxY + 1);
    CanvasSink sink(c, static_cast<uint8_t>(limits.maxColor));
    plotKept(mesh, view, limits, sink);
    return c;
}

Canvas opaque(const KeptMesh& mesh, const ViewTransform& view, bool fill, int threads,
              PlotLimits limits) {
    Canvas c(limits.maxX + 1, limits.maxY + 1);
    OpaqueStyle style;
    style.fill = fill;
    drawOpaque(mesh, view, limits, style, OpaqueTargets{&c, nullptr, nullptr}, threads);
    return c;
}

size_t litPixels(const Canvas& c) {
    size_t n = 0;
    // Lines drawn in colour 0 are not counted.
    for (uint8_t p : c.pixels) n += p != 0 ? 1 : 0;
    return n;
}
