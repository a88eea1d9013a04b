// The viewer's options: the shared option set of the render tool, without its outputs.
#include "viewer/viewer_options.h"

#include "render/option_set.h"

// Reads the viewer's command line through the render tool's option set and keeps the arguments
// worth repeating. parseViewerOptions first looks for options the viewer refuses, so that they get
// their own message, then lets parseOptionSet fill options.render and copies the help, version and
// size from it. A last pass over the raw arguments drops what changedByTheViewer recognises and
// gathers the rest in surfaceArgs; a failure returns before that pass. The help text spells out
// key steps and the default size by hand, so a change to constants such as kTurnDegrees must be
// repeated here.
const char* const kViewerHelp =
    "Usage: surfaces-view [a|b|c] [options]\n"
    "\n"
    "Shows a surface z = f(x, y) as a wire-frame mesh, in a window or in the terminal, and turns\n"
    "it by hand, redrawing at once on every change. At the end it prints the surfaces-render\n"
    "command that draws the last view as a PNG.\n"
    "\n"
    "Options:\n"
    "  a, b, c, --surface, --data, --format, --x, --y, --view, --colors, --threads\n"
    "                         what to draw, as for surfaces-render (see its --help)\n"
    "  --axes, --no-axes, --key, --no-key, --title, --xlabel, --ylabel, --zlabel, --aspect,\n"
    "  --background, --colormap\n"
    "                         the plot's box, axes, names and colour key, as for\n"
    "                         surfaces-render\n"
    "  --hidden, --fill, --no-mesh\n"
    "                         start with the surface opaque, as for surfaces-render\n"
    "  --zoom FACTOR          the starting zoom of the fitted picture, as for surfaces-render\n"
    "  --size WIDTHxHEIGHT    the window's starting size in pixels, 16x16 to 16384x16384\n"
    "                         (default 640x480); off screen, the picture's size\n"
    "  --help, --version      this text; the version\n"
    "\n"
    "Keys:\n"
    "  Left, Right            turn the azimuth by 5 degrees (1 with Shift)\n"
    "  Up, Down               turn the elevation by 5 degrees (1 with Shift)\n"
    "  [, ]                   turn the roll by 5 degrees\n"
    "  +, -                   zoom in and out (also = and _, and the wheel)\n"
    "  <, >                   bring the eye nearer and take it farther (more and less\n"
    "                         perspective)\n"
    "  drag                   turn with the left button held down\n"
    "  h                      hidden lines: the surface opaque, or see-through again\n"
    "  f                      filled cells in their colours, the mesh over them; again: off\n"
    "  a                      a plot's axes and colour key off, or on again\n"
    "  r                      back to the starting view, zoom and surface\n"
    "  s, S                   save the picture as surfaces-view-N.png or as\n"
    "                         surfaces-view-N.svg, never over an existing file; both saves of\n"
    "                         one view get the same N\n"
    "  q, Esc, Ctrl+C         quit\n"
    "  ?, F1                  the list of keys over the picture, never saved with it;\n"
    "                         the next key, drag or wheel hides it and acts as always\n"
    "\n"
    "The title (in the terminal, the line under the picture) shows the view as\n"
    "--view=ELEVATION,ROLL,AZIMUTH,DISTANCE, the zoom and --hidden or --fill; every number\n"
    "shown is the exact value drawn, so the printed command draws the same picture.\n"
    "SURFACES_DISPLAY=window|terminal|none\n"
    "chooses the display; off screen the keys come from standard input.\n"
    "\n"
    "Examples:\n"
    "  surfaces-view c\n"
    "  surfaces-view --surface 'sin(sqrt(x^2+y^2))' --x=-6,6,0.1 --y=-6,6,0.1 --colors 256\n"
    "  surfaces-view --data heights.txt --size 1280x960\n";

namespace {
// The render tool's options that the viewer does without, and what it does instead.
struct Refused {
    // Compared whole, so it needs its leading dashes and no "=".
    const char* name;
    // Goes in brackets at the end of the error line, so it is a phrase without a full stop.
    const char* instead;
};
constexpr Refused kRefused[] = {
    {"--lines", "s saves the picture as a PNG, S as SVG"},
    {"--png", "s saves the picture as a PNG, S as SVG"},
    {"--svg", "s saves the picture as a PNG, S as SVG"},
    {"--exact", "it always draws with the engine"},
    {"--pdf", "s saves the picture as a PNG, S as SVG"},
};

bool refusedOption(const std::string& arg, std::string& error) {
    // Cuts off an attached value, so --png=a.png is matched as --png. Without a "=", find gives
    // npos and substr keeps the whole argument.
    const std::string name = arg.substr(0, arg.find('='));
    for (const Refused& refused : kRefused) {
        if (name == refused.name) {
            error = name + ": not an option of the viewer (" + refused.instead + ")";
            return true;
        }
    }
    return false;
}

// The options the viewer changes as it runs: left out of the arguments it prints again.
bool changedByTheViewer(const std::string& arg, bool& separateValue) {
    // These flags stand alone, so only an exact match counts and no value follows.
    for (const char* flag :
         {"--hidden", "--fill", "--no-mesh", "--axes", "--no-axes", "--key", "--no-key"}) {
        if (arg == flag) {
            separateValue = false;
            return true;
        }
    }
    // A value can come in two spellings: "--zoom 2" takes up two arguments, and separateValue
    // tells the caller to skip the second; "--zoom=2" is just one.
    for (const char* name : {"--view", "--zoom", "--size"}) {
        const std::string n(name);
        if (arg == n) {
            separateValue = true;
            return true;
        }
        // Searching from position 0 tests only the start of the argument. The added "=" keeps a
        // longer name that merely begins with --view from matching.
        if (arg.rfind(n + "=", 0) == 0) {
            separateValue = false;
            return true;
        }
    }
    return false;
}
}  // namespace

bool parseViewerOptions(const std::vector<std::string>& args, ViewerOptions& options,
                        std::string& error) {
    for (const std::string& arg : args) {
        // What follows "--" is no longer an option, so it is not checked against the refused
        // names.
        if (arg == "--") break;
        if (refusedOption(arg, error)) return false;
    }
    CLI::App app("surfaces-view");
    GivenOptions given;
    addSharedOptions(app, given);
    RenderOptions& render = options.render;
    if (!parseOptionSet(app, given, args, render, error)) return false;
    // Has to come after the parse, which sets the source and the scenes it looks at.
    options.defaultAxes = render.source != SurfaceSource::builtin && given.scenes.empty();
    options.help = render.help;
    options.version = render.version;
    // On success the render options' size replaces the defaults that ViewerOptions starts with.
    options.width = render.width;
    options.height = render.height;
    // Runs by index so that a separate value can be skipped with its name: from "--size 800x600
    // --x=-6,6,0.1" only the --x argument is kept. The arguments are appended, so surfaceArgs
    // should be empty on entry.
    for (size_t i = 0; i < args.size(); ++i) {
        bool separate = false;
        if (changedByTheViewer(args[i], separate)) {
            if (separate) ++i;
            continue;
        }
        options.surfaceArgs.push_back(args[i]);
    }
    return true;
}
