// The frame of a readable plot laid out on the picture: where the surface's box lands, its edges
// before and after the surface, ticks, numbers, the axes' names, the title and the colour key.
// A pure function of the picture's size, the view, the box and the texts' sizes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "axes/aspect.h"
#include "geometry/view.h"
#include "plot/engine.h"

// A text's extent set at a pixel size: its advance and the font's ascent and descent.
struct TextSize {
    int width = 0;
    int ascent = 0;
    int descent = 0;
};
using MeasureText = std::function<TextSize(const std::string& utf8, int pixelSize)>;

// Colour numbers of the frame: one for its lines and texts, and the run of the surface's own
// colours (first, first + 1, ... first + count - 1) from the lowest height to the highest.
struct FrameColorNumbers {
    int foreground = 15;
    int firstSurface = 0;
    int surfaceCount = 16;
};

struct FrameRequest {
    int width = 640;
    int height = 480;
    ViewTransform view{};  // projects the data's points, as the surface is drawn
    DataBox box;           // of width in every axis
    double low = 0.0;      // the heights that the first and the last surface colour stand for
    double high = 1.0;
    bool axes = true;
    bool key = true;
    std::string title;
    std::string xLabel = "x", yLabel = "y", zLabel = "z";
    double zoom = 1.0;  // the fitted box enlarged about the middle of its place
    FrameColorNumbers colors;
};

enum class TextRole { title, label, number };

// A text with its pen's start at (x, baseline); the box from x to x + width and from
// baseline - ascent to baseline + descent holds every glyph.
struct TextItem {
    TextRole role = TextRole::number;
    std::string text;
    int size = 0;
    int x = 0;
    int baseline = 0;
    TextSize extent;
};

struct FrameLayout {
    bool valid = false;           // false when the view sends a corner of the box nowhere
    BoundingBox screen;           // the fit the surface is drawn with
    std::vector<Segment> behind;  // drawn before the surface
    std::vector<Segment> front;   // drawn after it
    std::vector<TextItem> texts;  // drawn last
};

// The text size of numbers for a picture: readable at 640 x 480 and growing with the picture.
int frameFontSize(int width, int height);

// With neither axes nor key the box still decides where the surface lands, so that the same
// surface stands in the same place with and without its frame.
FrameLayout layoutFrame(const FrameRequest& request, const MeasureText& measure);
