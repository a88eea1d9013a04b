// Command-line parsing of surfaces-render: every number is read as the correctly rounded double,
// and every check runs before anything is drawn or written.
#include "tools/render_options.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <system_error>

#include "plot/grid_walk.h"
#include "scene/surfaces.h"

// Turns the argument list into RenderOptions or an error message. parseRenderOptions looks for a
// help request first, then makes one pass over the arguments, with parseList and parseNumber
// reading the numeric values, and last checks the resulting scene as a whole: required options,
// ranges that end, size of the grid. It stops at the first problem. The help text gives the grid
// limit as a literal number, so it has to be kept in step with kMaxGridPoints by hand.
const char* const kRenderHelp =
    "usage: surfaces-render [a|b|c] [options]\n"
    "\n"
    "Runs one scene's measuring and drawing passes without the menu and writes what was drawn.\n"
    "\n"
    "  a, b, c                    the menu's scenes: sine/cosine, normal product, Mandelbrot\n"
    "  --lines FILE               write the line log: one line per drawn segment, in drawing\n"
    "                             order, 'colour x1 y1 x2 y2' as decimal integers; '-' is\n"
    "                             standard output\n"
    "  --png FILE                 draw the lines into a 640 x 480 picture of the 16 screen\n"
    "                             colours and write it as a PNG\n"
    "  --surface NAME             sincos, normal or mandelbrot\n"
    "  --x=FIRST,LAST,STEP        x range: the surface's first argument, walked upward from\n"
    "                             FIRST while below LAST\n"
    "  --y=FIRST,LAST,STEP        y range: the second argument, walked downward from LAST while\n"
    "                             above FIRST\n"
    "  --view=ELEVATION,ROLL,AZIMUTH,DISTANCE\n"
    "                             view angles in degrees and the projection distance\n"
    "  --help                     this text\n"
    "\n"
    "With a scene letter the options replace single values of that scene; without one,\n"
    "--surface, --x, --y and --view are all required. Options take their value after '=' or as\n"
    "the next argument. Numbers are decimal and finite, read as the nearest double (0.05 is the\n"
    "same double as the literal 0.05). Without --lines and --png the line log goes to standard\n"
    "output. The screen limits are 639, 479 and 15.\n"
    "\n"
    "Refused, with exit status 2 and no file written: an unknown scene or option, a malformed\n"
    "or non-finite number, a range whose walk would never end (the step must be positive and\n"
    "large enough to change every value of the range), and a grid of more than 100000000\n"
    "points. Files are written under a temporary name in the same folder and renamed when\n"
    "complete; a write error names the file and the reason, with exit status 2.\n"
    "\n"
    "examples:\n"
    "  surfaces-render a > a.lines\n"
    "  surfaces-render c --png c.png --lines c.lines\n"
    "  surfaces-render b --view=30,0,60,100 --png b-upright.png\n"
    "  surfaces-render --surface sincos --x=-3,3,0.1 --y=-3,3,0.1 --view=45,210,15,100\n";

namespace {
struct NamedSurface {
    const char* name;
    SurfaceFunction function;
};

constexpr NamedSurface kSurfaces[] = {
    {"sincos", sinCos}, {"normal", normalProduct}, {"mandelbrot", mandelbrotCount}};

std::string quoted(const std::string& text) {
    return "'" + text + "'";
}

// Accepts a text only when all of it is one finite number. One leading plus is skipped, so "+5"
// reads as 5, but it stays in place before a minus or when it stands alone, and from_chars then
// refuses "+-5" and "+".
bool parseNumber(const std::string& option, const std::string& text, double& value,
                 std::string& error) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    // from_chars knows no leading plus; a sign-less number is what follows it.
    if (begin != end && *begin == '+' && begin + 1 != end && *(begin + 1) != '-') ++begin;
    const auto [rest, code] = std::from_chars(begin, end, value, std::chars_format::general);
    if (code == std::errc::result_out_of_range) {
        error = option + ": " + quoted(text) + " is out of the range of a double";
        return false;
    }
    // Reading may stop early without an error code: "1x" gives 1 with rest at the x, so rest must
    // have reached the end.
    if (code != std::errc() || rest != end || text.empty()) {
        error = option + ": " + quoted(text) + " is not a number";
        return false;
    }
    // from_chars also accepts "inf" and "nan", which would pass the two checks above.
    if (!std::isfinite(value)) {
        error = option + ": " + quoted(text) + " is not a finite number";
        return false;
    }
    return true;
}

// Splits "1,2,3" into exactly `count` numbers.
bool parseList(const std::string& option, const std::string& text, const char* shape, size_t count,
               double* values, std::string& error) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        // For the last field comma is npos, and npos - start is still at least the length that is
        // left, so substr takes the rest. "1,,2" yields an empty middle field, which parseNumber
        // refuses.
        fields.push_back(text.substr(start, comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (fields.size() != count) {
        error = option + ": expected " + shape + ", got " + quoted(text);
        return false;
    }
    for (size_t i = 0; i < count; ++i) {
        // Values before the refused field have already been stored, so callers pass a local array
        // and copy it only on success.
        if (!parseNumber(option, fields[i], values[i], error)) return false;
    }
    return true;
}

bool parseRange(const std::string& option, const std::string& text, AxisRange& range,
                std::string& error) {
    double v[3];
    if (!parseList(option, text, "FIRST,LAST,STEP", 3, v, error)) return false;
    range = AxisRange{v[0], v[1], v[2]};
    return true;
}

// 17 significant digits tell any two doubles apart, so the message shows the very values that were
// checked. Three numbers of at most 24 characters, two commas and the final zero take 75 of the 96
// bytes.
std::string describe(const AxisRange& r) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%.17g,%.17g,%.17g", r.first, r.last, r.step);
    return buffer;
}

// Records which arguments have appeared, both to refuse repeats and to find missing ones. --lines
// and --png are tracked by their flags in RenderOptions instead.
struct Given {
    bool scene = false, surface = false, x = false, y = false, view = false;
};
}  // namespace

// Counts by repeating the additions one by one, because their rounding errors add up and a
// division of width by step could be off by a point. The starting end is included and the other is
// not: 0,1,0.25 gives 0, 0.25, 0.5, 0.75 upward and 1, 0.75, 0.5, 0.25 downward, 4 each. The
// result stops at limit + 1, which stands for "more than limit".
long long countWalk(const AxisRange& range, bool downward, long long limit) {
    long long n = 0;
    if (downward) {
        for (double y = range.last; range.first < y && n <= limit; y = y - range.step) ++n;
    } else {
        for (double x = range.first; x < range.last && n <= limit; x = x + range.step) ++n;
    }
    return n;
}

// On false, error says why and options may be partly filled in, so it must not be used.
bool parseRenderOptions(const std::vector<std::string>& args, RenderOptions& options,
                        std::string& error) {
    // A help request wins over any mistake elsewhere on the line, and even counts where an
    // option's value would stand, as in "--lines --help". Nothing else is parsed or checked then.
    for (const auto& arg : args) {
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            return true;
        }
    }

    Given given;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Whatever lacks the two dashes is taken for a scene letter, so "-x" ends as an unknown
        // scene.
        if (arg.rfind("--", 0) != 0) {
            if (given.scene) {
                error = quoted(arg) + ": unexpected argument (a scene is already chosen)";
                return false;
            }
            if (arg == "a") {
                options.scene = sineCosineScene;
            } else if (arg == "b") {
                options.scene = normalProductScene;
            } else if (arg == "c") {
                options.scene = mandelbrotScene;
            } else {
                error = quoted(arg) + ": unknown scene or argument (scenes are a, b and c)";
                return false;
            }
            given.scene = true;
            continue;
        }

        // Only the first '=' splits, so a file name may contain others. Without one, equals is
        // npos and substr gives the whole argument as the name.
        const size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        // Points at the flag of the option found, so that one test below catches every repeat. For
        // --lines and --png that flag belongs to the caller's options, which must therefore arrive
        // with both false.
        bool* seen = nullptr;
        if (name == "--lines") {
            seen = &options.writeLines;
        } else if (name == "--png") {
            seen = &options.writePng;
        } else if (name == "--surface") {
            seen = &given.surface;
        } else if (name == "--x") {
            seen = &given.x;
        } else if (name == "--y") {
            seen = &given.y;
        } else if (name == "--view") {
            seen = &given.view;
        } else {
            error = quoted(name) + ": unknown option (see --help)";
            return false;
        }
        if (*seen) {
            error = name + ": given twice";
            return false;
        }
        *seen = true;

        std::string value;
        if (equals != std::string::npos) {
            value = arg.substr(equals + 1);
        } else if (i + 1 < args.size()) {
            // The next argument is taken whatever it looks like: "--x -3,3,0.1" works, and
            // "--lines --png" names a file called --png. Advancing i keeps the loop from reading
            // it again as an argument.
            value = args[++i];
        } else {
            error = name + ": needs a value";
            return false;
        }

        if (name == "--lines" || name == "--png") {
            if (value.empty()) {
                error = name + ": empty file name";
                return false;
            }
            if (name == "--png" && value == "-") {
                error = "--png: standard output is not offered; give a file name";
                return false;
            }
            (name == "--lines" ? options.linesPath : options.pngPath) = value;
        } else if (name == "--surface") {
            std::optional<SurfaceFunction> found;
            for (const auto& s : kSurfaces) {
                if (value == s.name) found = s.function;
            }
            if (!found) {
                error = "--surface: unknown surface " + quoted(value) +
                        " (sincos, normal or mandelbrot)";
                return false;
            }
            options.scene.surface = *found;
        } else if (name == "--x") {
            if (!parseRange(name, value, options.scene.xRange, error)) return false;
        } else if (name == "--y") {
            if (!parseRange(name, value, options.scene.yRange, error)) return false;
        } else {
            // The scene's four view values change together, once all of them have been read.
            double v[4];
            if (!parseList(name, value, "ELEVATION,ROLL,AZIMUTH,DISTANCE", 4, v, error)) {
                return false;
            }
            options.scene.elevation = v[0];
            options.scene.roll = v[1];
            options.scene.azimuth = v[2];
            options.scene.distance = v[3];
        }
    }

    // A scene letter brings its own values for these four; without one, the first that is missing
    // in this order is reported.
    if (!given.scene) {
        const std::pair<bool, const char*> required[] = {{given.surface, "--surface"},
                                                         {given.x, "--x"},
                                                         {given.y, "--y"},
                                                         {given.view, "--view"}};
        for (const auto& [present, name] : required) {
            if (!present) {
                error = std::string(name) + ": required when no scene letter is given";
                return false;
            }
        }
    }

    // These checks follow the loop so that they see the final ranges, whether from an option or
    // from the scene.
    const std::pair<const AxisRange*, const char*> ranges[] = {{&options.scene.xRange, "--x"},
                                                               {&options.scene.yRange, "--y"}};
    for (const auto& [range, name] : ranges) {
        // Must come before the counting: a step too small to change the value would be counted up
        // to the limit and could then be reported as too large a grid.
        if (!walkEnds(*range)) {
            error = std::string(name) + "=" + describe(*range) +
                    ": the walk would never end (the step must be positive and large enough "
                    "to change every value of the range)";
            return false;
        }
    }
    const long long columns = countWalk(options.scene.xRange, false, kMaxGridPoints);
    const long long rows = countWalk(options.scene.yRange, true, kMaxGridPoints);
    // Dividing gives the same answer as comparing the product: with a limit of 100000000 and 30000
    // rows the quotient is 3333, so 3334 columns are refused. The tests for zero keep the division
    // valid and let an empty grid pass.
    if (columns > 0 && rows > 0 && columns > kMaxGridPoints / rows) {
        // A plus after a count marks one that stopped just above the limit, so the real number may
        // be higher.
        error = "--x, --y: the grid has more than " + std::to_string(kMaxGridPoints) + " points (" +
                std::to_string(columns) + (columns > kMaxGridPoints ? "+" : "") + " x " +
                std::to_string(rows) + (rows > kMaxGridPoints ? "+" : "") + ")";
        return false;
    }

    // The default applies only when neither output was asked for; --png alone writes no line log.
    if (!options.writeLines && !options.writePng) {
        options.writeLines = true;
        options.linesPath = "-";
    }
    return true;
}
