// Starting the render tool or the menu program the way a shell would: chosen standard streams,
// a small environment, default signal actions, optionally as the unprivileged user nobody.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/support/child_process.h"

struct ProgramLaunch {
    std::vector<std::string> args;                                 // args[0] is the program
    std::vector<std::pair<std::string, std::string>> environment;  // added to a clean one
    std::string input;          // standard input: these bytes through a pipe
    std::string outputPath;     // standard output: this file (created if missing), else collected
    bool appendOutput = false;  // open it as `>>` does instead of `>`
    bool asNobody = false;
    long fileSizeLimit = -1;  // RLIMIT_FSIZE in bytes, with SIGXFSZ ignored, when >= 0
};

struct ProgramEnd {
    int status = -1;  // as waitpid gives it
    bool timedOut = false;
    std::string out;  // when collected
    std::string err;
};

// Starts the program; finishProgram waits for it (killing it after a minute) and collects what it
// wrote.
RunningChild startProgram(const ProgramLaunch& launch);
ProgramEnd finishProgram(RunningChild& child);
// Both at once.
ProgramEnd runProgram(const ProgramLaunch& launch);
