// A PDF page of width x height points (one point a pixel) holding the same lines as the SVG
// picture, and texts set as text in a named font family.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "plot/engine.h"
#include "raster/palette.h"

class PdfPicture {
public:
    // `colors` (count of them) turns colour numbers into RGB; colour 0 is the background.
    PdfPicture(int width, int height, const PaletteColor* colors, int count);
    ~PdfPicture();
    PdfPicture(const PdfPicture&) = delete;
    PdfPicture& operator=(const PdfPicture&) = delete;

    // A one-pixel stroke through the centres of the end pixels with square caps, as in the SVG.
    void addLine(int color, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
    void addText(const std::string& utf8, int x, int baseline, int pixelSize, int color,
                 const std::string& family);
    // The document's bytes; false with `error` when cairo reports a failure.
    bool finish(std::string& bytes, std::string& error);

    struct State;

private:
    void strokePath();
    void setColor(int color);

    std::unique_ptr<State> state_;
};

// Adds every segment to a PDF picture.
class PdfSink final : public SegmentSink {
public:
    explicit PdfSink(PdfPicture& picture) : picture_(picture) {}
    void draw(const Segment* segments, size_t count) override {
        for (size_t i = 0; i < count; ++i) {
            const Segment& s = segments[i];
            picture_.addLine(s.color, s.x1, s.y1, s.x2, s.y2);
        }
    }

private:
    PdfPicture& picture_;
};
