// Command-line parsing of surfaces-render: CLI11 finds the options and their values, and every
// value is checked here, each number read as the correctly rounded double, before anything is
// drawn or written.
#include "render/render_options.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <system_error>

#include "plot/grid_walk.h"
#include "scene/surfaces.h"
#include "surface/formula.h"
#include "text/decimal.h"
#include "text/quote.h"

namespace {
struct NamedSurface {
    const char* name;
    SurfaceFunction function;
};

constexpr NamedSurface kSurfaces[] = {
    {"sincos", sinCos}, {"normal", normalProduct}, {"mandelbrot", mandelbrotCount}};

bool parseNumber(const std::string& option, const std::string& text, double& value,
                 std::string& error) {
    switch (readDecimal(text, value)) {
        case DecimalResult::outOfRange:
            error = option + ": " + shellQuote(text) + " is out of the range of a double";
            return false;
        case DecimalResult::notANumber:
            error = option + ": " + shellQuote(text) + " is not a number";
            return false;
        case DecimalResult::ok:
            break;
    }
    if (!std::isfinite(value)) {
        error = option + ": " + shellQuote(text) + " is not a finite number";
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
        fields.push_back(text.substr(start, comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (fields.size() != count) {
        error = option + ": expected " + shape + ", got " + shellQuote(text);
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
    if (code != std::errc() || rest != end || text.empty() || value < low || value > high) {
        error = option + ": " + shellQuote(text) + " is not a whole number from " +
                std::to_string(low) + " to " + std::to_string(high);
        return false;
    }
    return true;
}

bool parseSize(const std::string& text, int& width, int& height, std::string& error) {
    const size_t times = text.find('x');
    if (times == std::string::npos) {
        error = "--size: expected WIDTHxHEIGHT, got " + shellQuote(text);
        return false;
    }
    return parseInteger("--size", text.substr(0, times), kMinSide, kMaxSide, width, error) &&
           parseInteger("--size", text.substr(times + 1), kMinSide, kMaxSide, height, error);
}

std::string describe(const AxisRange& r) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%.17g,%.17g,%.17g", r.first, r.last, r.step);
    return buffer;
}

// One option's values as CLI11 collected them: every occurrence is kept so that a second one is
// refused here rather than silently winning.
struct Values {
    std::vector<std::string> all;
    bool given() const { return !all.empty(); }
    const std::string& value() const { return all.front(); }
};

bool checkOnce(const CLI::App& app, const char* name, const Values& values, std::string& error) {
    if (app.count(name) > 1 || values.all.size() > 1) {
        error = std::string(name) + ": given twice";
        return false;
    }
    return true;
}

// CLI11's own words for a missing value name only the option as declared here; a flag given a
// value it cannot take is named with the value quoted.
std::string describeParseError(const CLI::ParseError& e) {
    const std::string what = e.what();
    const size_t colon = what.find(':');
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) != nullptr && colon != std::string::npos &&
        what.find("missing") != std::string::npos) {
        return what.substr(0, colon) + ": needs a value";
    }
    const std::string conversion = "Could not convert: ";
    const size_t equals = what.find(" = ");
    if (dynamic_cast<const CLI::ConversionError*>(&e) != nullptr &&
        what.rfind(conversion, 0) == 0 && equals != std::string::npos) {
        return what.substr(conversion.size(), equals - conversion.size()) +
               ": takes no value, got " + shellQuote(what.substr(equals + 3));
    }
    return "arguments: " + shellQuote(what);
}

// An argument that is not an option's value and not the first scene letter.
std::string describeStray(const std::string& arg) {
    if (arg.size() > 1 && arg[0] == '-') {
        return shellQuote(arg.substr(0, arg.find('='))) + ": unknown option (see --help)";
    }
    return shellQuote(arg) + ": unexpected argument (a scene is already chosen)";
}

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
        const bool atEnd = formulaError.position > text.size();
        error = "--surface: " + shellQuote(text) + ": " + formulaError.reason + " at character " +
                std::to_string(formulaError.position) + (atEnd ? " (the end)" : "");
        return false;
    }
    options.formula = std::move(formula);
    options.source = SurfaceSource::formula;
    return true;
}

bool applyOutputPath(const char* name, const Values& values, bool& write, std::string& path,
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
// Every option's values as CLI11 collected them.
struct Given {
    std::vector<std::string> scenes;
    Values lines, png, svg, surface, data, x, y, view, size, colors, threads;
    bool exact = false;
    bool help = false;
    bool version = false;
};

// Finds the options and their values, and refuses what is no option of ours, a second scene and
// an option given twice.
bool collect(const std::vector<std::string>& args, Given& given, std::string& error) {
    CLI::App app("surfaces-render");
    app.set_help_flag();
    app.allow_extras();
    const std::pair<const char*, Values*> valued[] = {{"--lines", &given.lines},
                                                      {"--png", &given.png},
                                                      {"--svg", &given.svg},
                                                      {"--surface", &given.surface},
                                                      {"--data", &given.data},
                                                      {"--x", &given.x},
                                                      {"--y", &given.y},
                                                      {"--view", &given.view},
                                                      {"--size", &given.size},
                                                      {"--colors", &given.colors},
                                                      {"--threads", &given.threads}};
    for (const auto& [name, values] : valued) {
        app.add_option(name, values->all)
            ->expected(1)
            ->allow_extra_args(false)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    }
    app.add_flag("--exact", given.exact);
    app.add_flag("-h,--help", given.help);
    app.add_flag("--version", given.version);
    app.add_option("scene", given.scenes);

    // CLI11 takes the arguments last first. It reads "--name=" as "--name" waiting for a value,
    // so an empty value after '=' is handed over as an argument of its own.
    std::vector<std::string> reversed;
    for (auto arg = args.rbegin(); arg != args.rend(); ++arg) {
        if (arg->size() > 3 && arg->rfind("--", 0) == 0 && arg->back() == '=' &&
            arg->find('=') == arg->size() - 1) {
            reversed.emplace_back();
            reversed.push_back(arg->substr(0, arg->size() - 1));
        } else {
            reversed.push_back(*arg);
        }
    }
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        error = describeParseError(e);
        return false;
    }
    if (given.help || given.version) return true;

    if (!app.remaining().empty()) {
        error = describeStray(app.remaining().front());
        return false;
    }
    for (size_t i = 0; i < given.scenes.size(); ++i) {
        const std::string& arg = given.scenes[i];
        if (i > 0 || (arg.size() > 1 && arg[0] == '-')) {
            error = describeStray(arg);
            return false;
        }
    }
    for (const auto& [name, values] : valued) {
        if (!checkOnce(app, name, *values, error)) return false;
    }
    if (app.count("--exact") > 1) {
        error = "--exact: given twice";
        return false;
    }
    return true;
}

bool readScene(const Given& given, RenderOptions& options, std::string& error) {
    if (given.scenes.empty()) return true;
    const std::string& letter = given.scenes.front();
    if (letter == "a") {
        options.scene = sineCosineScene;
    } else if (letter == "b") {
        options.scene = normalProductScene;
    } else if (letter == "c") {
        options.scene = mandelbrotScene;
    } else {
        error = shellQuote(letter) + ": unknown scene or argument (scenes are a, b and c)";
        return false;
    }
    options.viewGiven = true;
    return true;
}

bool readOutputs(const Given& given, RenderOptions& options, std::string& error) {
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
    if (given.colors.given()) {
        const std::string& colors = given.colors.value();
        if (colors != "16" && colors != "256") {
            error = "--colors: " + shellQuote(colors) + " is neither 16 nor 256";
            return false;
        }
        options.colors = colors == "16" ? 16 : 256;
    }
    return !given.threads.given() ||
           parseInteger("--threads", given.threads.value(), 1, 1024, options.threads, error);
}

// Where the heights come from, and what each source needs besides.
bool readSource(const Given& given, RenderOptions& options, std::string& error) {
    const bool sceneGiven = !given.scenes.empty();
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
    } else if (given.surface.given()) {
        if (!applySurface(given.surface.value(), options, error)) return false;
    } else if (!sceneGiven) {
        error = "--surface: required when no scene letter (or --data) is given";
        return false;
    }

    options.exact = given.exact;
    if (options.exact && options.source != SurfaceSource::builtin) {
        error = "--exact: only for the built-in surfaces (a scene or sincos, normal, mandelbrot)";
        return false;
    }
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
    if (!sceneGiven && options.source == SurfaceSource::formula) {
        options.scene.xRange = options.scene.yRange = AxisRange{-2.0, 2.0, 0.05};
    }
    return true;
}

// --x and --y (ranges to walk, or a matrix's first and last coordinates) and --view.
bool readGrid(const Given& given, RenderOptions& options, std::string& error) {
    const Values* values[] = {&given.x, &given.y};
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
    if (options.source == SurfaceSource::data) return true;
    const std::pair<const AxisRange*, const char*> ranges[] = {{&options.scene.xRange, "--x"},
                                                               {&options.scene.yRange, "--y"}};
    for (const auto& [range, name] : ranges) {
        if (!walkEnds(*range)) {
            error = std::string(name) + "=" + describe(*range) +
                    ": the walk would never end (the step must be positive and large enough "
                    "to change every value of the range)";
            return false;
        }
    }
    const long long columns = countWalk(options.scene.xRange, false, kMaxGridPoints);
    const long long rows = countWalk(options.scene.yRange, true, kMaxGridPoints);
    if (columns > 0 && rows > 0 && columns > kMaxGridPoints / rows) {
        error = "--x, --y: the grid has more than " + std::to_string(kMaxGridPoints) + " points (" +
                std::to_string(columns) + (columns > kMaxGridPoints ? "+" : "") + " x " +
                std::to_string(rows) + (rows > kMaxGridPoints ? "+" : "") + ")";
        return false;
    }
    return true;
}
}  // namespace

bool parseRenderOptions(const std::vector<std::string>& args, RenderOptions& options,
                        std::string& error) {
    Given given;
    if (!collect(args, given, error)) return false;
    if (given.help || given.version) {
        options.help = given.help;
        options.version = !given.help;
        return true;
    }
    if (!readScene(given, options, error) || !readOutputs(given, options, error) ||
        !readSource(given, options, error) || !readGrid(given, options, error) ||
        !checkWalk(options, error)) {
        return false;
    }
    if (!options.writeLines && !options.writePng && !options.writeSvg) {
        options.writeLines = true;
        options.linesPath = "-";
    }
    return true;
}
