// Runs surfaces-render, or a tool that checks its files, as a child process and collects what it
// wrote.
#pragma once

#include <string>
#include <vector>

struct ToolRun {
    int status = -1;  // exit status, or -1 if the program did not exit normally
    std::string out;
    std::string err;
};

// Runs the program (looked up on PATH unless it holds a '/') with the arguments after argv[0].
// Standard input comes from `stdinPath` (default /dev/null); standard output goes to
// `stdoutPath` if it is given (for example /dev/full), otherwise it is collected.
ToolRun runCommandLine(const std::vector<std::string>& argv, const std::string& stdoutPath = "",
                       const std::string& stdinPath = "/dev/null");

// Runs surfaces-render with the arguments.
ToolRun runTool(const std::vector<std::string>& args, const std::string& stdoutPath = "",
                const std::string& stdinPath = "/dev/null");
