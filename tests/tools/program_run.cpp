// The output tests' programs, started through the tests' child-process runner.
#include "program_run.h"

// Translates a ProgramLaunch into the child runner's request and the runner's result back into a
// ProgramEnd. Both runProgram and the startProgram and finishProgram pair go through the same two
// helpers, so they launch and report alike.
extern char** environ;

namespace {
ChildRequest requestFor(const ProgramLaunch& launch) {
    ChildRequest request;
    // at() throws on an empty list, before begin() + 1 below could step past its end.
    request.program = launch.args.at(0);
    request.args.assign(launch.args.begin() + 1, launch.args.end());
    // No desktop and none of the programs' settings but those the test gives.
    request.inheritEnvironment = false;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("WAYLAND_DISPLAY=", 0) == 0 ||
            entry.rfind("SURFACES_", 0) == 0) {
            continue;
        }
        request.environment.push_back(entry);
    }
    // Added after the filter above, so a SURFACES_ setting from the test gets through while one
    // from the caller's shell does not.
    for (const auto& [name, value] : launch.environment) {
        request.environment.push_back(name + "=" + value);
    }
    request.input = ChildRequest::Input::bytes;
    request.inputText = launch.input;
    request.outputPath = launch.outputPath;
    request.appendOutput = launch.appendOutput;
    request.asNobody = launch.asNobody;
    request.fileSizeLimit = launch.fileSizeLimit;
    // Fixed so that modes of new files do not depend on the caller's shell: 0666 becomes 0644.
    request.umaskValue = 022;
    return request;
}

ProgramEnd endOf(const ChildResult& result) {
    ProgramEnd end;
    end.status = result.status;
    end.timedOut = result.timedOut;
    end.out = result.out;
    end.err = result.err;
    return end;
}
}  // namespace

RunningChild startProgram(const ProgramLaunch& launch) {
    return startChild(requestFor(launch));
}

ProgramEnd finishProgram(RunningChild& child) {
    return endOf(finishChild(child));
}

ProgramEnd runProgram(const ProgramLaunch& launch) {
    return endOf(runChild(requestFor(launch)));
}
