// The viewer's own options are taken out first; the rest goes to the render tool's parser, so
// every surface option it learns is the viewer's too.
#include "viewer/viewer_options.h"

#include <charconv>

#include "render/render_options.h"
#include "text/quote.h"

const char* const kViewerHelp =
    "usage: surfaces-view [a|b|c] [surface options] [--size WxH]\n"
    "\n"
    "Shows a surface and turns it by hand, redrawing at once on every change.\n"
    "\n"
    "  a, b, c, --surface, --data, --x, --y, --view, --colors, --threads\n"
    "                             as for surfaces-render (see its --help)\n"
    "  --size WxH                 the window's starting size in pixels (640x480); off screen,\n"
    "                             the picture's size\n"
    "  --help                     this text\n"
    "\n"
    "keys: Left/Right the azimuth, Up/Down the elevation (5 degrees, 1 with Shift), [ and ] the\n"
    "roll, + and - (and the wheel) the distance, drag with the left button to turn, r the\n"
    "starting view, s save a PNG (surfaces-view-N.png, never over an existing file), q or Esc\n"
    "quit. The title shows the view as --view=E,R,A,D; at the end the surfaces-render command\n"
    "for the last view is printed. SURFACES_DISPLAY=window|terminal|none chooses the display;\n"
    "off screen the keys come from standard input.\n";

namespace {
constexpr int kLargestSide = 16384;

bool parseSize(const std::string& text, int& width, int& height) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    const auto [afterWidth, widthError] = std::from_chars(begin, end, width);
    if (widthError != std::errc() || afterWidth == end || *afterWidth != 'x') return false;
    const auto [afterHeight, heightError] = std::from_chars(afterWidth + 1, end, height);
    return heightError == std::errc() && afterHeight == end && width >= 1 && height >= 1 &&
           width <= kLargestSide && height <= kLargestSide;
}

// The option's name and whether its value is the next argument.
bool optionNamed(const std::string& arg, const char* name, bool& separateValue) {
    const std::string n(name);
    if (arg == n) {
        separateValue = true;
        return true;
    }
    separateValue = false;
    return arg.rfind(n + "=", 0) == 0;
}
}  // namespace

bool parseViewerOptions(const std::vector<std::string>& args, ViewerOptions& options,
                        std::string& error) {
    std::vector<std::string> renderArgs;
    bool sizeGiven = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        bool separate = false;
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            return true;
        }
        if (optionNamed(arg, "--lines", separate) || optionNamed(arg, "--png", separate) ||
            optionNamed(arg, "--svg", separate)) {
            error = shellQuote(arg.substr(0, arg.find('='))) +
                    ": not an option of the viewer (s saves the picture as a PNG, S as SVG)";
            return false;
        }
        if (optionNamed(arg, "--size", separate)) {
            if (sizeGiven) {
                error = "--size: given twice";
                return false;
            }
            sizeGiven = true;
            if (separate && i + 1 == args.size()) {
                error = "--size: needs a value";
                return false;
            }
            const std::string value = separate ? args[++i] : arg.substr(7);
            if (!parseSize(value, options.width, options.height)) {
                error = "--size: expected WIDTHxHEIGHT, each 1 to " + std::to_string(kLargestSide) +
                        ", got " + shellQuote(value);
                return false;
            }
            continue;
        }
        renderArgs.push_back(arg);
    }

    RenderOptions& render = options.render;
    if (!parseRenderOptions(renderArgs, render, error)) return false;
    if (render.exact) {
        error = "--exact: not an option of the viewer, which always draws with the engine";
        return false;
    }
    for (size_t i = 0; i < renderArgs.size(); ++i) {
        bool separate = false;
        if (optionNamed(renderArgs[i], "--view", separate)) {
            if (separate) ++i;
            continue;
        }
        options.surfaceArgs.push_back(renderArgs[i]);
    }
    return true;
}
