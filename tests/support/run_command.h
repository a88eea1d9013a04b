// Running the X and tmux tools the display tests drive: argv in, exit status and output back.
#pragma once

#include <string>
#include <vector>

struct CommandResult {
    int status = -1;  // the exit status, or -1 when it did not run or end in time
    std::string out;  // standard output
};

// Runs the program (looked up on PATH) with standard input from /dev/null and standard error
// discarded; kills it after `timeoutMs`.
CommandResult runCommand(const std::vector<std::string>& argv, int timeoutMs = 30000);
