// The frame's layout: texts apart, numbers beside their ticks and outside the box, the surface's
// fit inside the picture, the key's colours low to high.
#include "axes/frame_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {
// Every character 60% of the size wide, as a monospaced font.
TextSize fixedWidth(const std::string& text, int size) {
    return {static_cast<int>(std::lround(0.6 * size * static_cast<double>(text.size()))),
            (size * 4 + 4) / 5, (size + 4) / 5};
}

struct Box {
    int left, top, right, bottom;
};

Box boxOf(const TextItem& t) {
    return {t.x, t.baseline - t.extent.ascent, t.x + t.extent.width, t.baseline + t.extent.descent};
}

bool overlap(const Box& a, const Box& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

FrameRequest request(int width, int height, double elevation, double azimuth) {
    FrameRequest r;
    r.width = width;
    r.height = height;
    r.box = DataBox{-6.0, 6.0, -6.0, 6.0, -1.0, 1.0};
    r.view = fitView(makeView(elevation, 180.0, azimuth, 12.0 * fittedMagnitude(Aspect{})), r.box,
                     Aspect{});
    r.low = -1.0;
    r.high = 1.0;
    r.title = "a title";
    r.colors = {255, 1, 254};
    return r;
}
}  // namespace

TEST(FrameLayout, TextsNeverOverlapAtAnySizeOrView) {
    struct Case {
        int width, height;
        double elevation, azimuth;
    };
    const Case cases[] = {{640, 480, 30, 150}, {640, 480, 30, 30},    {640, 480, 60, 95},
                          {200, 150, 30, 150}, {3840, 2160, 30, 150}, {480, 900, 10, 200},
                          {640, 480, 89, 150}, {640, 480, -30, 150}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " +
                     std::to_string(c.elevation) + "," + std::to_string(c.azimuth));
        const FrameLayout layout =
            layoutFrame(request(c.width, c.height, c.elevation, c.azimuth), fixedWidth);
        ASSERT_TRUE(layout.valid);
        int numbers = 0;
        for (size_t i = 0; i < layout.texts.size(); ++i) {
            numbers += layout.texts[i].role == TextRole::number;
            for (size_t j = 0; j < i; ++j) {
                EXPECT_FALSE(overlap(boxOf(layout.texts[i]), boxOf(layout.texts[j])))
                    << layout.texts[i].text << " and " << layout.texts[j].text;
            }
        }
        // Two or more numbers on each of the three axes and the key.
        EXPECT_GE(numbers, 8);
    }
}

TEST(FrameLayout, NumbersStandOutsideTheBoxBesideTheirTicks) {
    const FrameRequest r = request(640, 480, 30, 150);
    const FrameLayout layout = layoutFrame(r, fixedWidth);
    ASSERT_TRUE(layout.valid);
    // The box's corners where the layout's screen fit puts them.
    const BoundingBox& s = layout.screen;
    double left = 1e9, right = -1e9;
    for (int i = 0; i < 8; ++i) {
        const Point3 p = projectPoint(
            r.view, Point3{(i & 1) ? 6.0 : -6.0, (i & 2) ? 6.0 : -6.0, (i & 4) ? 1.0 : -1.0});
        const double x = s.screenMaxX * (p.x - s.xMin) / s.xExtent;
        const double y = s.screenMaxY * (p.y - s.yMin) / s.yExtent;
        EXPECT_GE(x, 0.0);
        EXPECT_LE(x, s.screenMaxX);
        EXPECT_GE(y, 0.0);
        EXPECT_LE(y, s.screenMaxY);
        left = std::min(left, x);
        right = std::max(right, x);
    }
    // Every number has a tick whose outer end is within a gap of its box; the z numbers stand
    // left of the box, the key's right of it.
    std::vector<Segment> ticks;
    for (const Segment& seg : layout.front) {
        const double length = std::hypot(seg.x2 - seg.x1, seg.y2 - seg.y1);
        if (seg.color == 255 && length > 0.0 && length < 8.0) ticks.push_back(seg);
    }
    for (const TextItem& t : layout.texts) {
        if (t.role != TextRole::number) continue;
        const Box b = boxOf(t);
        double nearest = 1e9;
        for (const Segment& seg : ticks) {
            const double dx = std::max({b.left - seg.x2, 0, seg.x2 - b.right});
            const double dy = std::max({b.top - seg.y2, 0, seg.y2 - b.bottom});
            nearest = std::min(nearest, std::hypot(dx, dy));
        }
        EXPECT_LE(nearest, 7.0) << t.text;
        EXPECT_TRUE(b.right <= left + 1 || b.left >= right - 1 || b.top > 240) << t.text;
    }
}

TEST(FrameLayout, TheKeyRunsFromTheLowestColourAtTheBottomToTheHighestAtTheTop) {
    const FrameLayout layout = layoutFrame(request(640, 480, 30, 150), fixedWidth);
    int topRow = 1 << 20, bottomRow = -1, topColour = -1, bottomColour = -1;
    for (const Segment& seg : layout.front) {
        if (seg.color == 255 || seg.y1 != seg.y2 || seg.x1 < 560) continue;
        if (seg.y1 < topRow) topRow = seg.y1, topColour = seg.color;
        if (seg.y1 > bottomRow) bottomRow = seg.y1, bottomColour = seg.color;
    }
    EXPECT_EQ(topColour, 254);
    EXPECT_EQ(bottomColour, 1);
    EXPECT_GT(bottomRow - topRow, 200);
}

TEST(FrameLayout, NoFrameStillPlacesTheBox) {
    FrameRequest r = request(640, 480, 30, 150);
    r.axes = r.key = false;
    r.title.clear();
    const FrameLayout layout = layoutFrame(r, fixedWidth);
    EXPECT_TRUE(layout.valid);
    EXPECT_TRUE(layout.texts.empty());
    EXPECT_TRUE(layout.behind.empty());
    EXPECT_TRUE(layout.front.empty());
}

// Without axes, key and title the frame has no texts, and the box lands where it lands whatever
// the font would make of them: a program may lay it out without opening a font.
TEST(FrameLayout, NoTextsPlacesTheBoxAlikeWhateverTheTextSizes) {
    FrameRequest r = request(640, 480, 30, 150);
    r.axes = r.key = false;
    r.title.clear();
    const FrameLayout sized = layoutFrame(r, fixedWidth);
    const FrameLayout unsized = layoutFrame(r, [](const std::string&, int) { return TextSize{}; });
    ASSERT_TRUE(unsized.valid);
    EXPECT_TRUE(unsized.texts.empty());
    EXPECT_EQ(sized.screen.xMin, unsized.screen.xMin);
    EXPECT_EQ(sized.screen.xExtent, unsized.screen.xExtent);
    EXPECT_EQ(sized.screen.yMin, unsized.screen.yMin);
    EXPECT_EQ(sized.screen.yExtent, unsized.screen.yExtent);
}
