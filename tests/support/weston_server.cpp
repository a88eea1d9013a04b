// A private weston for one test.
#include "tests/support/weston_server.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "tests/support/child_exit.h"
#include "tests/support/file_contents.h"

namespace {
constexpr int kStartTimeoutMs = 20000;
constexpr int kStopTimeoutMs = 10000;

bool accepts(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The caller takes false as "not yet" and tries again.
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    // The socket file can exist before its server listens, so only a connection that succeeds
    // shows it is ready.
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}
}  // namespace

WestonServer::WestonServer(const char* backend, int width, int height) {
    const std::string logPath = folder_.file("weston.log");
    pid_ = fork();
    if (pid_ == 0) {
        const int devNull = open("/dev/null", O_RDWR);
        const int logFd = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(devNull, STDIN_FILENO);
        dup2(logFd, STDOUT_FILENO);
        dup2(logFd, STDERR_FILENO);
        // This closes devNull and logFd too, whose copies on 0 to 2 remain, and keeps the test's
        // other descriptors out of weston.
        close_range(3, ~0u, 0);
        // The socket and weston's own clients' sockets live in the test's folder.
        setenv("XDG_RUNTIME_DIR", folder_.path().c_str(), 1);
        chmod(folder_.path().c_str(), 0700);
        const std::string backendArg = std::string("--backend=") + backend + "-backend.so";
        const std::string widthArg = "--width=" + std::to_string(width);
        const std::string heightArg = "--height=" + std::to_string(height);
        // Pixman draws exactly the clients' pixels and needs no graphics driver.
        execlp("weston", "weston", backendArg.c_str(), widthArg.c_str(), heightArg.c_str(),
               "--use-pixman", "--socket=wayland-test", "--idle-time=0",
               static_cast<char*>(nullptr));
        // Reached only when execlp fails. _exit skips the exit handlers and buffered output copied
        // from the test process; the parent's loop then sees the child end.
        _exit(127);
    }
    if (pid_ < 0) return;
    const std::string path = folder_.file("wayland-test");
    // Up to 1000 tries, 20 ms apart. If weston runs but never accepts, socket_ stays empty and
    // pid_ stays set, so the destructor still stops it.
    for (int waited = 0; waited < kStartTimeoutMs; waited += 20) {
        int status = 0;
        if (waitForExit(pid_, 0, status)) {
            // The child has ended, so the destructor must not signal this number.
            pid_ = -1;
            return;
        }
        if (accepts(path)) {
            socket_ = path;
            return;
        }
        usleep(20 * 1000);
    }
}

WestonServer::~WestonServer() {
    if (pid_ <= 0) return;
    // Members are destroyed after this body, so the folder with the socket and the log is removed
    // only after weston has been stopped.
    kill(pid_, SIGTERM);
    int status = 0;
    if (!waitForExit(pid_, kStopTimeoutMs, status)) killAndReap(pid_);
}

std::string WestonServer::log() const {
    return readFile(folder_.file("weston.log"));
}
