// The tests' one way to run a program as a child process: arguments, environment and standard
// input chosen, standard output and error collected, and a deadline after which it is killed.
#pragma once

#include <sys/types.h>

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
    std::string inputText;      // the file's path (Input::file) or the bytes (Input::bytes)
    std::string outputPath;     // standard output goes to this file instead of being collected
    bool appendOutput = false;  // opened as `>>` opens it, instead of `>`
    bool discardErrors = false;
    bool asNobody = false;            // the child drops to the unprivileged user nobody before exec
    long fileSizeLimit = -1;          // RLIMIT_FSIZE in bytes, with SIGXFSZ ignored, when >= 0
    int umaskValue = -1;              // the child's umask, when >= 0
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

// A started child whose output is collected by finishChild.
struct RunningChild {
    pid_t pid = -1;
    int out = -1;
    int err = -1;
    long long deadlineMs = 0;
};

// Starts the child; pid is -1 when it could not be started.
RunningChild startChild(const ChildRequest& request);
// Collects the output until the child ends or the deadline passes (then kills it), and reaps it.
ChildResult finishChild(RunningChild& child);
// Both at once.
ChildResult runChild(const ChildRequest& request);

// Whether the user nobody can run the program (a build may sit in a folder only root enters).
bool nobodyCanRun(const std::string& program);

// In a child between fork and exec: default dispositions and an empty mask for every signal,
// `ignored` ignored, no core files; then exec `program` with `environment` (looked up on PATH
// when `searchPath`). Never returns.
[[noreturn]] void execChild(const std::string& program, const std::vector<std::string>& args,
                            const std::vector<std::string>& environment,
                            const std::vector<int>& ignored, bool searchPath = false);
