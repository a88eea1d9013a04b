// Running the render tool for its tests.
#include "run_tool.h"

#include <stdexcept>

#include "tests/support/child_process.h"

ToolRun runTool(const std::vector<std::string>& args, const std::string& stdoutPath) {
    ChildRequest request;
    request.program = SURFACES_RENDER;
    request.args = args;
    request.outputPath = stdoutPath;
    const ChildResult result = runChild(request);
    if (!result.started) throw std::runtime_error("cannot start " SURFACES_RENDER);
    return {result.exitStatus(), result.out, result.err};
}
