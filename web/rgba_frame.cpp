// RgbaFrame: a row's chunks of 16 background pixels are passed over from either end up to its
// first and last chunk with colours; a band's box is then converted whole, 16 pixels at a time,
// background or not: a test for each chunk would cost more than converting it.
#include "web/rgba_frame.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr int kChunk = 16;

// wasm is little-endian: red is the word's lowest byte, opaque alpha its highest.
uint32_t wordOf(const PaletteColor& c) {
    return uint32_t{c.red} | uint32_t{c.green} << 8 | uint32_t{c.blue} << 16 | 0xFF000000u;
}

// Sixteen colour numbers below 16 to sixteen words: each channel looked up by one swizzle, then
// the channels interleaved, red and green with blue and alpha.
inline void sixteenWords(v128_t numbers, v128_t red, v128_t green, v128_t blue, uint32_t* out) {
    const v128_t r = wasm_i8x16_swizzle(red, numbers);
    const v128_t g = wasm_i8x16_swizzle(green, numbers);
    const v128_t b = wasm_i8x16_swizzle(blue, numbers);
    const v128_t a = wasm_i8x16_splat(-1);
    const v128_t rgLow =
        wasm_i8x16_shuffle(r, g, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
    const v128_t rgHigh =
        wasm_i8x16_shuffle(r, g, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
    const v128_t baLow =
        wasm_i8x16_shuffle(b, a, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
    const v128_t baHigh =
        wasm_i8x16_shuffle(b, a, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
    wasm_v128_store(out, wasm_i16x8_shuffle(rgLow, baLow, 0, 8, 1, 9, 2, 10, 3, 11));
    wasm_v128_store(out + 4, wasm_i16x8_shuffle(rgLow, baLow, 4, 12, 5, 13, 6, 14, 7, 15));
    wasm_v128_store(out + 8, wasm_i16x8_shuffle(rgHigh, baHigh, 0, 8, 1, 9, 2, 10, 3, 11));
    wasm_v128_store(out + 12, wasm_i16x8_shuffle(rgHigh, baHigh, 4, 12, 5, 13, 6, 14, 7, 15));
}

PixelBox bandOf(int band, int width, int height) {
    const int top = band * RgbaFrame::kBandRows;
    return {0, top, width, std::min(height, top + RgbaFrame::kBandRows)};
}
}  // namespace

PixelBox unite(const PixelBox& a, const PixelBox& b) {
    if (a.left >= a.right || a.top >= a.bottom) return b;
    if (b.left >= b.right || b.top >= b.bottom) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

void RgbaFrame::take(const Canvas& canvas, const PaletteColor* palette, int count) {
    std::array<uint32_t, 256> table;
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = wordOf(palette[i % static_cast<size_t>(count)]);
    const int width = canvas.width, height = canvas.height;
    const int bands = (height + kBandRows - 1) / kBandRows;
    if (width != width_ || height != height_ || table != table_) {
        // Every band is rewritten whole: the last picture counts as inked everywhere.
        words_.resize(static_cast<size_t>(width) * kBandRows);
        width_ = width;
        height_ = height;
        table_ = table;
        sixteen_ = count == 16;
        uint8_t channels[3][kChunk];
        for (int i = 0; i < kChunk; ++i) {
            const PaletteColor& c = palette[i % count];
            channels[0][i] = c.red;
            channels[1][i] = c.green;
            channels[2][i] = c.blue;
        }
        red_ = wasm_v128_load(channels[0]);
        green_ = wasm_v128_load(channels[1]);
        blue_ = wasm_v128_load(channels[2]);
        inked_.resize(static_cast<size_t>(bands));
        changed_.resize(static_cast<size_t>(bands));
        for (int b = 0; b < bands; ++b) inked_[static_cast<size_t>(b)] = bandOf(b, width, height);
    }
    const int chunks = width / kChunk;
    PixelBox ink{width, height, 0, 0};
    int firstChunk = chunks, lastChunk = -1;  // over the band's rows
    for (int y = 0; y < height; ++y) {
        const uint8_t* in =
            canvas.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
        const auto blank = [&](int c) {
            return !wasm_v128_any_true(wasm_v128_load(in + c * kChunk));
        };
        int first = 0;
        while (first < chunks && blank(first)) ++first;
        bool inkedRow = first < chunks;
        if (inkedRow) {
            int last = chunks - 1;
            while (blank(last)) --last;
            firstChunk = std::min(firstChunk, first);
            lastChunk = std::max(lastChunk, last);
        }
        // The columns past the last whole chunk, one by one.
        for (int x = chunks * kChunk; x < width; ++x) {
            if (in[x] != 0) {
                inkedRow = true;
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x + 1);
            }
        }
        if (inkedRow) {
            ink.top = std::min(ink.top, y);
            ink.bottom = y + 1;
        }
        if ((y + 1) % kBandRows == 0 || y + 1 == height) {
            if (firstChunk <= lastChunk) {
                ink.left = std::min(ink.left, firstChunk * kChunk);
                ink.right = std::max(ink.right, (lastChunk + 1) * kChunk);
            }
            if (ink.left >= ink.right || ink.top >= ink.bottom) ink = {};
            const auto band = static_cast<size_t>(y / kBandRows);
            changed_[band] = unite(changed_[band], unite(inked_[band], ink));
            inked_[band] = ink;
            ink = {width, height, 0, 0};
            firstChunk = chunks;
            lastChunk = -1;
        }
    }
}

void RgbaFrame::shown() {
    std::fill(changed_.begin(), changed_.end(), PixelBox{});
}

const uint32_t* RgbaFrame::words(const Canvas& canvas, int band, const PixelBox& box) {
    const int width = canvas.width;
    const int chunks = width / kChunk;
    const v128_t low4 = wasm_i8x16_splat(0x0F);
    // Whole chunks from the one holding the box's left column; those past the last whole chunk
    // one by one.
    const int from = box.left / kChunk;
    const int to = std::min(chunks, (box.right + kChunk - 1) / kChunk);
    for (int y = box.top; y < box.bottom; ++y) {
        const uint8_t* in =
            canvas.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
        uint32_t* out =
            words_.data() + static_cast<size_t>(y - band * kBandRows) * static_cast<size_t>(width);
        for (int c = from; c < to; ++c) {
            uint32_t* words = out + c * kChunk;
            if (sixteen_) {
                sixteenWords(wasm_v128_and(wasm_v128_load(in + c * kChunk), low4), red_, green_,
                             blue_, words);
            } else {
                for (int i = 0; i < kChunk; ++i) words[i] = table_[in[c * kChunk + i]];
            }
        }
        for (int x = std::max(box.left, chunks * kChunk); x < box.right; ++x)
            out[x] = table_[in[x]];
    }
    return words_.data();
}
