// FreeType behind the cache: one library and face for the cache's life, a size selected only
// when a glyph of another size is first asked for.
#include "font/glyph_cache.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

// Rasterises glyphs on demand and keeps them by pixel size, so that measuring and drawing use the
// same advances. Both lookups try their map first and go to the one shared face only on a miss,
// after selectSize has set it to the wanted size. drawText copies the kept masks to the canvas,
// clipping each glyph.
struct GlyphCache::Face {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // The face goes before the library that owns it. The null checks let open return early and
    // still release whatever it had got so far.
    ~Face() {
        if (face != nullptr) FT_Done_Face(face);
        if (library != nullptr) FT_Done_FreeType(library);
    }
};

GlyphCache::GlyphCache(std::unique_ptr<Face> face) : face_(std::move(face)) {}
GlyphCache::~GlyphCache() = default;

std::unique_ptr<GlyphCache> GlyphCache::open(const std::string& path, std::string& error) {
    auto face = std::make_unique<Face>();
    if (FT_Init_FreeType(&face->library) != 0) {
        error = "FreeType could not start";
        return nullptr;
    }
    if (FT_New_Face(face->library, path.c_str(), 0, &face->face) != 0) {
        error = path + ": not a font FreeType can read";
        return nullptr;
    }
    return std::unique_ptr<GlyphCache>(new GlyphCache(std::move(face)));
}

void GlyphCache::selectSize(int pixelSize) {
    if (pixelSize == currentSize_) return;
    FT_Set_Pixel_Sizes(face_->face, 0, static_cast<FT_UInt>(pixelSize));
    currentSize_ = pixelSize;
}

LineMetrics GlyphCache::lineMetrics(int pixelSize) {
    const auto found = lines_.find(pixelSize);
    if (found != lines_.end()) return found->second;
    selectSize(pixelSize);
    // FreeType counts in 64ths of a pixel and gives the descender as negative below the baseline,
    // hence the minus. Both round up so that no row is cut: 912 (14.25 pixels) gives 15.
    const FT_Size_Metrics& m = face_->face->size->metrics;
    const LineMetrics lines{static_cast<int>((m.ascender + 63) / 64),
                            static_cast<int>((-m.descender + 63) / 64)};
    lines_[pixelSize] = lines;
    return lines;
}

const Glyph& GlyphCache::glyph(char32_t point, int pixelSize) {
    const auto key = std::make_pair(pixelSize, point);
    const auto found = glyphs_.find(key);
    if (found != glyphs_.end()) return found->second;
    selectSize(pixelSize);
    Glyph glyph;
    // A code point the font lacks gets the font's own sign for a missing glyph (index 0).
    const FT_UInt index = FT_Get_Char_Index(face_->face, point);
    // If loading or rendering fails, the glyph stays empty with advance 0, and is kept like any
    // other, so it is not tried again.
    if (FT_Load_Glyph(face_->face, index, FT_LOAD_DEFAULT) == 0 &&
        FT_Render_Glyph(face_->face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
        const FT_GlyphSlot slot = face_->face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        glyph.width = static_cast<int>(bitmap.width);
        glyph.height = static_cast<int>(bitmap.rows);
        glyph.left = slot->bitmap_left;
        glyph.top = slot->bitmap_top;
        // Rounded to the nearest pixel: 615 sixty-fourths (about 9.6) give 10.
        glyph.advance = static_cast<int>((slot->advance.x + 32) / 64);
        glyph.mask.resize(static_cast<size_t>(glyph.width) * static_cast<size_t>(glyph.height));
        for (int row = 0; row < glyph.height; ++row) {
            // Bitmap rows lie pitch bytes apart, which can differ from the width, while the mask
            // is packed without gaps.
            const unsigned char* source =
                bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
            for (int column = 0; column < glyph.width; ++column) {
                glyph.mask[static_cast<size_t>(row * glyph.width + column)] =
                    source[column] >= 128 ? 1 : 0;
            }
        }
    }
    // Map nodes do not move, so the reference returned stays valid as later glyphs are added.
    return glyphs_.emplace(key, std::move(glyph)).first->second;
}

int GlyphCache::width(const std::u32string& text, int pixelSize) {
    int total = 0;
    for (char32_t c : text) total += glyph(c, pixelSize).advance;
    return total;
}

int drawText(CanvasView canvas, GlyphCache& cache, const std::u32string& text, int pixelSize, int x,
             int baseline, uint8_t color) {
    for (char32_t c : text) {
        const Glyph& g = cache.glyph(c, pixelSize);
        const int left = x + g.left;
        const int top = baseline - g.top;
        // Clipping is in the loop bounds: a glyph with top -3 starts at its row 3, and columns do
        // the same with left.
        for (int row = std::max(0, -top); row < g.height && top + row < canvas.height; ++row) {
            const uint8_t* mask = g.mask.data() + static_cast<ptrdiff_t>(row) * g.width;
            uint8_t* pixels =
                canvas.pixels + static_cast<ptrdiff_t>(top + row) * canvas.pitch + left;
            for (int column = std::max(0, -left); column < g.width && left + column < canvas.width;
                 ++column) {
                if (mask[column] != 0) pixels[column] = color;
            }
        }
        // The pen moves on even for glyphs wholly outside, so the result is the starting x plus
        // the cache's width of the text.
        x += g.advance;
    }
    return x;
}
