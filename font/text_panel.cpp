// The panel: its size from the widest line and the font's line height, then box and texts.
#include "font/text_panel.h"

#include <algorithm>
#include <cmath>

#include "text/display_text.h"

// Measures every line before painting, since the box must be as wide as the widest, then fills the
// box and draws the texts over it. The converted lines are kept between the two passes.
PanelBox drawTextPanel(CanvasView canvas, GlyphCache& cache, const std::vector<std::string>& lines,
                       int pixelSize, uint8_t ink, uint8_t paper) {
    if (pixelSize <= 0) {
        // A 36th of the shorter side: 1080 gives 30, while 200 gives 6 and is raised to 8.
        pixelSize = std::clamp(
            static_cast<int>(std::lround(std::min(canvas.width, canvas.height) / 36.0)), 8, 400);
    }
    const LineMetrics metrics = cache.lineMetrics(pixelSize);
    const int lineHeight = metrics.ascent + metrics.descent;
    const int pad = std::max(2, lineHeight / 2);
    std::vector<std::u32string> shown;
    int widest = 0;
    for (const std::string& line : lines) {
        shown.push_back(displayCodePoints(line));
        widest = std::max(widest, cache.width(shown.back(), pixelSize));
    }
    const PanelBox size{pad, pad, widest + 2 * pad,
                        static_cast<int>(lines.size()) * lineHeight + 2 * pad};
    const int right = std::min(canvas.width, pad + size.width);
    const int bottom = std::min(canvas.height, pad + size.height);
    // Both starts are held to the canvas too, so one smaller than the margin gets an empty fill.
    for (int y = std::min(pad, canvas.height); y < bottom; ++y) {
        uint8_t* row = canvas.pixels + static_cast<ptrdiff_t>(y) * canvas.pitch;
        std::fill(row + std::min(pad, canvas.width), row + right, paper);
    }
    for (size_t i = 0; i < shown.size(); ++i) {
        // One pad is the margin, the other the space inside the box. With ascent 28 and descent 7,
        // pad is 17 and the second baseline 34 + 35 + 28 = 97.
        const int baseline = 2 * pad + static_cast<int>(i) * lineHeight + metrics.ascent;
        drawText(canvas, cache, shown[i], pixelSize, 2 * pad, baseline, ink);
    }
    return size;
}
