// The option set: CLI11 finds the options and their values; what CLI11 would take too kindly (a
// flag with a value, an option taken as another's value, an option given twice) is refused here.
#include "render/option_set.h"

#include "text/nearest.h"
#include "text/quote.h"

namespace {
void addValued(CLI::App& app, const char* name, GivenValues& values) {
    app.add_option(name, values.all)
        ->expected(1)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

// The option of `app` that `arg` names, with or without "=VALUE"; null when it names none.
const CLI::Option* optionNamed(const CLI::App& app, const std::string& arg) {
    if (arg.size() < 2 || arg[0] != '-') return nullptr;
    return app.get_option_no_throw(arg.substr(0, arg.find('=')));
}

bool isFlag(const CLI::Option& option) {
    return option.get_expected_max() == 0;
}

// Options whose value names a file: a file named like an option is written as ./NAME.
bool takesAFile(const CLI::Option& option) {
    const std::string name = option.get_name();
    return name == "--lines" || name == "--png" || name == "--svg" || name == "--pdf" ||
           name == "--data";
}

// Refuses, before CLI11 sees them, a value after a flag's '=' and an option's separate value
// that is one of the options: "--png --svg" is a forgotten file name far more often than a file
// named --svg.
bool checkArguments(const CLI::App& app, const std::vector<std::string>& args, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") return true;
        const CLI::Option* option = optionNamed(app, arg);
        if (option == nullptr) continue;
        const size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        if (isFlag(*option)) {
            if (equals != std::string::npos) {
                error = quoteExcerpt(name) + ": takes no value, got " +
                        quoteExcerpt(arg.substr(equals + 1));
                return false;
            }
            continue;
        }
        if (equals != std::string::npos || i + 1 == args.size()) continue;
        const std::string& value = args[++i];
        if (optionNamed(app, value) == nullptr) continue;
        const std::string hint =
            takesAFile(*option)
                ? "for a file of that name write " + quoteExcerpt("./" + value)
                : "to mean it as the value write " + quoteExcerpt(name + "=" + value);
        error = name + ": " + quoteExcerpt(value) + " is an option, not a value (" + hint + ")";
        return false;
    }
    return true;
}

// CLI11's own words for a missing value name only the option as declared here.
std::string describeParseError(const CLI::ParseError& e) {
    const std::string what = e.what();
    const size_t colon = what.find(':');
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) != nullptr && colon != std::string::npos &&
        what.find("missing") != std::string::npos) {
        return what.substr(0, colon) + ": needs a value";
    }
    return "arguments: " + quoteExcerpt(what);
}

// An argument that is not an option's value and not the first scene letter; a mistyped option
// is told the nearest one there is.
std::string describeStray(const std::string& arg, const CLI::App& app) {
    if (arg.size() > 1 && arg[0] == '-') {
        const std::string name = arg.substr(0, arg.find('='));
        std::vector<std::string> known;
        for (const CLI::Option* option : app.get_options()) {
            for (const std::string& longName : option->get_lnames())
                known.push_back("--" + longName);
        }
        const std::string near = nearestName(name, known);
        return quoteExcerpt(name) + ": unknown option (" +
               (near.empty() ? "see --help" : "did you mean " + near + "?") + ")";
    }
    return quoteExcerpt(arg) + ": unexpected argument (a scene is already chosen)";
}

// Finds the options and their values, and refuses what is no option of ours, a second scene and
// an option given twice.
bool collect(CLI::App& app, const std::vector<std::string>& args, GivenOptions& given,
             std::string& error) {
    if (!checkArguments(app, args, error)) return false;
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
        error = describeStray(app.remaining().front(), app);
        return false;
    }
    for (size_t i = 0; i < given.scenes.size(); ++i) {
        const std::string& arg = given.scenes[i];
        if (i > 0 || (arg.size() > 1 && arg[0] == '-')) {
            error = describeStray(arg, app);
            return false;
        }
    }
    for (const CLI::Option* option : app.get_options()) {
        const std::string name = option->get_name();
        if (option->get_positional() || name == "--help" || name == "--version") continue;
        if (option->count() > 1 || option->results().size() > 1) {
            error = name + ": given twice";
            return false;
        }
    }
    return true;
}
}  // namespace

void addSharedOptions(CLI::App& app, GivenOptions& given) {
    app.set_help_flag();
    app.allow_extras();
    addValued(app, "--surface", given.surface);
    addValued(app, "--data", given.data);
    addValued(app, "--format", given.format);
    addValued(app, "--x", given.x);
    addValued(app, "--y", given.y);
    addValued(app, "--view", given.view);
    addValued(app, "--zoom", given.zoom);
    addValued(app, "--size", given.size);
    addValued(app, "--colors", given.colors);
    addValued(app, "--threads", given.threads);
    addValued(app, "--title", given.title);
    addValued(app, "--xlabel", given.xLabel);
    addValued(app, "--ylabel", given.yLabel);
    addValued(app, "--zlabel", given.zLabel);
    addValued(app, "--aspect", given.aspect);
    addValued(app, "--background", given.background);
    addValued(app, "--colormap", given.colormap);
    app.add_flag("--axes", given.axes);
    app.add_flag("--no-axes", given.noAxes);
    app.add_flag("--key", given.key);
    app.add_flag("--no-key", given.noKey);
    app.add_flag("--hidden", given.hidden);
    app.add_flag("--fill", given.fill);
    app.add_flag("--no-mesh", given.noMesh);
    app.add_flag("-h,--help", given.help);
    app.add_flag("--version", given.version);
    app.add_option("scene", given.scenes);
}

void addOutputOptions(CLI::App& app, GivenOptions& given) {
    addValued(app, "--lines", given.lines);
    addValued(app, "--png", given.png);
    addValued(app, "--svg", given.svg);
    addValued(app, "--pdf", given.pdf);
    app.add_flag("--exact", given.exact);
}

bool parseOptionSet(CLI::App& app, GivenOptions& given, const std::vector<std::string>& args,
                    RenderOptions& options, std::string& error) {
    return collect(app, args, given, error) && readGivenOptions(given, options, error);
}

bool parseRenderOptions(const std::vector<std::string>& args, RenderOptions& options,
                        std::string& error) {
    CLI::App app("surfaces-render");
    GivenOptions given;
    addSharedOptions(app, given);
    addOutputOptions(app, given);
    return parseOptionSet(app, given, args, options, error);
}
