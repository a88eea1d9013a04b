// The page's picture as RGBA words for one reused ImageData, rewritten only where it changed.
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

// Most of a frame is background (colour 0): in each row only the chunks of 16 pixels from the
// first to the last with other colours, in this picture or the last, are rewritten, and the canvas
// is handed only the union of the last picture's box and this one's.
class RgbaFrame {
public:
    // The canvas's colours through `palette` (colour numbers taken modulo `count`): the box of
    // words that may have changed since the last call, the whole picture when its size or the
    // palette changed.
    PixelBox update(const Canvas& canvas, const PaletteColor* palette, int count);
    const uint32_t* words() const { return words_.data(); }

private:
    // Chunks first to last of a row; none when first > last.
    struct Span {
        int first;
        int last;
    };
    std::vector<uint32_t> words_;
    int width_ = 0;
    int height_ = 0;
    std::array<uint32_t, 256> table_{};
    bool sixteen_ = false;  // colour numbers below 16: one swizzle a channel for 16 pixels
    v128_t red_, green_, blue_;
    PixelBox inked_;           // where the words are not all the background's
    std::vector<Span> spans_;  // each row's chunks that are not all background
};
