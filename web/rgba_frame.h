// The page's picture as RGBA words, a band of rows at a time, rewritten only where it changed.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <wasm_simd128.h>

#include "raster/canvas.h"
#include "raster/palette.h"

// Pixels from (left, top) up to, not including, (right, bottom); empty when either side is.
struct PixelBox {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};
// The smallest box holding both.
PixelBox unite(const PixelBox& a, const PixelBox& b);

// Most of a frame is background (colour 0), and a surface seen at an angle is far narrower at its
// top and bottom than in its middle: for each band of kBandRows rows, only the box holding the
// colours of this picture and of the last one there is rewritten and handed to the canvas. The
// words of one band at a time lie in one small buffer, which stays in the processor's cache from
// their making to the canvas's reading them.
class RgbaFrame {
public:
    static constexpr int kBandRows = 64;

    // Takes a new picture of the canvas (colour numbers through `palette`, taken modulo `count`):
    // widens each band's changed box by where this picture and the last one have colours there,
    // to the whole band when the picture's size or the palette changed.
    void take(const Canvas& canvas, const PaletteColor* palette, int count);
    // Empties the changed boxes, once they were shown.
    void shown();
    int bands() const { return static_cast<int>(changed_.size()); }
    // Band `band`'s box that changed since shown().
    const PixelBox& changed(int band) const { return changed_[static_cast<size_t>(band)]; }
    // The words of the canvas's rows of band `band` inside `box`, in a buffer of kBandRows rows
    // of the canvas's width (its first row the band's first), which the next call reuses.
    const uint32_t* words(const Canvas& canvas, int band, const PixelBox& box);

private:
    std::vector<uint32_t> words_;  // one band
    int width_ = 0;
    int height_ = 0;
    std::array<uint32_t, 256> table_{};
    bool sixteen_ = false;  // colour numbers below 16: one swizzle a channel for 16 pixels
    v128_t red_, green_, blue_;
    std::vector<PixelBox> inked_;    // each band's box where the last picture had colours
    std::vector<PixelBox> changed_;  // each band's box that changed since shown()
};
