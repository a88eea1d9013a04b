// SVG drawings of line segments: the same lines as a canvas gets, as a small vector file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "raster/palette.h"
#include "raster/polygon_sink.h"

// Builds the text of an SVG picture of width x height pixels on the background of colour 0
// (black in both palettes). Each line is a one-pixel stroke through the centres of the pixels at
// its ends, with square caps, so that both end pixels are covered as the raster's line rule
// covers them, and without anti-aliasing; a single point is a stroke of a hundredth of a pixel,
// as renderers draw nothing for a line of length zero. Lines are painted in the order added,
// later ones over earlier ones; a run of lines of one colour shares one path, and a line that
// goes on from the end of the one before adds only its far end. Coordinates may lie anywhere in
// the 16-bit range: what is outside the picture is clipped.
//
// Without a stream the text is kept whole for finish(); with one it is written out in chunks as
// it grows, so that memory stays flat however many lines come (a failed write shows on the
// stream's error state).
class SvgPicture final : public PolygonSink {
public:
    // `colors` (count of them, a power of two) turns colour numbers into RGB; a number is taken
    // by its low bits, as a canvas takes it.
    SvgPicture(int width, int height, const PaletteColor* colors, int count,
               std::FILE* stream = nullptr);

    void addLine(int color, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
    // A part of a line: from and to are points on the line from (x1, y1) to (x2, y2) in pixel
    // centres (whole numbers at the pixels), such as the places of its first and last pixel of
    // a stretch, so that the part covers the pixels the whole line covers there.
    void addLinePart(int color, double fromX, double fromY, double toX, double toY);
    // A run of polygons of one colour shares one path.
    void addPolygon(int color, const double* xy, int corners) override;
    // A text element over every line, its pen starting at (x, baseline), set in `family` at
    // `pixelSize` in the colour; the UTF-8 text is written as character data (with &, < and >
    // escaped, spaces kept), so nothing in it is read as markup. The text must be valid UTF-8
    // without C0 controls (text/display_text.h makes any text so).
    void addText(const std::string& utf8, int x, int baseline, int pixelSize, int color,
                 const std::string& family);
    // The whole document, or with a stream the rest of it written out and "" returned; the
    // picture is complete after this and takes no more lines.
    std::string finish();

private:
    void writeChunk();
    void closePath();
    // Goes on with the open path when it is of the colour and the kind (filling or stroking);
    // otherwise closes it and opens one that is. Writes out a full chunk first.
    void openPath(int color, bool fill);
    void appendPoint(int16_t x, int16_t y, bool move);

    const PaletteColor* colors_;
    int count_;
    int currentColor_ = -1;
    bool filling_ = false;   // the open path fills polygons rather than stroking lines
    bool penValid_ = false;  // the path's last point, where a following line may go on from
    bool relative_ = false;  // pairs written now are relative lines
    int16_t penX_ = 0;
    int16_t penY_ = 0;
    std::string text_;
    std::string texts_;  // written after the lines
    std::FILE* stream_;
};
