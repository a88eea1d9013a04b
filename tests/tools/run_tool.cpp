// Child process handling for the render tool's tests.
#include "run_tool.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "tests/support/file_contents.h"
#include "tests/support/scratch_folder.h"

extern char** environ;

ToolRun runProgram(const std::vector<std::string>& args, const std::string& stdoutPath,
                   const std::string& stdinPath) {
    // The captures live apart from any folder a test inspects.
    ScratchFolder captures;
    const std::string outPath = stdoutPath.empty() ? captures.file("out") : stdoutPath;
    const std::string errPath = captures.file("err");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, stdinPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);

    std::vector<std::string> argvStrings = args;
    std::vector<char*> argv;
    for (auto& s : argvStrings) argv.push_back(s.data());
    argv.push_back(nullptr);

    ToolRun run;
    pid_t pid = 0;
    const int code =
        posix_spawnp(&pid, args.front().c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (code != 0) throw std::runtime_error("cannot start " + args.front());
    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
    if (stdoutPath.empty()) run.out = readFile(outPath);
    run.err = readFile(errPath);
    return run;
}

ToolRun runTool(const std::vector<std::string>& args, const std::string& stdoutPath,
                const std::string& stdinPath) {
    std::vector<std::string> argv{SURFACES_RENDER};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProgram(argv, stdoutPath, stdinPath);
}
