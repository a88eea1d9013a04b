// Whether a tool a test drives is installed, so that its absence is reported as such.
#pragma once

#include <string>

// True when the program can be found on PATH (or /usr/bin:/bin without one) as an executable.
bool onPath(const std::string& program);
