// The render tool's command line: a scene letter and options, read into a scene definition.
#pragma once

#include <string>
#include <vector>

#include "scene/scenes.h"

struct RenderOptions {
    SceneDefinition scene{};
    bool help = false;
    bool writeLines = false;
    std::string linesPath;  // "-" is standard output
    bool writePng = false;
    std::string pngPath;
};

// The largest grid the tool draws, counted as points of the measuring pass.
constexpr long long kMaxGridPoints = 100000000;

// Reads the arguments after the program name. On bad input returns false with one line in
// `error` that names the argument and the reason; nothing has been written then.
bool parseRenderOptions(const std::vector<std::string>& args, RenderOptions& options,
                        std::string& error);

// The number of values the walk visits on one axis, counted up to limit + 1.
long long countWalk(const AxisRange& range, bool downward, long long limit);

extern const char* const kRenderHelp;
