// A private Xvfb for one test.
#include "tests/support/xvfb_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "tests/support/child_exit.h"

namespace {
constexpr int kStartTimeoutMs = 20000;
constexpr int kStopTimeoutMs = 10000;
}  // namespace

XvfbServer::XvfbServer(const char* screen) {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        // Standard input may be closed under CI, so the pipe may have taken a low number:
        // move it out of the way, give the server /dev/null for 0 to 2 and the pipe as 3, and
        // nothing else of the test's (a pipe held open by the server would keep its reader
        // waiting after the test is over).
        const int readyFd = fcntl(ready[1], F_DUPFD, 10);
        const int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, STDIN_FILENO);
        dup2(devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
        dup2(readyFd, 3);
        close_range(4, ~0u, 0);
        // Without autorepeat: a typed key whose release comes late on a loaded machine would
        // otherwise arrive as several.
        execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp", "-r",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ready[1]);
    if (pid_ < 0) {
        close(ready[0]);
        return;
    }
    // Xvfb writes its display number once it accepts connections.
    std::string number;
    for (;;) {
        pollfd wait{ready[0], POLLIN, 0};
        const int n = poll(&wait, 1, kStartTimeoutMs);
        if (n < 0 && errno == EINTR) continue;
        char c = 0;
        if (n <= 0 || read(ready[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    close(ready[0]);
    if (number.empty()) {
        stop();
        return;
    }
    name_ = ":" + number;
    setenv("DISPLAY", name_.c_str(), 1);
}

XvfbServer::~XvfbServer() {
    stop();
}

void XvfbServer::stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    if (!waitForExit(pid_, kStopTimeoutMs, status)) killAndReap(pid_);
    pid_ = -1;
}
