// The viewer's run loop: draw, wait, merge what came, draw the newest view once.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "plot/engine.h"
#include "viewer/frame.h"
#include "viewer/view_state.h"
#include "viewer/viewer_screen.h"

// The view shown last, and its size.
struct ViewerEnd {
    ViewState view;
    int width;
    int height;
};

// Draws the list of keys (kKeyList, view_controls.h) over a picture in colour `ink` on `paper`;
// false with the reason when it cannot (no font). The viewer's library leaves the font to the
// program.
using KeyListDrawing =
    std::function<bool(CanvasView canvas, uint8_t ink, uint8_t paper, std::string& error)>;

// Shows the mesh at `start` in `colors` colours (16 or 256, as drawFrame) and follows the user's
// keys and pointer until a quit, closing or the end of the input. Pictures saved with s go to the
// current folder, as the render tool writes them: a 4-bit PNG with 16 colours, an 8-bit palette
// PNG with 256. ? and F1 show `keyList`'s list over the picture on show, never in a picture
// saved; without it, or when it fails (said once), they show nothing.
ViewerEnd runViewer(const KeptMesh& mesh, const ViewState& start, ViewerScreen& screen,
                    const EngineOptions& options = {}, int colors = 16,
                    const FramePacing& pacing = {}, const PlotFrame* frame = nullptr,
                    const KeyListDrawing& keyList = {});

// The status line: "surfaces-view --view=E,R,A,D [--zoom=Z] [--hidden] [--fill [--no-mesh]]
// WxH", followed by
// " (coarse while turning)" on a frame of a coarser grid.
std::string statusLine(const ViewState& view, int width, int height);
