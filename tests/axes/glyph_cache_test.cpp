// The glyph cache with the real font: crisp one-colour pixels, each glyph rendered once.
#include "font/glyph_cache.h"

#include <gtest/gtest.h>

#include "font/font_file.h"
#include "font/text_panel.h"

#include <algorithm>

namespace {
std::unique_ptr<GlyphCache> openCache() {
    std::string path, error;
    if (!findFontFile(path, error)) return nullptr;
    return GlyphCache::open(path, error);
}
}  // namespace

TEST(GlyphCache, DrawsTextInOneColourOnly) {
    auto cache = openCache();
    ASSERT_NE(cache, nullptr) << "no font through fontconfig (fonts-dejavu-core)";
    Canvas canvas(120, 40);
    const int end = drawText(canvas.view(), *cache, U"Hö 0.5 \u2409", 20, 4, 28, 7);
    EXPECT_GT(end, 40);
    EXPECT_EQ(end - 4, cache->width(U"Hö 0.5 \u2409", 20));
    int set = 0;
    for (uint8_t p : canvas.pixels) {
        EXPECT_TRUE(p == 0 || p == 7);
        set += p == 7;
    }
    EXPECT_GT(set, 100);
    // Text beyond the canvas's edges is cut, not wrapped or written outside.
    Canvas small(10, 10);
    drawText(small.view(), *cache, U"WWWW", 30, -5, 25, 3);
}

TEST(GlyphCache, RendersEachGlyphOncePerSize) {
    auto cache = openCache();
    ASSERT_NE(cache, nullptr);
    const Glyph* first = &cache->glyph(U'A', 16);
    EXPECT_EQ(first, &cache->glyph(U'A', 16));
    EXPECT_NE(first, &cache->glyph(U'A', 32));
    EXPECT_GT(cache->glyph(U'A', 32).width, first->width);
    const LineMetrics lines = cache->lineMetrics(16);
    EXPECT_GT(lines.ascent, 10);
    EXPECT_GT(lines.descent, 2);
}

TEST(TextPanel, SetsTheLinesInABoxOverThePicture) {
    auto cache = openCache();
    ASSERT_NE(cache, nullptr);
    Canvas canvas(320, 240);
    std::fill(canvas.pixels.begin(), canvas.pixels.end(), uint8_t{5});
    const PanelBox size =
        drawTextPanel(canvas.view(), *cache, {"? F1   keys", "q Esc  quit"}, 12, 15, 0);
    EXPECT_GT(size.width, 60);
    EXPECT_GT(size.height, 20);
    int ink = 0, paper = 0;
    for (int y = 0; y < canvas.height; ++y) {
        for (int x = 0; x < canvas.width; ++x) {
            const uint8_t p = canvas.pixels[static_cast<size_t>(y * canvas.width + x)];
            const bool inBox = x >= size.left && x < size.left + size.width && y >= size.top &&
                               y < size.top + size.height;
            if (!inBox) {
                EXPECT_EQ(p, 5) << x << "," << y;
            }
            ink += p == 15;
            paper += p == 0;
        }
    }
    EXPECT_GT(ink, 50);
    EXPECT_GT(paper, ink);
    // A canvas smaller than the panel cuts it.
    Canvas tiny(20, 10);
    drawTextPanel(tiny.view(), *cache, {"a long line of keys"}, 0, 15, 0);
}

// The file taken from where the font package installs it is the one fontconfig matches, so
// texts are set alike whichever way the font was found.
TEST(FontFile, KnownFileIsFontconfigsMatch) {
    std::string found, matched, error;
    ASSERT_TRUE(findFontFile(found, error)) << error;
    ASSERT_TRUE(matchFontFile(matched, error)) << error;
    EXPECT_EQ(found, matched);
}
