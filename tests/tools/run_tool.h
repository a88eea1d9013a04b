// Runs surfaces-render as a child process and collects what it wrote.
#pragma once

#include <string>
#include <vector>

struct ToolRun {
    int status = -1;  // exit status, or -1 if the tool did not exit normally
    std::string out;
    std::string err;
};

// Runs the tool with the arguments; standard output goes to `stdoutPath` if it is given (for
// example /dev/full), otherwise it is collected.
ToolRun runTool(const std::vector<std::string>& args, const std::string& stdoutPath = "");
