// What keys, dragging and the wheel do to the view, and how a batch of events that piled up while
// a frame was drawn becomes the few steps that show the newest view.
#pragma once

#include <vector>

#include "console/canvas_events.h"
#include "viewer/view_state.h"

// Arrows turn by kTurnDegrees (kFineTurnDegrees with Shift): Left and Right the azimuth, Up and
// Down the elevation; [ and ] the roll by kTurnDegrees. + and - (or = and _) zoom in and out to
// the next of kZoomSteps, as far as the picture's size allows (render/zoom.h); a wheel notch away
// from the user zooms in, towards the user out. < and > divide and multiply the distance by
// kDistanceFactor (never to infinity or zero), rounded to kDistanceDigits significant digits so
// that the view shown is short and exactly the view drawn. Dragging turns by one degree every
// kDragPixelsPerDegree pixels: right raises the azimuth, down the elevation. Angles only ever
// change by whole degrees added to whole degrees, so they stay exact integers.
constexpr double kTurnDegrees = 5.0;
constexpr double kFineTurnDegrees = 1.0;
constexpr double kDistanceFactor = 1.1;
constexpr int kDistanceDigits = 6;
// Short decimals, each about 1.25 times the one before.
constexpr double kZoomSteps[] = {
    0.01, 0.0125, 0.016, 0.02, 0.025, 0.032, 0.04, 0.05, 0.064, 0.08, 0.1, 0.125, 0.16, 0.2,
    0.25, 0.32,   0.4,   0.5,  0.64,  0.8,   1,    1.25, 1.6,   2,    2.5, 3.2,   4,    5,
    6.4,  8,      10,    12.5, 16,    20,    25,   32,   40,    50,   64,  80,    100};
constexpr int kDragPixelsPerDegree = 2;

// The distance rounded to kDistanceDigits significant digits: a double whose shortest text has
// at most that many digits.
double roundedDistance(double distance);

struct ViewerState {
    ViewState start;  // r goes back here
    ViewState view;
    int width = 0;  // of the canvas the view is drawn into
    int height = 0;
    int dragX = 0;  // pixels dragged that have not made a whole degree yet
    int dragY = 0;
    bool keyList = false;  // the list of keys is wanted over the picture
};

// The list of keys that ? and F1 show over the picture: each key and what it does, in the
// words of the viewer's --help.
extern const char* const kKeyList[];
extern const int kKeyListLines;

// A zoom the state's size cannot hold (the enlarged picture beyond 16-bit pixels) becomes the
// largest step it can, for the view and for the start that r goes back to; so the view shown is
// the view drawn, and one the render tool takes at that size.
void fitZoom(ViewerState& state);

// One thing the run loop does. draw: plot `view` into a width x height canvas and show it;
// present: show the last picture again; savePng, saveSvg: write the last drawn picture (never
// with the list of keys, which is not the plot's); quit. A draw or present shows the list of
// keys over the picture when `keyList` says so.
struct ViewerStep {
    enum class Kind { draw, present, savePng, saveSvg, quit };
    Kind kind;
    ViewState view{};
    int width = 0;
    int height = 0;
    bool keyList = false;
};

// Applies the events in order to `state` and gives the steps that show them: at most one draw
// before each save (so a picture saved is the view of its own moment) and one at the end, so a
// batch of any length costs one frame. Nothing after a quit is applied; the newest view is drawn
// before it. `drawn` says whether the picture on show is the state's view at its size (false
// before the first frame); an expose with nothing to draw presents the picture again.
//
// ? and F1 (with any modifiers) show the list of keys, and hide it again. While it is up, the
// next key, drag, wheel notch or resize hides it and then does what it always does (q still
// quits, s still saves the plot), except ? and F1, which only hide it; a quit of any kind hides
// it first, so that the picture left on show is the plot alone. A change of the list with
// nothing to draw presents the picture again with or without it.
std::vector<ViewerStep> planSteps(ViewerState& state, bool drawn,
                                  const std::vector<CanvasEvent>& events);
