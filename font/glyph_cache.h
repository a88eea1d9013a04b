// Glyphs of one font, rendered by FreeType once per code point and pixel size and kept, drawn
// onto canvases as plain pixels of one colour number: coverage of half or more sets a pixel,
// anything less leaves it, so a palette picture stays a picture of its palette.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "raster/canvas.h"

// A glyph's pixels: `mask` row by row from the top (1 where the glyph sets the pixel); its
// top-left pixel lies `left` to the right of the pen and `top` above the baseline. The pen moves
// on by `advance` pixels.
struct Glyph {
    int width = 0;
    int height = 0;
    int left = 0;
    int top = 0;
    int advance = 0;
    std::vector<uint8_t> mask;
};

// The font's lines at one pixel size: the ascent above the baseline and the descent below it,
// both positive, in whole pixels.
struct LineMetrics {
    int ascent = 0;
    int descent = 0;
};

class GlyphCache {
public:
    // Opens the font file; nullptr with `error` naming the file and reason.
    static std::unique_ptr<GlyphCache> open(const std::string& path, std::string& error);
    ~GlyphCache();
    GlyphCache(const GlyphCache&) = delete;
    GlyphCache& operator=(const GlyphCache&) = delete;

    const Glyph& glyph(char32_t point, int pixelSize);
    LineMetrics lineMetrics(int pixelSize);
    // The sum of the advances: the text's width set at that size.
    int width(const std::u32string& text, int pixelSize);

    struct Face;

private:
    explicit GlyphCache(std::unique_ptr<Face> face);
    void selectSize(int pixelSize);

    std::unique_ptr<Face> face_;
    int currentSize_ = 0;
    std::map<std::pair<int, char32_t>, Glyph> glyphs_;
    std::map<int, LineMetrics> lines_;
};

// Draws the text with its first pen position at (x, baseline) in colour `color`; what falls
// outside the canvas is left out. Returns the pen's x after the text.
int drawText(CanvasView canvas, GlyphCache& cache, const std::u32string& text, int pixelSize, int x,
             int baseline, uint8_t color);
