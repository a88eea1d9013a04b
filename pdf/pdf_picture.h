// A PDF page of width x height points (one point a pixel) holding the same lines and polygons as
// the SVG picture, and texts set as text in a named font family.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "plot/engine.h"
#include "raster/palette.h"
#include "raster/polygon_sink.h"

class PdfPicture final : public PolygonSink {
public:
    // `colors` (count of them) turns colour numbers into RGB; colour 0 is the background.
    PdfPicture(int width, int height, const PaletteColor* colors, int count);
    ~PdfPicture() override;
    PdfPicture(const PdfPicture&) = delete;
    PdfPicture& operator=(const PdfPicture&) = delete;

    // A one-pixel stroke through the centres of the end pixels with square caps, as in the SVG.
    void addLine(int color, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
    // As in the SVG: a run of polygons of one colour shares one path filled by the non-zero
    // rule (cairo leaves out a path wholly off the page), and each path is also stroked a
    // pixel wide in its colour.
    void addPolygon(int color, const double* xy, int corners) override;
    void addText(const std::string& utf8, int x, int baseline, int pixelSize, int color,
                 const std::string& family);
    // Why nothing can be drawn (cairo could not be loaded); empty when the picture is drawn.
    const std::string& failure() const;
    // The document's bytes; false with `error` when cairo could not be loaded or reports a
    // failure.
    bool finish(std::string& bytes, std::string& error);

    struct State;

private:
    void endPath();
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
