// The command-line options of surfaces-render and surfaces-view, declared once through CLI11:
// the options both programs take, and the render tool's own outputs.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "render/render_options.h"

// One option's values as CLI11 collected them: every occurrence is kept so that a second one is
// refused rather than silently winning.
struct GivenValues {
    std::vector<std::string> all;
    bool given() const { return !all.empty(); }
    const std::string& value() const { return all.front(); }
};

// Every option's values as given, before they are read.
struct GivenOptions {
    std::vector<std::string> scenes;
    GivenValues lines, png, svg, surface, data, format, x, y, view, zoom, size, colors, threads;
    // The readable plot's options (render/frame_options.h).
    GivenValues title, xLabel, yLabel, zLabel, aspect, background, colormap, pdf;
    bool axes = false, noAxes = false, key = false, noKey = false;
    bool exact = false;
    bool hidden = false;
    bool fill = false;
    bool noMesh = false;
    bool help = false;
    bool version = false;
};

// What both programs take: a scene letter, --surface, --data, --format, --x, --y, --view, --zoom,
// --size, --colors, --threads, --hidden, --fill, --no-mesh, -h/--help and --version.
void addSharedOptions(CLI::App& app, GivenOptions& given);
// The render tool's own: --lines, --png, --svg and --exact.
void addOutputOptions(CLI::App& app, GivenOptions& given);

// Finds the options of `app` in the arguments after the program name, then reads and checks
// their values into `options`. False with one line in `error` when an argument is no option of
// `app`, a flag is given a value, an option's separate value is itself one of the options (a
// hint says how to mean it), or a value is refused; every piece of outside text is quoted.
bool parseOptionSet(CLI::App& app, GivenOptions& given, const std::vector<std::string>& args,
                    RenderOptions& options, std::string& error);

// The readable plot's part of readGivenOptions (render/frame_options.cpp), read once the source
// is known: a formula or a data file is framed by default, a scene only when asked.
bool readFrameOptions(const GivenOptions& given, RenderOptions& options, std::string& error);
// Reads and checks the values collected into `options`; false with one line in `error`.
bool readGivenOptions(const GivenOptions& given, RenderOptions& options, std::string& error);
