// Running a tool with a time limit and its standard output captured.
#include "tests/support/run_command.h"

#include "tests/support/child_process.h"

CommandResult runCommand(const std::vector<std::string>& argv, int timeoutMs) {
    ChildRequest request;
    request.program = argv.at(0);
    request.args.assign(argv.begin() + 1, argv.end());
    request.searchPath = true;
    request.discardErrors = true;
    request.timeoutMs = timeoutMs;
    const ChildResult result = runChild(request);
    return {result.exitStatus(), result.out};
}
