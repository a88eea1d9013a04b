// Line rasterising on tiny canvases: exact pictures, clipping and a reference Bresenham.
#include "raster/line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

struct LineEnds {
    int x1, y1, x2, y2;
};

// A canvas with a margin of sentinel bytes after every row and after the last one, so a write
// beyond the canvas shows up.
class TestCanvas {
public:
    static constexpr uint8_t kSentinel = 0xEE;
    TestCanvas(int width, int height)
        : width_(width), height_(height), bytes_(static_cast<size_t>((height + 1) * pitch()), 0) {
        for (int y = 0; y <= height; ++y) {
            for (int x = 0; x < pitch(); ++x) {
                if (y == height || x >= width) at(x, y) = kSentinel;
            }
        }
    }
    int pitch() const { return width_ + 3; }
    CanvasView canvas() { return {bytes_.data(), width_, height_, pitch()}; }
    uint8_t& at(int x, int y) { return bytes_[static_cast<size_t>(y * pitch() + x)]; }

    void draw(const LineEnds& l, uint8_t color = 1) {
        rasterizeLine(canvas(), static_cast<int16_t>(l.x1), static_cast<int16_t>(l.y1),
                      static_cast<int16_t>(l.x2), static_cast<int16_t>(l.y2), color);
    }

    // Rows top to bottom: '.' for 0, '#' for 1, other colours as hexadecimal digits.
    std::vector<std::string> picture() {
        std::vector<std::string> rows;
        for (int y = 0; y < height_; ++y) {
            std::string row;
            for (int x = 0; x < width_; ++x) {
                const uint8_t c = at(x, y);
                row += c == 0 ? '.' : c == 1 ? '#' : "0123456789abcdef"[c & 15];
            }
            rows.push_back(row);
        }
        return rows;
    }

    std::set<std::pair<int, int>> setPixels() {
        std::set<std::pair<int, int>> pixels;
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                if (at(x, y) != 0) pixels.insert({x, y});
            }
        }
        return pixels;
    }

    bool marginIntact() {
        for (int y = 0; y <= height_; ++y) {
            for (int x = 0; x < pitch(); ++x) {
                if ((y == height_ || x >= width_) && at(x, y) != kSentinel) return false;
            }
        }
        return true;
    }

private:
    int width_;
    int height_;
    std::vector<uint8_t> bytes_;
};

// A plain Bresenham over the whole line, written independently of the clipping rasteriser:
// ordered along the long axis, the error kept as 2 length (exact - chosen) on the short axis,
// an exact tie going to the larger coordinate. Returns every pixel, on a canvas or not.
std::vector<std::pair<int, int>> referenceLine(const LineEnds& l) {
    const bool xMajor = std::abs(l.x2 - l.x1) >= std::abs(l.y2 - l.y1);
    int a1 = xMajor ? l.x1 : l.y1, b1 = xMajor ? l.y1 : l.x1;
    int a2 = xMajor ? l.x2 : l.y2, b2 = xMajor ? l.y2 : l.x2;
    if (a1 > a2) {
        std::swap(a1, a2);
        std::swap(b1, b2);
    }
    const long length = a2 - a1;
    const long run = b2 - b1;
    std::vector<std::pair<int, int>> pixels;
    long error = 0;
    int b = b1;
    for (int a = a1; a <= a2; ++a) {
        pixels.push_back(xMajor ? std::make_pair(a, b) : std::make_pair(b, a));
        error += 2 * run;
        if (error >= length) {
            ++b;
            error -= 2 * length;
        } else if (error < -length) {
            --b;
            error += 2 * length;
        }
    }
    return pixels;
}

std::set<std::pair<int, int>> referenceOnCanvas(const LineEnds& l, int width, int height) {
    std::set<std::pair<int, int>> pixels;
    for (const auto& p : referenceLine(l)) {
        if (p.first >= 0 && p.first < width && p.second >= 0 && p.second < height) {
            pixels.insert(p);
        }
    }
    return pixels;
}

struct PictureCase {
    const char* name;
    LineEnds ends;
    std::vector<std::string> picture;  // on a 7 x 5 canvas
};

// Hand-drawn (north is up, towards row 0): one line per octant, the straight and diagonal ones,
// exact ties (which go to the larger row or column), single points.
const PictureCase kPictures[] = {
    {"EastSouthEast", {3, 2, 6, 3}, {".......", ".......", "...##..", ".....##", "......."}},
    {"EastNorthEast", {3, 2, 6, 1}, {".......", ".....##", "...##..", ".......", "......."}},
    {"WestSouthWest", {3, 2, 0, 3}, {".......", ".......", "..##...", "##.....", "......."}},
    {"WestNorthWest", {3, 2, 0, 1}, {".......", "##.....", "..##...", ".......", "......."}},
    {"SouthSouthEast", {2, 0, 3, 4}, {"..#....", "..#....", "...#...", "...#...", "...#..."}},
    {"SouthSouthWest", {4, 0, 3, 4}, {"....#..", "....#..", "....#..", "...#...", "...#..."}},
    {"NorthNorthEast", {3, 4, 5, 0}, {".....#.", ".....#.", "....#..", "....#..", "...#..."}},
    {"NorthNorthWest", {3, 4, 1, 0}, {".#.....", "..#....", "..#....", "...#...", "...#..."}},
    {"Horizontal", {1, 4, 5, 4}, {".......", ".......", ".......", ".......", ".#####."}},
    {"Vertical", {6, 0, 6, 4}, {"......#", "......#", "......#", "......#", "......#"}},
    {"Diagonal", {0, 0, 4, 4}, {"#......", ".#.....", "..#....", "...#...", "....#.."}},
    {"AntiDiagonal", {2, 4, 6, 0}, {"......#", ".....#.", "....#..", "...#...", "..#...."}},
    {"TieGoesDown", {0, 0, 2, 1}, {"#......", ".##....", ".......", ".......", "......."}},
    {"TieGoesDownRising", {0, 1, 2, 0}, {"..#....", "##.....", ".......", ".......", "......."}},
    {"TieGoesRight", {0, 0, 1, 2}, {"#......", ".#.....", ".#.....", ".......", "......."}},
    {"LongShallow", {0, 1, 6, 3}, {".......", "##.....", "..###..", ".....##", "......."}},
    {"SinglePoint", {5, 3, 5, 3}, {".......", ".......", ".......", ".....#.", "......."}},
    {"CornerPoint", {6, 4, 6, 4}, {".......", ".......", ".......", ".......", "......#"}},
};

TEST(Line, DrawsTheHandDrawnPictureInBothDirections) {
    for (const PictureCase& c : kPictures) {
        SCOPED_TRACE(c.name);
        TestCanvas forward(7, 5);
        forward.draw(c.ends);
        EXPECT_EQ(forward.picture(), c.picture);
        TestCanvas backward(7, 5);
        backward.draw({c.ends.x2, c.ends.y2, c.ends.x1, c.ends.y1});
        EXPECT_EQ(backward.picture(), c.picture);
        EXPECT_TRUE(forward.marginIntact());
    }
}

TEST(Line, ReplacesPixelsWithTheGivenColour) {
    TestCanvas canvas(7, 5);
    canvas.draw({0, 2, 6, 2}, 7);
    canvas.draw({3, 0, 3, 4}, 12);
    canvas.draw({3, 2, 3, 2}, 0);
    EXPECT_EQ(canvas.picture(),
              (std::vector<std::string>{"...c...", "...c...", "777.777", "...c...", "...c..."}));
}

TEST(Line, ClipsAtEachEdgeToThePixelsOfTheWholeLine) {
    // Each crosses one or two edges of the 7 x 5 canvas, so the clipped part is checked against
    // the same line drawn whole on a canvas with a margin of 40 on every side.
    const LineEnds lines[] = {
        {-5, 1, 4, 3},    {-9, 4, 3, -2},  {2, -7, 5, 3},   {6, -3, 1, 9},  {3, 2, 15, 4},
        {4, 1, 16, -3},   {1, 3, 3, 12},   {5, 0, -1, 11},  {-3, -3, 9, 7}, {-10, 6, 10, -4},
        {-20, 2, 30, 3},  {3, -30, 4, 30}, {-1, -1, 7, 5},  {7, 0, 7, 4},   {0, -1, 6, -1},
        {-40, 5, 40, -1}, {-1, 5, -1, -1}, {7, 5, -33, 30},
    };
    constexpr int kMargin = 40;
    for (const LineEnds& l : lines) {
        SCOPED_TRACE(testing::Message() << l.x1 << "," << l.y1 << " - " << l.x2 << "," << l.y2);
        TestCanvas clipped(7, 5);
        clipped.draw(l);
        TestCanvas whole(7 + 2 * kMargin, 5 + 2 * kMargin);
        whole.draw({l.x1 + kMargin, l.y1 + kMargin, l.x2 + kMargin, l.y2 + kMargin});
        std::set<std::pair<int, int>> expected;
        for (const auto& p : whole.setPixels()) {
            const int x = p.first - kMargin, y = p.second - kMargin;
            if (x >= 0 && x < 7 && y >= 0 && y < 5) expected.insert({x, y});
        }
        EXPECT_EQ(clipped.setPixels(), expected);
        EXPECT_EQ(clipped.setPixels(), referenceOnCanvas(l, 7, 5));
        EXPECT_TRUE(clipped.marginIntact());
    }
}

TEST(Line, DrawsNothingWhenWhollyOffTheCanvas) {
    const LineEnds lines[] = {
        {-5, -1, 10, -1},
        {-1, -5, -1, 10},
        {7, 0, 7, 4},
        {0, 5, 6, 5},
        {-3, 2, -1, 9},
        {-6, 3, 2, -6},
        {4, 9, 12, 1},
        {10, 10, 10, 10},
        {-32768, -32768, -32768, 32767},
        {32767, 32767, -32768, 32767},
        {-1, 0, -32768, 0},
        {-32768, 32767, 32767, 30000},
    };
    for (const LineEnds& l : lines) {
        SCOPED_TRACE(testing::Message() << l.x1 << "," << l.y1 << " - " << l.x2 << "," << l.y2);
        TestCanvas canvas(7, 5);
        canvas.draw(l);
        EXPECT_TRUE(canvas.setPixels().empty());
        EXPECT_TRUE(canvas.marginIntact());
    }
}

TEST(Line, TakesEndsAtTheLimitsOfSixteenBits) {
    TestCanvas canvas(7, 5);
    canvas.draw({-32768, -32768, 32767, 32767});
    EXPECT_EQ(canvas.picture(),
              (std::vector<std::string>{"#......", ".#.....", "..#....", "...#...", "....#.."}));
    const LineEnds lines[] = {
        {-32768, 2, 32767, 2},
        {3, 32767, 3, -32768},
        {32767, -32768, -32768, 32767},
        {-32768, -32768, 32767, 32766},
        {-32768, 0, 32767, 4},
        {-32768, -10, 32767, 30},
        {2, -32768, 5, 32767},
        {0, 0, 32767, 1},
        {6, 4, -32768, 3},
        {-32768, 32767, 3, 2},
        {-12345, 32767, 32767, -32768},
    };
    for (const LineEnds& l : lines) {
        SCOPED_TRACE(testing::Message() << l.x1 << "," << l.y1 << " - " << l.x2 << "," << l.y2);
        TestCanvas c(7, 5);
        c.draw(l);
        EXPECT_EQ(c.setPixels(), referenceOnCanvas(l, 7, 5));
        EXPECT_TRUE(c.marginIntact());
    }
}

// A point near the canvas, and ends on both sides of it far away, so that long lines from
// anywhere in the 16-bit range actually cross the canvas.
LineEnds randomLine(std::mt19937& random, int width, int height) {
    auto uniform = [&](int lo, int hi) {
        return std::uniform_int_distribution<int>(lo, hi)(random);
    };
    switch (uniform(0, 3)) {
        case 0:  // short lines near the canvas
            return {uniform(-4, width + 4), uniform(-4, height + 4), uniform(-4, width + 4),
                    uniform(-4, height + 4)};
        case 1:  // one end on the canvas, the other anywhere
            return {uniform(0, width - 1), uniform(0, height - 1), uniform(-32768, 32767),
                    uniform(-32768, 32767)};
        default: {  // through a point near the canvas, both ends far off
            const int px = uniform(-2, width + 1), py = uniform(-2, height + 1);
            const int ax = uniform(-32768, 32767), ay = uniform(-32768, 32767);
            // The mirror of a about p, pulled in along the same line until it fits 16 bits.
            long bx = 2L * px - ax, by = 2L * py - ay;
            while (bx < -32768 || bx > 32767 || by < -32768 || by > 32767) {
                bx = (bx + px) / 2;
                by = (by + py) / 2;
            }
            return {ax, ay, static_cast<int>(bx), static_cast<int>(by)};
        }
    }
}

TEST(Line, MatchesAPlainBresenhamOnAnUnboundedCanvas) {
    std::mt19937 random(20240611);
    int crossing = 0;
    for (int i = 0; i < 3000; ++i) {
        const int width = std::uniform_int_distribution<int>(1, 12)(random);
        const int height = std::uniform_int_distribution<int>(1, 12)(random);
        const LineEnds l = randomLine(random, width, height);
        TestCanvas canvas(width, height);
        canvas.draw(l);
        const std::set<std::pair<int, int>> expected = referenceOnCanvas(l, width, height);
        ASSERT_EQ(canvas.setPixels(), expected) << width << "x" << height << ": " << l.x1 << ","
                                                << l.y1 << " - " << l.x2 << "," << l.y2;
        ASSERT_TRUE(canvas.marginIntact());
        TestCanvas reversed(width, height);
        reversed.draw({l.x2, l.y2, l.x1, l.y1});
        ASSERT_EQ(reversed.setPixels(), expected);
        if (!expected.empty()) ++crossing;
    }
    // The sample is only worth something if most lines touch their canvas.
    EXPECT_GT(crossing, 1500);
}

// A step of at most one pixel each way, at the corners and the middle of a canvas: the inlined
// walk sets the clipped walk's pixels, its two ends, and nothing else.
TEST(Line, InsideWalkSetsTheEndsOfEveryOnePixelStep) {
    constexpr int kWidth = 5, kHeight = 4;
    for (const auto& [x, y] : {std::pair{0, 0}, {4, 0}, {0, 3}, {4, 3}, {2, 1}}) {
        for (int dx = -1; dx <= 1; ++dx) {
            for (int dy = -1; dy <= 1; ++dy) {
                const LineEnds l{x, y, x + dx, y + dy};
                if (l.x2 < 0 || l.x2 >= kWidth || l.y2 < 0 || l.y2 >= kHeight) continue;
                TestCanvas expected(kWidth, kHeight);
                expected.draw(l, 3);
                TestCanvas inside(kWidth, kHeight);
                rasterizeLineInside(inside.canvas(), l.x1, l.y1, l.x2, l.y2, 3);
                EXPECT_EQ(inside.picture(), expected.picture())
                    << l.x1 << "," << l.y1 << " - " << l.x2 << "," << l.y2;
            }
        }
    }
}

// Lines wholly on a canvas of a full screen's size take the inlined walk: short ones as a fine
// mesh draws, and long ones whose stepping reaches the size of the screen, in every direction.
TEST(Line, InsideWalkMatchesAPlainBresenhamOnALargeCanvas) {
    constexpr int kWidth = 1920, kHeight = 1080;
    std::mt19937 random(20261225);
    std::uniform_int_distribution<int> column(0, kWidth - 1), row(0, kHeight - 1);
    std::uniform_int_distribution<int> nearby(-6, 6);
    for (int i = 0; i < 400; ++i) {
        LineEnds l{column(random), row(random), 0, 0};
        if (i % 2 == 0) {
            l.x2 = std::clamp(l.x1 + nearby(random), 0, kWidth - 1);
            l.y2 = std::clamp(l.y1 + nearby(random), 0, kHeight - 1);
        } else {
            l.x2 = column(random);
            l.y2 = row(random);
        }
        std::set<std::pair<int, int>> expected;
        for (const auto& p : referenceLine(l)) expected.insert(p);
        for (const LineEnds& ends : {l, LineEnds{l.x2, l.y2, l.x1, l.y1}}) {
            TestCanvas canvas(kWidth, kHeight);
            rasterizeLineInside(canvas.canvas(), ends.x1, ends.y1, ends.x2, ends.y2, 1);
            std::set<std::pair<int, int>> set;
            for (const auto& p : referenceLine(l)) {
                if (canvas.at(p.first, p.second) != 0) set.insert(p);
            }
            ASSERT_EQ(set, expected) << l.x1 << "," << l.y1 << " - " << l.x2 << "," << l.y2;
            // Nothing beyond the line's own pixels: as many set bytes as pixels.
            const CanvasView view = canvas.canvas();
            size_t count = 0;
            for (int y = 0; y <= kHeight; ++y) {
                for (int x = 0; x < view.pitch; ++x) count += canvas.at(x, y) == 1 ? 1 : 0;
            }
            ASSERT_EQ(count, expected.size());
        }
    }
}

// Lines of every run at the lengths where the inside walk changes its way (the multiplied minor
// offsets from kLongLine steps, the stepping again from kLongestMultiplied), and every line of a
// few steps, wide and tall, drawn from either end.
TEST(Line, InsideWalkMatchesAPlainBresenhamAtEveryRunOfItsLengths) {
    constexpr int kSide = 2 * kLongestMultiplied + 8;
    TestCanvas canvas(kSide, kSide);
    const int middle = kSide / 2;
    std::vector<int> lengths;
    for (int length = 0; length <= 2 * kLongLine + 2; ++length) lengths.push_back(length);
    for (const int length : {255, 256, kLongestMultiplied - 2, kLongestMultiplied - 1,
                             kLongestMultiplied, kLongestMultiplied + 1}) {
        lengths.push_back(length);
    }
    for (const int length : lengths) {
        const int from = middle - length / 2;
        for (int run = -length; run <= length; ++run) {
            // Every run of the short lines; of the long ones, the ends of the range and a
            // spread between.
            const bool edge = std::abs(run) <= 3 || std::abs(run) >= length - 3;
            if (length > 2 * kLongLine + 2 && !edge && run % 37 != 0) continue;
            for (const bool wide : {true, false}) {
                const LineEnds l = wide ? LineEnds{from, middle, from + length, middle + run}
                                        : LineEnds{middle, from, middle + run, from + length};
                const std::vector<std::pair<int, int>> expected = referenceLine(l);
                for (const LineEnds& ends : {l, LineEnds{l.x2, l.y2, l.x1, l.y1}}) {
                    rasterizeLineInside(canvas.canvas(), ends.x1, ends.y1, ends.x2, ends.y2, 1);
                    for (const auto& [x, y] : expected) {
                        ASSERT_EQ(canvas.at(x, y), 1)
                            << ends.x1 << "," << ends.y1 << " - " << ends.x2 << "," << ends.y2;
                        canvas.at(x, y) = 0;
                    }
                }
            }
        }
    }
    // Nothing beyond the lines' own pixels: with those cleared, the canvas is clear again.
    const CanvasView view = canvas.canvas();
    EXPECT_EQ(std::count(view.pixels,
                         view.pixels + static_cast<size_t>(kSide) * static_cast<size_t>(view.pitch),
                         uint8_t{1}),
              0);
    EXPECT_TRUE(canvas.marginIntact());
}

}  // namespace
