// Running surfaces-view and the render tool for the tests, and comparing their pictures.
#pragma once

#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace viewer_runs {

constexpr int kTimeoutMs = 60 * 1000;  // for anything that must happen; generous for sanitizers
extern const std::string kView;        // surfaces-view
extern const std::string kRender;      // surfaces-render

// This process's environment without any desktop or settings of ours, plus `extra`.
std::vector<std::string> environmentWith(const std::vector<std::string>& extra);

// Runs a program to its end in `folder` with `input` as its standard input.
ChildResult runIn(const std::string& folder, const std::string& program,
                  const std::vector<std::string>& args, const std::vector<std::string>& env,
                  const std::string& input);

// "" when the two PNG files show the same pixels (read with libpng), else what differs.
std::string samePictures(const std::string& actual, const std::string& expected);

// The render tool's picture of `args` in `png`; "" or what went wrong.
std::string render(const std::vector<std::string>& args, const std::string& png);

std::vector<std::string> linesOf(const std::string& text);

// Runs a printed command with bash in `folder`, the render tool's folder first on PATH.
ChildResult runPrintedCommand(const std::string& folder, const std::string& command);

}  // namespace viewer_runs
