// The viewer's run loop: draw, wait, merge what came, draw the newest view once.
#pragma once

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

// Shows the mesh at `start` in `colors` colours (16 or 256, as drawFrame) and follows the user's
// keys and pointer until a quit, closing or the end of the input. Pictures saved with s go to the
// current folder, as the render tool writes them: a 4-bit PNG with 16 colours, an 8-bit palette
// PNG with 256.
ViewerEnd runViewer(const KeptMesh& mesh, const ViewState& start, ViewerScreen& screen,
                    const EngineOptions& options = {}, int colors = 16,
                    const FramePacing& pacing = {}, const PlotFrame* frame = nullptr);

// The status line: "surfaces-view --view=E,R,A,D [--zoom=Z] [--hidden] [--fill [--no-mesh]]
// WxH", followed by
// " (coarse while turning)" on a frame of a coarser grid.
std::string statusLine(const ViewState& view, int width, int height);
