// The tests' one way to run a program as a child process: arguments, environment and standard
// input chosen, standard output and error collected, and a deadline after which it is killed.
#pragma once

#include <string>
#include <vector>

struct ChildRequest {
    std::string program;  // a path, or a name looked up on PATH when searchPath is set
    std::vector<std::string> args;
    bool searchPath = false;
    // The whole environment as NAME=VALUE; this process's own when inheritEnvironment is set.
    bool inheritEnvironment = true;
    std::vector<std::string> environment;
    enum class Input { null, closed, file, bytes } input = Input::null;
    std::string inputText;   // the file's path (Input::file) or the bytes (Input::bytes)
    std::string outputPath;  // standard output goes to this file instead of being collected
    bool discardErrors = false;
    std::vector<int> ignoredSignals;  // every other signal has its default action in the child
    int timeoutMs = 60 * 1000;
};

struct ChildResult {
    bool started = false;
    bool timedOut = false;  // then the child was killed
    int status = -1;        // the wait status, when it ended by itself
    std::string out;
    std::string err;

    // The exit status, or -1 when it did not start, end in time or exit normally.
    int exitStatus() const;
};

ChildResult runChild(const ChildRequest& request);

// In a child between fork and exec: default dispositions and an empty mask for every signal,
// `ignored` ignored, no core files; then exec `program` with `environment` (looked up on PATH
// when `searchPath`). Never returns.
[[noreturn]] void execChild(const std::string& program, const std::vector<std::string>& args,
                            const std::vector<std::string>& environment,
                            const std::vector<int>& ignored, bool searchPath = false);
