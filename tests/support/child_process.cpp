// Running a child process with its output collected and a deadline.
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "tests/support/child_exit.h"
#include "tests/support/monotonic_ms.h"

// Starts a child with chosen input, output, environment and limits, collects what it prints, and
// reaps it by a deadline. startChild makes the pipes and forks; the child arranges its descriptors
// and limits and ends in execChild, while the parent gets a RunningChild to hand to finishChild.
// finishChild drains the pipes before it waits, since a child blocked on a full pipe would never
// end. runChild does both in one call.
extern char** environ;

// The -1 covers a child that never started, was killed at the deadline or died by a signal. It
// cannot be confused with a real exit status, which lies between 0 and 255.
int ChildResult::exitStatus() const {
    if (!started || timedOut || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Does not return: it either becomes the program or exits with 127, so it belongs in a forked
// child.
void execChild(const std::string& program, const std::vector<std::string>& args,
               const std::vector<std::string>& environment, const std::vector<int>& ignored,
               bool searchPath) {
    // Ignored signals stay ignored across exec, so the dispositions inherited from the test runner
    // are reset before the requested ones are ignored.
    for (int s = 1; s < NSIG; ++s) signal(s, SIG_DFL);
    for (const int s : ignored) signal(s, SIG_IGN);
    sigset_t none;
    sigemptyset(&none);
    // The blocked-signal mask also survives exec; a signal blocked in the parent would otherwise
    // never reach the program.
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    if (searchPath) {
        execvpe(program.c_str(), argv.data(), envp.data());
    } else {
        execve(program.c_str(), argv.data(), envp.data());
    }
    // Reached only when exec failed. The message goes to the child's standard error, so the parent
    // can collect it with the other output.
    std::fprintf(stderr, "cannot start %s: %s\n", program.c_str(), std::strerror(errno));
    // _exit skips the exit handlers and stdio buffers copied from the parent, which would
    // otherwise run or be written a second time.
    _exit(127);
}

namespace {
// Standard input as the request asks, in the child.
void setUpInput(const ChildRequest& request, int bytesPipe) {
    using Input = ChildRequest::Input;
    int fd = -1;
    switch (request.input) {
        case Input::closed:
            close(STDIN_FILENO);
            return;
        case Input::bytes:
            fd = bytesPipe;
            break;
        case Input::file:
            fd = open(request.inputText.c_str(), O_RDONLY);
            break;
        case Input::null:
            fd = open("/dev/null", O_RDONLY);
            break;
    }
    // If the descriptor already is standard input, dup2 would do nothing and the close would shut
    // it.
    if (fd >= 0 && fd != STDIN_FILENO) {
        dup2(fd, STDIN_FILENO);
        close(fd);
    }
}

constexpr uid_t kNobody = 65534;

bool becomeNobody() {
    // The order matters: changing groups needs the privilege that setuid gives up, so the user
    // goes last.
    return setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0;
}

void redirect(int fd, const std::string& path, int flags) {
    const int opened = open(path.c_str(), flags, 0644);
    if (opened >= 0) {
        dup2(opened, fd);
        close(opened);
    }
}
}  // namespace

RunningChild startChild(const ChildRequest& request) {
    RunningChild child;
    std::vector<std::string> environment = request.environment;
    if (request.inheritEnvironment) {
        // Inheriting replaces the request's own environment instead of adding to it.
        environment.clear();
        for (char** e = environ; *e != nullptr; ++e) environment.emplace_back(*e);
    }
    int out[2] = {-1, -1}, err[2] = {-1, -1}, in[2] = {-1, -1};
    const bool collectOut = request.outputPath.empty();
    // Close-on-exec keeps the pipes' original descriptors out of the program; the copies dup2
    // makes lack the flag and stay open.
    if ((collectOut && pipe2(out, O_CLOEXEC) != 0) || pipe2(err, O_CLOEXEC) != 0) return child;
    if (request.input == ChildRequest::Input::bytes) {
        // The bytes must fit the pipe, as nothing writes them while the child runs.
        if (pipe2(in, O_CLOEXEC) != 0) return child;
        const std::string& bytes = request.inputText;
        if (write(in[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
            return child;
        }
        // Closed before the fork, so no process holds the write end and the child meets end of
        // file right after the bytes.
        close(in[1]);
    }
    const pid_t pid = fork();
    if (pid == -1) return child;
    if (pid == 0) {
        setUpInput(request, in[0]);
        if (collectOut) {
            dup2(out[1], STDOUT_FILENO);
        } else {
            const int mode = request.appendOutput ? O_APPEND : O_TRUNC;
            redirect(STDOUT_FILENO, request.outputPath, O_WRONLY | O_CREAT | mode);
        }
        if (request.discardErrors) {
            redirect(STDERR_FILENO, "/dev/null", O_WRONLY);
        } else {
            dup2(err[1], STDERR_FILENO);
        }
        // Comes after the output file is opened, so it affects the files the program creates and
        // not that one.
        if (request.umaskValue >= 0) umask(static_cast<mode_t>(request.umaskValue));
        if (request.fileSizeLimit >= 0) {
            rlimit size{};
            size.rlim_cur = size.rlim_max = static_cast<rlim_t>(request.fileSizeLimit);
            setrlimit(RLIMIT_FSIZE, &size);
        }
        // Comes after the redirections, so the output file is opened with the parent's rights.
        if (request.asNobody && !becomeNobody()) _exit(126);
        std::vector<int> ignored = request.ignoredSignals;
        // With the signal ignored, a write past the limit fails with an error the program can
        // report, instead of killing it.
        if (request.fileSizeLimit >= 0) ignored.push_back(SIGXFSZ);
        execChild(request.program, request.args, environment, ignored, request.searchPath);
    }
    if (in[0] >= 0) close(in[0]);
    if (out[1] >= 0) close(out[1]);
    // The parent must drop its copies of the write ends, or its reads would never see end of file.
    close(err[1]);
    child.pid = pid;
    child.out = out[0];
    child.err = err[0];
    child.deadlineMs = nowMs() + request.timeoutMs;
    return child;
}

ChildResult finishChild(RunningChild& child) {
    ChildResult result;
    if (child.pid == -1) return result;
    result.started = true;
    // Both pipes are read until the child closes them or the deadline passes, then it is reaped.
    pollfd fds[2] = {{child.out, POLLIN, 0}, {child.err, POLLIN, 0}};
    // When output goes to a file, child.out is -1; poll skips negative descriptors, so only the
    // error pipe counts.
    int openPipes = child.out >= 0 ? 2 : 1;
    while (openPipes > 0) {
        const long long left = child.deadlineMs - nowMs();
        if (left <= 0) break;
        const int ready = poll(fds, 2, static_cast<int>(std::min(left, 1000LL)));
        if (ready < 0 && errno != EINTR) break;
        for (pollfd& fd : fds) {
            if (fd.fd < 0 || fd.revents == 0) continue;
            char buffer[65536];
            const ssize_t n = read(fd.fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n > 0) {
                (fd.fd == child.out ? result.out : result.err)
                    .append(buffer, static_cast<size_t>(n));
            } else {
                close(fd.fd);
                // Marks the pipe as finished: poll ignores it from now on and the cleanup below
                // does not close it twice.
                fd.fd = -1;
                --openPipes;
            }
        }
    }
    const long long left = std::max(child.deadlineMs - nowMs(), 0LL);
    // With a pipe still open the wait is a single check. A child that has ended while another
    // process holds its pipe is therefore still reported by its status, not as timed out.
    if (!waitForExit(child.pid, openPipes > 0 ? 0 : static_cast<int>(left), result.status)) {
        result.timedOut = true;
        killAndReap(child.pid);
    }
    for (const pollfd& fd : fds) {
        if (fd.fd >= 0) close(fd.fd);
    }
    // Clears the handle, so finishing it again reports a child that was not started instead of
    // touching closed descriptors or a reused pid.
    child = RunningChild{};
    return result;
}

ChildResult runChild(const ChildRequest& request) {
    RunningChild child = startChild(request);
    return finishChild(child);
}

bool nobodyCanRun(const std::string& program) {
    // Giving up root cannot be undone, so the question is asked in a throwaway child. A caller
    // that may not change user gets false.
    const pid_t pid = fork();
    if (pid == 0) _exit(becomeNobody() && access(program.c_str(), X_OK) == 0 ? 0 : 1);
    int status = -1;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
