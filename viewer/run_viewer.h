// The viewer's run loop: draw, wait, merge what came, draw the newest view once.
#pragma once

#include "plot/engine.h"
#include "viewer/view_state.h"
#include "viewer/viewer_screen.h"

// The view shown last, and its size.
struct ViewerEnd {
    ViewState view;
    int width;
    int height;
};

// Shows the mesh at `start` and follows the user's keys and pointer until a quit, closing or the
// end of the input. Pictures saved with s go to the current folder.
ViewerEnd runViewer(const KeptMesh& mesh, const ViewState& start, ViewerScreen& screen,
                    const EngineOptions& options = {});

// The status line: "surfaces-view --view=E,R,A,D WxH".
std::string statusLine(const ViewState& view, int width, int height);
