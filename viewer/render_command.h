// The render tool's command line that draws the picture the viewer shows.
#pragma once

#include <string>
#include <vector>

#include "viewer/view_state.h"

// "surfaces-render ARGS --view=E,R,A,D [--zoom=Z] [--size WxH] --png FILE", every argument
// quoted for the shell; --zoom only when it is not 1, --size only when the picture is not
// 640 x 480.
std::string renderCommand(const std::vector<std::string>& surfaceArgs, const ViewState& view,
                          int width, int height, const std::string& pngName);
