// A child process's end.
#include "tests/support/child_exit.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>

#include "tests/support/monotonic_ms.h"

// Polls for a child's end every two milliseconds, or forces it, and puts the wait status into
// words. The child is checked before the clock, so a timeout of 0 still reaps one that has already
// ended. After a timeout the child remains unreaped, and killAndReap must follow.
bool waitForExit(pid_t pid, int timeoutMs, int& status) {
    const long long end = nowMs() + timeoutMs;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return true;
        if (done == -1 && errno != EINTR) return false;
        if (nowMs() >= end) return false;
        usleep(2000);
    }
}

void killAndReap(pid_t pid) {
    kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) == -1 && errno == EINTR) {
    }
}

std::string describeStatus(int status) {
    std::ostringstream text;
    if (WIFEXITED(status)) text << "exit status " << WEXITSTATUS(status);
    if (WIFSIGNALED(status)) text << "killed by signal " << WTERMSIG(status);
    if (WIFSTOPPED(status)) text << "stopped by signal " << WSTOPSIG(status);
    return text.str();
}
