// Running surfaces-view and the render tool for the tests, and comparing their pictures.
#include "tests/viewer/view_run_support.h"

#include "tests/support/png_reader.h"

extern char** environ;

namespace viewer_runs {

const std::string kView = SURFACES_VIEW_PROGRAM;
const std::string kRender = SURFACES_RENDER_PROGRAM;

// This process's environment without any desktop or settings of ours, plus `extra`.
std::vector<std::string> environmentWith(const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("WAYLAND_DISPLAY=", 0) == 0 ||
            entry.rfind("SURFACES_", 0) == 0) {
            continue;
        }
        env.push_back(entry);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// Runs a program to its end in `folder` with `input` as its standard input.
ChildResult runIn(const std::string& folder, const std::string& program,
                  const std::vector<std::string>& args, const std::vector<std::string>& env,
                  const std::string& input) {
    ChildRequest request;
    request.program = "/usr/bin/env";
    request.args = {"-C", folder, program};
    request.args.insert(request.args.end(), args.begin(), args.end());
    request.inheritEnvironment = false;
    request.environment = env;
    request.input = ChildRequest::Input::bytes;
    request.inputText = input;
    request.timeoutMs = kTimeoutMs;
    return runChild(request);
}

// "" when the two PNG files show the same pixels, else what differs.
std::string samePictures(const std::string& actual, const std::string& expected) {
    const RgbPng a = readPngRgb(actual);
    const RgbPng b = readPngRgb(expected);
    if (!a.ok) return a.error;
    if (!b.ok) return b.error;
    if (a.width != b.width || a.height != b.height) {
        return actual + " is " + std::to_string(a.width) + "x" + std::to_string(a.height) + ", " +
               expected + " is " + std::to_string(b.width) + "x" + std::to_string(b.height);
    }
    for (size_t i = 0; i < a.pixels.size(); i += 3) {
        if (a.pixels[i] != b.pixels[i] || a.pixels[i + 1] != b.pixels[i + 1] ||
            a.pixels[i + 2] != b.pixels[i + 2]) {
            const size_t pixel = i / 3;
            return "first difference at (" + std::to_string(pixel % a.width) + ", " +
                   std::to_string(pixel / a.width) + ")";
        }
    }
    return "";
}

// The render tool's picture of `args` in `png`; "" or what went wrong.
std::string render(const std::vector<std::string>& args, const std::string& png) {
    std::vector<std::string> all = args;
    all.push_back("--png");
    all.push_back(png);
    ChildRequest request;
    request.program = kRender;
    request.args = all;
    const ChildResult result = runChild(request);
    return result.exitStatus() == 0 ? "" : "surfaces-render failed: " + result.err;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

// Runs the printed command with bash, the render tool on PATH, in `folder`.
ChildResult runPrintedCommand(const std::string& folder, const std::string& command) {
    const std::string tools = kRender.substr(0, kRender.rfind('/'));
    ChildRequest request;
    request.program = "bash";
    request.searchPath = true;
    request.args = {"-c", "cd \"$1\" && PATH=\"$2:$PATH\" && " + command, "bash", folder, tools};
    return runChild(request);
}

}  // namespace viewer_runs
