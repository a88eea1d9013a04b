// What keys, dragging and the wheel do to the view, and how a batch of events that piled up while
// a frame was drawn becomes the few steps that show the newest view.
#pragma once

#include <vector>

#include "console/canvas_events.h"
#include "viewer/view_state.h"

// Arrows turn by kTurnDegrees (kFineTurnDegrees with Shift): Left and Right the azimuth, Up and
// Down the elevation; [ and ] the roll by kTurnDegrees. + and - (or = and _) multiply and divide
// the distance by kDistanceFactor (never to infinity or zero); a wheel notch away from the user
// divides it (the eye comes closer), towards the user multiplies it. Dragging turns by one degree
// every kDragPixelsPerDegree pixels: right raises the azimuth, down the elevation. Angles only ever
// change by whole degrees added to whole degrees, so they stay exact integers.
constexpr double kTurnDegrees = 5.0;
constexpr double kFineTurnDegrees = 1.0;
constexpr double kDistanceFactor = 1.1;
constexpr int kDragPixelsPerDegree = 2;

struct ViewerState {
    ViewState start;  // r goes back here
    ViewState view;
    int width = 0;  // of the canvas the view is drawn into
    int height = 0;
    int dragX = 0;  // pixels dragged that have not made a whole degree yet
    int dragY = 0;
};

// One thing the run loop does. draw: plot `view` into a width x height canvas and show it;
// present: show the last picture again; savePng, saveSvg: write the last drawn picture; quit.
struct ViewerStep {
    enum class Kind { draw, present, savePng, saveSvg, quit };
    Kind kind;
    ViewState view{};
    int width = 0;
    int height = 0;
};

// Applies the events in order to `state` and gives the steps that show them: at most one draw
// before each save (so a picture saved is the view of its own moment) and one at the end, so a
// batch of any length costs one frame. Nothing after a quit is applied; the newest view is drawn
// before it. `drawn` says whether the picture on show is the state's view at its size (false
// before the first frame); an expose with nothing to draw presents the picture again.
std::vector<ViewerStep> planSteps(ViewerState& state, bool drawn,
                                  const std::vector<CanvasEvent>& events);
