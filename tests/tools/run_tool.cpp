// Running the render tool, and the tools that check its files, for its tests.
#include "run_tool.h"

#include <stdexcept>

#include "tests/support/child_process.h"

// Turns an argument list into one child run and returns its exit status and output; runTool goes
// through here too, with SURFACES_RENDER put first.
ToolRun runCommandLine(const std::vector<std::string>& argv, const std::string& stdoutPath,
                       const std::string& stdinPath) {
    ChildRequest request;
    // at() throws on an empty list, so argv.begin() + 1 below stays within range.
    request.program = argv.at(0);
    request.args.assign(argv.begin() + 1, argv.end());
    request.searchPath = request.program.find('/') == std::string::npos;
    request.input = ChildRequest::Input::file;
    request.inputText = stdinPath;
    request.outputPath = stdoutPath;
    const ChildResult result = runChild(request);
    // Throwing keeps a failed start apart from status -1, a program that ran but ended abnormally.
    if (!result.started) throw std::runtime_error("cannot start " + request.program);
    return {result.exitStatus(), result.out, result.err};
}

ToolRun runTool(const std::vector<std::string>& args, const std::string& stdoutPath,
                const std::string& stdinPath) {
    std::vector<std::string> argv{SURFACES_RENDER};
    // The caller's arguments hold no program name: {"a"} becomes SURFACES_RENDER, then "a".
    argv.insert(argv.end(), args.begin(), args.end());
    return runCommandLine(argv, stdoutPath, stdinPath);
}
