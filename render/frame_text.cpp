// The frame's texts shown as they are: decoded for display, set by the glyph cache, written as
// text elements.
#include "render/frame_text.h"

#include "font/font_file.h"
#include "text/display_text.h"

// Carries the frame's texts from measuring to output. The same displayCodePoints decoding serves
// the measuring and all three outputs, so the layout is made for the characters that are later
// shown.
bool frameHasTexts(const FrameOptions& frame) {
    return frame.axes || frame.key || !frame.title.empty();
}

MeasureText measureNothing() {
    return [](const std::string&, int) { return TextSize{}; };
}

// The returned function holds the cache by reference, so the cache must outlive it.
MeasureText measureWith(GlyphCache& cache) {
    return [&cache](const std::string& text, int size) {
        const LineMetrics lines = cache.lineMetrics(size);
        return TextSize{cache.width(displayCodePoints(text), size), lines.ascent, lines.descent};
    };
}

void drawFrameTexts(const FrameLayout& layout, int color, GlyphCache& cache, CanvasView canvas) {
    for (const TextItem& t : layout.texts) {
        drawText(canvas, cache, displayCodePoints(t.text), t.size, t.x, t.baseline,
                 static_cast<uint8_t>(color));
    }
}

// Decoding and encoding again gives addText the valid UTF-8 without C0 controls that it requires;
// escaping markup is left to addText.
void addFrameTexts(const FrameLayout& layout, int color, SvgPicture& svg) {
    for (const TextItem& t : layout.texts) {
        svg.addText(encodeUtf8(displayCodePoints(t.text)), t.x, t.baseline, t.size, color,
                    kFontFamily);
    }
}

void addFrameTexts(const FrameLayout& layout, int color, PdfPicture& pdf) {
    for (const TextItem& t : layout.texts) {
        pdf.addText(encodeUtf8(displayCodePoints(t.text)), t.x, t.baseline, t.size, color,
                    kFontFamily);
    }
}
