// The layout works in screen pixels (x to the right, y downward): the box's corners projected and
// fitted into what the margins leave, then every tick set beside its edge and checked against the
// boxes of the numbers placed before it; an axis takes fewer ticks until none collide.
#include "axes/frame_layout.h"

#include <algorithm>
#include <cmath>

#include "axes/box_edges.h"
#include "ticks/ticks.h"

namespace {
// Turns a frame request into lines, texts and the surface's screen fit. The run reserves margins,
// projects the box's corners, derives one scale and origin from them, and hands the same mapping
// to the engine as a bounding box. It then sets the title, the edges, the three axes and the key.
// The order matters: toScreen needs the scale and origin, and placed_ gathers the boxes of the
// title and of earlier axes, to which later axes give way.
struct Rect {
    double left, top, right, bottom;
};

// A gap of exactly one pixel counts as clear: with a.right at 10, b.left at 10.5 still collides,
// while 11 does not.
bool overlap(const Rect& a, const Rect& b) {
    // One pixel between texts keeps them apart to the eye.
    return a.left < b.right + 1.0 && b.left < a.right + 1.0 && a.top < b.bottom + 1.0 &&
           b.top < a.bottom + 1.0;
}

// Clamps before narrowing, because a large zoom can push points far outside the picture and the
// cast would wrap them to the other side: 40000 becomes 32767.
int16_t pixel(double v) {
    return static_cast<int16_t>(std::lround(std::clamp(v, -32768.0, 32767.0)));
}

Segment segment(int color, double x1, double y1, double x2, double y2) {
    return {static_cast<int16_t>(color), pixel(x1), pixel(y1), pixel(x2), pixel(y2)};
}

// Half the extent of a w x h box along the unit direction u.
double support(const TextSize& size, const ScreenPoint& u) {
    // For a text 30 wide and 12 high, u = (-1, 0) gives 15 and u = (0.6, 0.8) gives 9 + 4.8 =
    // 13.8.
    return std::fabs(u.x) * size.width / 2.0 + std::fabs(u.y) * (size.ascent + size.descent) / 2.0;
}

TextItem centredText(TextRole role, const std::string& text, int size, const TextSize& extent,
                     double cx, double cy) {
    // The centre is turned into a baseline: with cy = 100, ascent 9 and descent 3 the top is 94
    // and the baseline 103.
    const double height = extent.ascent + extent.descent;
    return {role,
            text,
            size,
            static_cast<int>(std::lround(cx - extent.width / 2.0)),
            static_cast<int>(std::lround(cy - height / 2.0)) + extent.ascent,
            extent};
}

Rect boxOf(const TextItem& t) {
    return {static_cast<double>(t.x), static_cast<double>(t.baseline - t.extent.ascent),
            static_cast<double>(t.x + t.extent.width),
            static_cast<double>(t.baseline + t.extent.descent)};
}

// Good for one run, since placed_ is never emptied. It keeps references to the request and the
// measuring function, so both must outlive it.
class Layout {
public:
    Layout(const FrameRequest& request, const MeasureText& measure)
        : r_(request), measure_(measure) {
        // The spacings follow the text size: a 640 x 480 picture gives size 13, ticks of 5 pixels
        // and gaps of 5.
        size_ = frameFontSize(r_.width, r_.height);
        tick_ = std::max(2, static_cast<int>(std::lround(size_ * 0.4)));
        gap_ = std::max(2, static_cast<int>(std::lround(size_ * 0.35)));
        line_ = measure_("0", size_);
    }

    FrameLayout run();

private:
    double lowOf(int axis) const {
        return axis == 0 ? r_.box.x0 : axis == 1 ? r_.box.y0 : r_.box.z0;
    }
    double highOf(int axis) const {
        return axis == 0 ? r_.box.x1 : axis == 1 ? r_.box.y1 : r_.box.z1;
    }
    // The bits match those of BoxCorners and BoxEdge: corner 5 has bits 0 and 2 set and is (x1,
    // y0, z1).
    Point3 corner(int i) const {
        return {(i & 1) != 0 ? r_.box.x1 : r_.box.x0, (i & 2) != 0 ? r_.box.y1 : r_.box.y0,
                (i & 4) != 0 ? r_.box.z1 : r_.box.z0};
    }
    ScreenPoint toScreen(const Point3& p) const {
        const Point3 q = projectPoint(r_.view, p);
        return {originX_ + scale_ * (q.x - minX_), originY_ + scale_ * (q.y - minY_)};
    }
    int widestNumber(int axis) const;
    int barWidth() const { return std::max(4, static_cast<int>(std::lround(size_ * 1.2))); }
    void placeAxis(int axis, const BoxEdge& edge, const ScreenPoint& out, FrameLayout& layout);
    void placeKey(double left, double top, double bottom, FrameLayout& layout);

    const FrameRequest& r_;
    const MeasureText& measure_;
    int size_ = 12, tick_ = 4, gap_ = 4;
    TextSize line_;
    double minX_ = 0.0, minY_ = 0.0, scale_ = 1.0, originX_ = 0.0, originY_ = 0.0;
    std::vector<Rect> placed_;
};

// Axis 3 means the key's range from low to high. This needs no scale, so run can size the margins
// with it before anything is projected.
int Layout::widestNumber(int axis) const {
    int widest = 0;
    const std::vector<Tick> ticks =
        axis < 3 ? chooseTicks(lowOf(axis), highOf(axis)) : chooseTicks(r_.low, r_.high);
    for (const Tick& t : ticks) widest = std::max(widest, measure_(t.text, size_).width);
    return widest;
}

// Tries 8 ticks, then fewer down to 2, and rebuilds the numbers and marks each time. Nothing
// reaches the layout until an attempt has been settled on.
void Layout::placeAxis(int axis, const BoxEdge& edge, const ScreenPoint& out, FrameLayout& layout) {
    const Point3 from = corner(edge.from);
    const auto along = [&](double v) {
        Point3 p = from;
        (axis == 0 ? p.x : axis == 1 ? p.y : p.z) = v;
        return toScreen(p);
    };
    std::vector<TextItem> numbers;
    std::vector<Segment> marks;
    for (int most = 8; most >= 2; --most) {
        numbers.clear();
        marks.clear();
        for (const Tick& t : chooseTicks(lowOf(axis), highOf(axis), most)) {
            const ScreenPoint p = along(t.value);
            const TextSize extent = measure_(t.text, size_);
            // Distance from the edge to the number's centre. With tick 5, gap 5 and a 30-wide
            // number standing to the left it is 5 + 5 + 15 = 25, which leaves the gap between tick
            // and text.
            const double reach = tick_ + gap_ + support(extent, out);
            numbers.push_back(centredText(TextRole::number, t.text, size_, extent,
                                          p.x + out.x * reach, p.y + out.y * reach));
            marks.push_back(
                segment(r_.colors.foreground, p.x, p.y, p.x + out.x * tick_, p.y + out.y * tick_));
        }
        bool clear = true;
        for (size_t i = 0; i < numbers.size() && clear; ++i) {
            const Rect box = boxOf(numbers[i]);
            for (size_t j = 0; j < i && clear; ++j) clear = !overlap(box, boxOf(numbers[j]));
            for (const Rect& other : placed_) clear = clear && !overlap(box, other);
        }
        if (clear || most == 2) break;
    }
    // Even at two ticks a number may meet another axis's: such a number is left out.
    double reach = 0.0;
    // Accepted boxes join placed_ at once, so a number is also tested against those kept earlier
    // on its own axis. A number left out takes its mark with it; the two lists share their index.
    for (size_t i = 0; i < numbers.size(); ++i) {
        const Rect box = boxOf(numbers[i]);
        bool clear = true;
        for (const Rect& other : placed_) clear = clear && !overlap(box, other);
        if (!clear) continue;
        placed_.push_back(box);
        // Twice the support is the number's full depth along out; the deepest one kept sets how
        // far away the axis's name stands.
        reach = std::max(reach, support(numbers[i].extent, out) * 2.0);
        layout.texts.push_back(numbers[i]);
        layout.front.push_back(marks[i]);
    }
    const std::string& name = axis == 0 ? r_.xLabel : axis == 1 ? r_.yLabel : r_.zLabel;
    if (name.empty()) return;
    const ScreenPoint a = toScreen(corner(edge.from));
    const ScreenPoint b = toScreen(corner(edge.to));
    const TextSize extent = measure_(name, size_);
    const double distance = tick_ + gap_ + reach + gap_ + support(extent, out);
    const TextItem label =
        centredText(TextRole::label, name, size_, extent, (a.x + b.x) / 2.0 + out.x * distance,
                    (a.y + b.y) / 2.0 + out.y * distance);
    // The name is placed without a test, but its box is recorded so that the numbers of later axes
    // avoid it.
    placed_.push_back(boxOf(label));
    layout.texts.push_back(label);
}

void Layout::placeKey(double left, double top, double bottom, FrameLayout& layout) {
    const FrameColorNumbers& c = r_.colors;
    const int barWidth = this->barWidth();
    const double right = left + barWidth - 1;
    const double span = bottom - top;
    // Row by row from the top, each the colour the surface gives the height the row stands for.
    for (int y = static_cast<int>(std::lround(top)); y <= static_cast<int>(std::lround(bottom));
         ++y) {
        // t runs from 0 at the bottom to 1 at the top; with 16 colours the middle row gives 15 *
        // 0.5 = 7.5, hence step 7. Rounding the end rows can carry t slightly outside that range,
        // which the clamp absorbs.
        const double t = span > 0.0 ? (bottom - y) / span : 0.0;
        const int step =
            std::clamp(static_cast<int>((c.surfaceCount - 1) * t), 0, c.surfaceCount - 1);
        layout.front.push_back(segment(c.firstSurface + step, left, y, right, y));
    }
    const int fg = c.foreground;
    layout.front.push_back(segment(fg, left - 1, top - 1, right + 1, top - 1));
    layout.front.push_back(segment(fg, right + 1, top - 1, right + 1, bottom + 1));
    layout.front.push_back(segment(fg, right + 1, bottom + 1, left - 1, bottom + 1));
    layout.front.push_back(segment(fg, left - 1, bottom + 1, left - 1, top - 1));

    const double range = r_.high - r_.low;
    std::vector<TextItem> numbers;
    std::vector<Segment> marks;
    for (int most = 8; most >= 2; --most) {
        numbers.clear();
        marks.clear();
        for (const Tick& t : chooseTicks(r_.low, r_.high, most)) {
            // With low 0, high 2, top 100 and bottom 300, the value 0.5 lands at 300 - 0.25 * 200
            // = 250. A range of zero puts its number at the middle.
            const double y =
                range > 0.0 ? bottom - (t.value - r_.low) / range * span : (top + bottom) / 2.0;
            const TextSize extent = measure_(t.text, size_);
            const double x = right + 1 + tick_ + gap_;
            numbers.push_back(
                centredText(TextRole::number, t.text, size_, extent, x + extent.width / 2.0, y));
            marks.push_back(segment(fg, right + 1, y, right + 1 + tick_, y));
        }
        bool clear = true;
        for (size_t i = 1; i < numbers.size() && clear; ++i) {
            clear = !overlap(boxOf(numbers[i]), boxOf(numbers[i - 1]));
        }
        if (clear) break;
    }
    // Unlike on the axes, the last attempt is kept whole, even if its numbers still touch.
    for (size_t i = 0; i < numbers.size(); ++i) {
        layout.texts.push_back(numbers[i]);
        layout.front.push_back(marks[i]);
    }
}

FrameLayout Layout::run() {
    FrameLayout layout;
    const double width = r_.width, height = r_.height;
    const int titleSize = static_cast<int>(std::lround(size_ * 1.25));
    const TextSize titleExtent = measure_(r_.title, titleSize);
    const double lineHeight = line_.ascent + line_.descent;

    double keyWidth = 0.0;
    // The three gaps stand before the bar, between tick and number, and after the widest number.
    if (r_.key) keyWidth = 3.0 * gap_ + barWidth() + tick_ + widestNumber(3);
    double marginX = gap_, marginY = gap_;
    if (r_.axes) {
        int widest = 0;
        // The widest number of the three axes serves for both sides, because which edge faces
        // which way is known only after projection.
        for (int axis = 0; axis < 3; ++axis) widest = std::max(widest, widestNumber(axis));
        marginX = tick_ + 2.0 * gap_ + widest + lineHeight + gap_;
        marginY = tick_ + 3.0 * gap_ + 2.0 * lineHeight;
    }
    double top = r_.title.empty()
                     ? marginY / 2.0
                     : 2.0 * gap_ + titleExtent.ascent + titleExtent.descent + marginY / 2.0;
    double left = marginX, right = width - keyWidth - marginX, bottom = height - marginY;
    if (right - left < 16.0 || bottom - top < 16.0) {
        // A picture too small for margins: the box takes it whole.
        left = top = 0.0;
        right = width - 1.0;
        bottom = height - 1.0;
    }

    double maxX = -INFINITY, maxY = -INFINITY;
    minX_ = minY_ = INFINITY;
    for (int i = 0; i < 8; ++i) {
        const Point3 q = projectPoint(r_.view, corner(i));
        // Leaves valid false and the lists empty, as do the two checks below.
        if (!std::isfinite(q.x) || !std::isfinite(q.y)) return layout;
        minX_ = std::min(minX_, q.x);
        maxX = std::max(maxX, q.x);
        minY_ = std::min(minY_, q.y);
        maxY = std::max(maxY, q.y);
    }
    const double extentX = maxX - minX_, extentY = maxY - minY_;
    // A box seen exactly edge-on has no extent one way and would divide by zero; the negated test
    // also catches NaN.
    if (!(extentX > 0.0) || !(extentY > 0.0)) return layout;
    // The smaller ratio keeps the shape: room of 400 x 300 for an extent of 2 x 1 gives min(200,
    // 300) = 200, and the spare 100 pixels of height are split evenly by originY_.
    scale_ = std::min((right - left) / extentX, (bottom - top) / extentY);
    if (!std::isfinite(scale_) || !(scale_ > 0.0)) return layout;
    scale_ *= r_.zoom > 0.0 ? r_.zoom : 1.0;
    originX_ = left + ((right - left) - scale_ * extentX) / 2.0;
    originY_ = top + ((bottom - top) - scale_ * extentY) / 2.0;

    // The engine's mapping: pixel = screenMax (X - min) / extent, which is the layout's own.
    BoundingBox& s = layout.screen;
    s.firstPoint = 0;
    s.screenMaxX = static_cast<int16_t>(r_.width - 1);
    s.screenMaxY = static_cast<int16_t>(r_.height - 1);
    // The mapping solved backwards for the whole picture, not just the box. With scale 200, minX_
    // -1 and originX_ 100, pixel 0 stands for -1.5, so -1 lands on pixel 100 again.
    s.xExtent = (width - 1.0) / scale_;
    s.xMin = minX_ - originX_ / scale_;
    s.xMax = s.xMin + s.xExtent;
    s.yExtent = (height - 1.0) / scale_;
    s.yMin = minY_ - originY_ / scale_;
    s.yMax = s.yMin + s.yExtent;
    s.zMin = r_.low;
    // Equal or reversed heights get an extent of 1, so it is never zero.
    s.zExtent = r_.high > r_.low ? r_.high - r_.low : 1.0;
    s.zMax = s.zMin + s.zExtent;
    s.screenMaxColor = static_cast<int16_t>(r_.colors.surfaceCount - 1);
    layout.valid = true;

    if (!r_.title.empty()) {
        TextItem title{TextRole::title,
                       r_.title,
                       titleSize,
                       static_cast<int>(std::lround((width - titleExtent.width) / 2.0)),
                       gap_ + titleExtent.ascent,
                       titleExtent};
        placed_.push_back(boxOf(title));
        layout.texts.push_back(title);
    }
    if (r_.axes) {
        BoxCorners corners;
        for (int i = 0; i < 8; ++i) corners[static_cast<size_t>(i)] = toScreen(corner(i));
        const EdgeChoice choice = chooseEdges(corners);
        const int fg = r_.colors.foreground;
        for (int i = 0; i < 12; ++i) {
            const BoxEdge& e = choice.edges[static_cast<size_t>(i)];
            const ScreenPoint a = corners[static_cast<size_t>(e.from)];
            const ScreenPoint b = corners[static_cast<size_t>(e.to)];
            (i < choice.behindCount ? layout.behind : layout.front)
                .push_back(segment(fg, a.x, a.y, b.x, b.y));
        }
        // An axis placed earlier has fewer boxes to avoid, so x has first claim on the space and
        // height the last.
        placeAxis(0, choice.xEdge, choice.xOut, layout);
        placeAxis(1, choice.yEdge, choice.yOut, layout);
        placeAxis(2, choice.zEdge, choice.zOut, layout);
    }
    if (r_.key) {
        const double span = bottom - top;
        // The bar covers the middle 80 percent of the box's room: a span of 300 loses 30 pixels at
        // each end.
        placeKey(width - keyWidth + gap_, top + span * 0.1, bottom - span * 0.1, layout);
    }
    return layout;
}
}  // namespace

// The shorter side decides: 480 / 36 rounds to 13, while a 200 x 200 picture would get 6 and is
// raised to 8.
int frameFontSize(int width, int height) {
    return std::clamp(static_cast<int>(std::lround(std::min(width, height) / 36.0)), 8, 400);
}

FrameLayout layoutFrame(const FrameRequest& request, const MeasureText& measure) {
    return Layout(request, measure).run();
}
