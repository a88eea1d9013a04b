// Running a tool with a time limit and its standard output captured.
#include "tests/display/run_command.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "tests/support/child_exit.h"
#include "tests/support/monotonic_ms.h"

// Spawns a program with its standard output on a pipe, reads until the output ends or the time is
// up, then reaps the child. One deadline covers both reading and waiting. The result's status is
// set only after a normal exit, so a failed spawn, a timeout or a fatal signal leaves it at its
// initial value.
extern char** environ;

CommandResult runCommand(const std::vector<std::string>& argv, int timeoutMs) {
    CommandResult result;
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The child must hold the last write end, or the read below would never see the end of the
    // output.
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return result;
    }
    const long long deadline = nowMs() + timeoutMs;
    char buffer[65536];
    for (;;) {
        const long long left = deadline - nowMs();
        if (left <= 0) break;
        pollfd ready{out[0], POLLIN, 0};
        const int n = poll(&ready, 1, static_cast<int>(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        const ssize_t got = read(out[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        result.out.append(buffer, static_cast<size_t>(got));
    }
    close(out[0]);
    int status = 0;
    // The wait gets only what reading left over: with a limit of 5000 ms and output that ended
    // after 1200, 3800 remain.
    if (!waitForExit(pid, static_cast<int>(std::max(deadline - nowMs(), 0LL)), status)) {
        killAndReap(pid);
        return result;
    }
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    return result;
}
