// The options' values read and checked, each number as the correctly rounded double, before
// anything is drawn or written.
#include "render/render_options.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <system_error>

#include "plot/grid_walk.h"
#include "plot/thread_pool.h"
#include "render/option_set.h"
#include "render/zoom.h"
#include "scene/surfaces.h"
#include "surface/formula.h"
#include "text/decimal.h"
#include "text/quote.h"

namespace {
// Turns option strings into a RenderOptions in steps that build on each other, each returning
// false with the reason in error, so the first failure ends the reading. The scene letter comes
// first because it overwrites the whole scene; then come outputs and picture size, the source of
// the heights, and the ranges and view that replace the scene's. The walk is counted once the
// ranges are final. The steps share only options and error, and options may be left half filled
// after a failure. parseNumber and parseInteger put the option's name before the reason.
struct NamedSurface {
    const char* name;
    SurfaceFunction function;
};

// Names are matched exactly and before a text is tried as a formula, so a name listed here never
// reaches the formula compiler.
constexpr NamedSurface kSurfaces[] = {
    {"sincos", sinCos}, {"normal", normalProduct}, {"mandelbrot", mandelbrotCount}};

bool parseNumber(const std::string& option, const std::string& text, double& value,
                 std::string& error) {
    switch (readDecimal(text, value)) {
        case DecimalResult::outOfRange:
            error = option + ": " + quoteExcerpt(text) + " is out of the range of a double";
            return false;
        case DecimalResult::notANumber:
            error = option + ": " + quoteExcerpt(text) + " is not a number";
            return false;
        case DecimalResult::ok:
            break;
    }
    // Infinity and NaN count as failures here: a NaN would slip through range tests such as zoom <
    // kMinZoom, because comparisons with it are false.
    if (!std::isfinite(value)) {
        error = option + ": " + quoteExcerpt(text) + " is not a finite number";
        return false;
    }
    return true;
}

// Splits "1,2,3" into exactly `count` numbers.
bool parseList(const std::string& option, const std::string& text, const char* shape, size_t count,
               double* values, std::string& error) {
    // Cuts at commas and keeps empty fields: "1,,3" gives three fields, and the empty one is left
    // for parseNumber to judge.
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        // With no comma left, npos - start is at least as long as the remaining text, and substr
        // cuts it off at the end.
        fields.push_back(text.substr(start, comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // Counting before converting keeps the writes within the caller's array of count doubles. A
    // number that fails later leaves the earlier ones already stored.
    if (fields.size() != count) {
        error = option + ": expected " + shape + ", got " + quoteExcerpt(text);
        return false;
    }
    for (size_t i = 0; i < count; ++i) {
        if (!parseNumber(option, fields[i], values[i], error)) return false;
    }
    return true;
}

bool parseInteger(const std::string& option, const std::string& text, int low, int high, int& value,
                  std::string& error) {
    const char* end = text.data() + text.size();
    const auto [rest, code] = std::from_chars(text.data(), end, value);
    // The error code is tested before the bounds, so value is compared only after a successful
    // conversion. rest != end refuses trailing text, as in "12px", and from_chars itself takes no
    // leading space or plus sign. A number outside low to high has already been stored in value
    // when false is returned.
    if (code != std::errc() || rest != end || text.empty() || value < low || value > high) {
        error = option + ": " + quoteExcerpt(text) + " is not a whole number from " +
                std::to_string(low) + " to " + std::to_string(high);
        return false;
    }
    return true;
}

bool parseSize(const std::string& text, int& width, int& height, std::string& error) {
    // The first x separates: "640x480x2" leaves "480x2" for the height, which parseInteger refuses
    // because text remains after the number.
    const size_t times = text.find('x');
    if (times == std::string::npos) {
        error = "--size: expected WIDTHxHEIGHT, got " + quoteExcerpt(text);
        return false;
    }
    return parseInteger("--size", text.substr(0, times), kMinSide, kMaxSide, width, error) &&
           parseInteger("--size", text.substr(times + 1), kMinSide, kMaxSide, height, error);
}

// A zoom within the limits, and small enough that the enlarged picture keeps 16-bit pixels.
bool readZoom(const std::string& text, RenderOptions& options, std::string& error) {
    double zoom = 0.0;
    if (!parseNumber("--zoom", text, zoom, error)) return false;
    // The limits are the last column and row, hence the minus one; kMaxSide keeps them at 16383 or
    // less, within int16_t. For 640x480 they are 639 and 479, and the message names 32767 / 639,
    // about 51.28, as the largest zoom.
    const PlotLimits limits{static_cast<int16_t>(options.width - 1),
                            static_cast<int16_t>(options.height - 1), 15};
    Zoom zoomed;
    // zoomed only probes whether the enlarged limits fit and is then dropped; the options keep the
    // factor alone.
    if (zoom < kMinZoom || zoom > kMaxZoom || !zoomLimits(limits, zoom, zoomed)) {
        error = "--zoom: " + quoteExcerpt(text) + " is not from " + shortestText(kMinZoom) +
                " to " + shortestText(largestZoom(limits)) + " (for a picture of " +
                std::to_string(options.width) + "x" + std::to_string(options.height) + ")";
        return false;
    }
    options.zoom = zoom;
    return true;
}

std::string describe(const AxisRange& r) {
    // A %.17g number takes at most 24 characters, so three of them, two commas and the terminator
    // need 75 of the 96 bytes. Seventeen digits tell neighbouring doubles apart: a step of 0.05
    // appears as 0.050000000000000003.
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%.17g,%.17g,%.17g", r.first, r.last, r.step);
    return buffer;
}

// Replaces only the function or the formula, so a scene letter's ranges and view stay in force
// when --surface is given with it.
bool applySurface(const std::string& text, RenderOptions& options, std::string& error) {
    for (const auto& s : kSurfaces) {
        if (text == s.name) {
            options.scene.surface = s.function;
            options.source = SurfaceSource::builtin;
            return true;
        }
    }
    FormulaError formulaError;
    std::shared_ptr<const RowSurface> formula = FormulaSurface::compile(text, formulaError);
    if (!formula) {
        // For a text of four characters, position 5 lies past the last one and is reported as the
        // end.
        const bool atEnd = formulaError.position > text.size();
        error = "--surface: " + quoteExcerpt(text) + ": " + formulaError.reason + " at character " +
                std::to_string(formulaError.position) + (atEnd ? " (the end)" : "");
        return false;
    }
    options.formula = std::move(formula);
    options.source = SurfaceSource::formula;
    return true;
}

// An option that was not given is a success and leaves write and path as they were. write is set
// only after the checks, so a refused name does not turn its output on.
bool applyOutputPath(const char* name, const GivenValues& values, bool& write, std::string& path,
                     bool allowStdout, std::string& error) {
    if (!values.given()) return true;
    if (values.value().empty()) {
        error = std::string(name) + ": empty file name";
        return false;
    }
    if (!allowStdout && values.value() == "-") {
        error = std::string(name) + ": standard output is not offered; give a file name";
        return false;
    }
    write = true;
    path = values.value();
    return true;
}

// Assigns function, ranges and view together, so running it after readSource or readGrid would
// undo what --surface, --x, --y and --view had set.
bool readScene(const GivenOptions& given, RenderOptions& options, std::string& error) {
    if (given.scenes.empty()) return true;
    const std::string& letter = given.scenes.front();
    if (letter == "a") {
        options.scene = sineCosineScene;
    } else if (letter == "b") {
        options.scene = normalProductScene;
    } else if (letter == "c") {
        options.scene = mandelbrotScene;
    } else {
        error = quoteExcerpt(letter) + ": unknown scene or argument (scenes are a, b and c)";
        return false;
    }
    options.viewGiven = true;
    return true;
}

bool readOutputs(const GivenOptions& given, RenderOptions& options, std::string& error) {
    if (!applyOutputPath("--lines", given.lines, options.writeLines, options.linesPath, true,
                         error) ||
        !applyOutputPath("--png", given.png, options.writePng, options.pngPath, false, error) ||
        !applyOutputPath("--svg", given.svg, options.writeSvg, options.svgPath, false, error)) {
        return false;
    }
    if (given.size.given() &&
        !parseSize(given.size.value(), options.width, options.height, error)) {
        return false;
    }
    // The zoom's upper limit depends on width and height, so --size has to be read before this.
    if (given.zoom.given() && !readZoom(given.zoom.value(), options, error)) return false;
    if (given.colors.given()) {
        const std::string& colors = given.colors.value();
        // Compared as text, so "016" is refused although it is the same number.
        if (colors != "16" && colors != "256") {
            error = "--colors: " + quoteExcerpt(colors) + " is neither 16 nor 256";
            return false;
        }
        options.colors = colors == "16" ? 16 : 256;
    }
    // The lower bound is 1: zero, which stands for one thread per core, is had by leaving the
    // option out.
    return !given.threads.given() || parseInteger("--threads", given.threads.value(), 1,
                                                  kMostThreads, options.threads, error);
}

// Where the heights come from, and what each source needs besides.
bool readSource(const GivenOptions& given, RenderOptions& options, std::string& error) {
    const bool sceneGiven = !given.scenes.empty();
    // The order of the branches decides the message: --format together with --surface is refused
    // for the format. A scene letter alone passes every branch and keeps source at its default,
    // builtin.
    if (given.data.given()) {
        if (sceneGiven || given.surface.given()) {
            error = "--data: cannot be combined with a scene letter or --surface";
            return false;
        }
        if (given.data.value().empty()) {
            error = "--data: empty file name";
            return false;
        }
        options.source = SurfaceSource::data;
        options.dataPath = given.data.value();
        if (given.format.given() && !parseDataFormat(given.format.value(), options.dataFormat)) {
            error = "--format: " + quoteExcerpt(given.format.value()) + " is none of " +
                    kDataFormatNames;
            return false;
        }
    } else if (given.format.given()) {
        error = "--format: only with --data";
        return false;
    } else if (given.surface.given()) {
        if (!applySurface(given.surface.value(), options, error)) return false;
    } else if (!sceneGiven) {
        error = "--surface: required when no scene letter (or --data) is given";
        return false;
    }

    options.exact = given.exact;
    // Tested once the source is settled, since a formula given with a scene letter replaces the
    // built-in function.
    if (options.exact && options.source != SurfaceSource::builtin) {
        error = "--exact: only for the built-in surfaces (a scene or sincos, normal, mandelbrot)";
        return false;
    }
    options.hidden = given.hidden;
    options.fill = given.fill;
    options.mesh = !given.noMesh;
    if (options.exact && (options.hidden || options.fill)) {
        error = std::string(options.hidden ? "--hidden" : "--fill") +
                ": the menu's passes (--exact) draw the see-through mesh only";
        return false;
    }
    // A built-in name sets just the function, so without a scene the grid and view must come from
    // the user. Only presence is checked here; readGrid reads the contents.
    if (!sceneGiven && options.source == SurfaceSource::builtin) {
        const std::pair<bool, const char*> required[] = {
            {given.x.given(), "--x"}, {given.y.given(), "--y"}, {given.view.given(), "--view"}};
        for (const auto& [present, name] : required) {
            if (!present) {
                error = std::string(name) + ": required when no scene letter is given";
                return false;
            }
        }
    }
    // Defaults for a formula on its own, set before readGrid so that --x or --y replaces its own
    // range and leaves the other at -2 to 2.
    if (!sceneGiven && options.source == SurfaceSource::formula) {
        options.scene.xRange = options.scene.yRange = AxisRange{-2.0, 2.0, 0.05};
    }
    return true;
}

// --x and --y (ranges to walk, or a matrix's first and last coordinates) and --view.
bool readGrid(const GivenOptions& given, RenderOptions& options, std::string& error) {
    // What --x and --y mean depends on options.source, so readSource must have run: two numbers
    // for a matrix, three for a walked range. An option left out keeps the scene's or the default
    // range.
    const GivenValues* values[] = {&given.x, &given.y};
    const char* names[] = {"--x", "--y"};
    for (int i = 0; i < 2; ++i) {
        if (!values[i]->given()) continue;
        if (options.source == SurfaceSource::data) {
            double v[2];
            if (!parseList(names[i], values[i]->value(), "FIRST,LAST (with --data)", 2, v, error)) {
                return false;
            }
            (i == 0 ? options.dataX : options.dataY) = MatrixAxis{true, v[0], v[1]};
        } else {
            double v[3];
            if (!parseList(names[i], values[i]->value(), "FIRST,LAST,STEP", 3, v, error)) {
                return false;
            }
            (i == 0 ? options.scene.xRange : options.scene.yRange) = AxisRange{v[0], v[1], v[2]};
        }
    }
    if (given.view.given()) {
        double v[4];
        if (!parseList("--view", given.view.value(), "ELEVATION,ROLL,AZIMUTH,DISTANCE", 4, v,
                       error)) {
            return false;
        }
        options.scene.elevation = v[0];
        options.scene.roll = v[1];
        options.scene.azimuth = v[2];
        options.scene.distance = v[3];
        options.viewGiven = true;
    }
    return true;
}

// A sampled grid's walk must end, and the grid stay within the limit; counted with the walk the
// passes take, so the count is theirs.
bool checkWalk(const RenderOptions& options, std::string& error) {
    // With a matrix, --x and --y went to dataX and dataY, so the scene's ranges play no part.
    if (options.source == SurfaceSource::data) return true;
    const std::pair<const AxisRange*, const char*> ranges[] = {{&options.scene.xRange, "--x"},
                                                               {&options.scene.yRange, "--y"}};
    for (const auto& [range, name] : ranges) {
        // Tested before counting, so countWalk is handed only ranges whose walk ends.
        if (!walkEnds(*range)) {
            error = std::string(name) + "=" + describe(*range) +
                    ": the walk would never end (the step must be positive and large enough "
                    "to change every value of the range)";
            return false;
        }
        // Only zero or not matters here, hence the 1 in place of the grid limit. The second
        // argument is true for y, as in the counts below.
        if (countWalk(*range, range == &options.scene.yRange, 1) == 0) {
            error = std::string(name) + "=" + describe(*range) +
                    ": the walk reaches no point (FIRST must lie below LAST)";
            return false;
        }
    }
    const long long columns = countWalk(options.scene.xRange, false, kMaxGridPoints);
    const long long rows = countWalk(options.scene.yRange, true, kMaxGridPoints);
    // Dividing gives the same answer as comparing the product, without forming it: with 30000 rows
    // the quotient is 3333, so 3333 columns pass (99990000 points) and 3334 do not (100020000).
    // rows > 0 guards the division.
    if (columns > 0 && rows > 0 && columns > kMaxGridPoints / rows) {
        error = "--x, --y: the grid has more than " + std::to_string(kMaxGridPoints) + " points (" +
                std::to_string(columns) + (columns > kMaxGridPoints ? "+" : "") + " x " +
                std::to_string(rows) + (rows > kMaxGridPoints ? "+" : "") + ")";
        return false;
    }
    return true;
}
}  // namespace

bool readGivenOptions(const GivenOptions& given, RenderOptions& options, std::string& error) {
    // Returns before anything else is read, so a bad option beside --help or --version is not
    // reported here. Help wins when both are given.
    if (given.help || given.version) {
        options.help = given.help;
        options.version = !given.help;
        return true;
    }
    if (!readScene(given, options, error) || !readOutputs(given, options, error) ||
        !readSource(given, options, error) || !readGrid(given, options, error) ||
        !checkWalk(options, error) || !readFrameOptions(given, options, error)) {
        return false;
    }
    // Decided last, after the steps that can choose an output; with none chosen, the lines go to
    // standard output.
    if (!options.writeLines && !options.writePng && !options.writeSvg && !options.writePdf) {
        options.writeLines = true;
        options.linesPath = "-";
    }
    return true;
}
