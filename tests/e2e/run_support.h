// What the end-to-end tests share: the programs under test, child processes with a chosen
// environment, PNG comparison and terminal settings.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>
#include <termios.h>

#include "tests/support/child_process.h"

namespace e2e {

extern const char* const kSurfaces;        // the program
extern const char* const kSurfacesRender;  // the render tool

// The menu and the closing line as they reach a terminal (output processing turns \n into \r\n)
// and as they reach a pipe.
extern const char* const kMenuOnTerminal;
extern const char* const kClosingOnTerminal;
extern const char* const kMenu;
extern const char* const kClosing;
extern const char* const kShowCursor;

constexpr int kTimeoutMs = 60 * 1000;  // for anything that must happen; generous for sanitizers

using Environment = std::vector<std::pair<std::string, std::string>>;

// This process's environment without DISPLAY and the program's own settings, plus `extra`.
std::vector<std::string> childEnvironment(const Environment& extra);

struct Finished {
    int status = -1;
    bool timedOut = false;
    std::string out, err;
};

// Runs a program to its end with standard input from `stdinPath` ("" for a closed descriptor,
// "|<bytes>" for a pipe holding those bytes), collecting its output.
Finished runToEnd(const char* program, const std::vector<std::string>& args, const Environment& env,
                  const std::string& stdinPath);

// Renders a scene with the render tool; "" or what went wrong.
std::string renderPng(char scene, const std::string& pngPath);

// "" when both PNG files hold the same pixels, else what differs.
std::string comparePngs(const std::string& actual, const std::string& expected);

bool fileExists(const std::string& path);

// Same settings: flags, line discipline, control characters and speeds.
bool sameSettings(const termios& a, const termios& b);
std::string describeSettings(const termios& t);

}  // namespace e2e
