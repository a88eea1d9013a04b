// A pseudo-terminal pair: the program on one side, the test as the user on the other.
#include "pty_program.h"

#include <pty.h>
#include <utmp.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/child_exit.h"
#include "tests/support/monotonic_ms.h"

namespace e2e {
namespace {

// The stand-in shell: puts the program into a process group of its own in the foreground, tells
// the test its process id, and ends as the program ends.
[[noreturn]] void runAsJob(const std::vector<std::string>& environment,
                           const std::vector<int>& ignored, int reportFd) {
    const pid_t job = fork();
    if (job == 0) {
        close(reportFd);
        // Both parent and child set the group, so it exists whichever of them runs first.
        setpgid(0, 0);
        signal(SIGTTOU, SIG_IGN);  // tcsetpgrp from what is still a background group
        tcsetpgrp(STDIN_FILENO, getpid());
        execChild(kSurfaces, {}, environment, ignored);
    }
    setpgid(job, job);
    if (write(reportFd, &job, sizeof job) != sizeof job) _exit(125);
    close(reportFd);
    int status = 0;
    while (waitpid(job, &status, 0) == -1 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) {
        signal(WTERMSIG(status), SIG_DFL);
        kill(getpid(), WTERMSIG(status));
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 124);
}

}  // namespace

PtyProgram::PtyProgram(const Environment& env, const std::vector<int>& ignored, bool asJob) {
    Environment withTerm = env;
    withTerm.emplace_back("TERM", "xterm");
    const auto environment = childEnvironment(withTerm);
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 80;
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) std::abort();
    // Taken before the fork, so these are the settings from before the program could touch the
    // terminal.
    tcgetattr(slave_, &before_);
    int report[2];
    if (pipe(report) != 0) std::abort();
    pid_ = fork();
    if (pid_ == -1) std::abort();
    if (pid_ == 0) {
        // A master end left open in the child would keep the terminal alive after the test closes
        // its own.
        close(master_);
        close(report[0]);
        if (login_tty(slave_) != 0) _exit(126);
        if (asJob) runAsJob(environment, ignored, report[1]);
        close(report[1]);
        execChild(kSurfaces, {}, environment, ignored);
    }
    close(report[1]);
    // The two ids differ only for a job: pid_ is the child to wait for, program_ the one that gets
    // signals and is looked up in /proc.
    program_ = pid_;
    if (asJob && read(report[0], &program_, sizeof program_) != sizeof program_) std::abort();
    close(report[0]);
}

PtyProgram::~PtyProgram() {
    if (!reaped_) killAndReap(pid_);
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
}

// False covers a quiet terminal, a failed read and a master already closed by hangUp().
bool PtyProgram::readSome(int timeoutMs) {
    if (master_ < 0) return false;
    pollfd fd{master_, POLLIN, 0};
    if (poll(&fd, 1, timeoutMs) <= 0) return false;
    char buffer[4096];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    output_.append(buffer, static_cast<size_t>(n));
    return true;
}

bool PtyProgram::waitForOutput(const std::string& text, int timeoutMs) {
    const long long end = nowMs() + timeoutMs;
    // Searches everything received so far, so text that arrived before the call counts too.
    while (output_.find(text) == std::string::npos) {
        const long long left = end - nowMs();
        if (left <= 0) return false;
        readSome(static_cast<int>(left < 100 ? left : 100));
    }
    return true;
}

const std::string& PtyProgram::output(int quietMs) {
    // Returns once quietMs pass without new output, so a program that keeps writing keeps this
    // waiting.
    while (readSome(quietMs)) {
    }
    return output_;
}

void PtyProgram::type(const std::string& keys) {
    if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
        std::abort();
    }
}

void PtyProgram::resize(int columns, int rows, int pixelWidth, int pixelHeight) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_xpixel = static_cast<unsigned short>(pixelWidth);
    size.ws_ypixel = static_cast<unsigned short>(pixelHeight);
    // The kernel signals a changed size to the terminal's foreground group with SIGWINCH.
    ioctl(master_, TIOCSWINSZ, &size);
}

void PtyProgram::signal(int signal) {
    kill(program_, signal);
}

bool PtyProgram::exited(int& status, int timeoutMs) {
    // After reaping, the process id may belong to another process, so waiting again is a mistake
    // in the test.
    if (reaped_) std::abort();
    // Keep reading meanwhile, so that output cannot fill the terminal and block the program.
    const long long end = nowMs() + timeoutMs;
    for (;;) {
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            reaped_ = true;
            return true;
        }
        if (nowMs() >= end) return false;
        // The pause keeps the loop from spinning once reads fail at once, as they can after a
        // hang-up.
        if (!readSome(5)) usleep(1000);
    }
}

bool PtyProgram::stillRunningAfter(int ms) {
    usleep(static_cast<useconds_t>(ms) * 1000);
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    // The exit status is dropped here, so exited() must not be called after a false result.
    if (done == pid_) reaped_ = true;
    return done == 0;
}

std::string PtyProgram::diesBySignalGivingTheTerminalBack(int signalNumber) {
    signal(signalNumber);
    int status = 0;
    if (!exited(status)) return "still running after the signal";
    if (!WIFSIGNALED(status) || WTERMSIG(status) != signalNumber) return describeStatus(status);
    // The test's own slave descriptor keeps the terminal readable after the program is gone.
    if (!sameSettings(settings(), before_)) {
        return "terminal settings changed; after:  " + describeSettings(settings()) +
               "\nbefore: " + describeSettings(before_);
    }
    return "";
}

bool PtyProgram::stopped(int timeoutMs) {
    const long long end = nowMs() + timeoutMs;
    const std::string statPath = "/proc/" + std::to_string(program_) + "/stat";
    for (;;) {
        // The state is the field after the command name in parentheses.
        std::ifstream file(statPath);
        std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // The command name may itself contain parentheses, so the last one counts: in "12 (a) b)
        // T" the state T stands two characters after it.
        const size_t close = stat.rfind(')');
        if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'T') {
            return true;
        }
        // An empty file means that the process no longer exists, so waiting longer is pointless.
        if (nowMs() >= end || stat.empty()) return false;
        usleep(2000);
    }
}

termios PtyProgram::settings() const {
    termios now{};
    tcgetattr(slave_, &now);
    return now;
}

void PtyProgram::setSettings(const termios& settings) {
    tcsetattr(slave_, TCSANOW, &settings);
}

std::string PtyProgram::unreadInput() {
    termios raw = settings();
    // In line mode, keys typed without a newline could not be read. The terminal stays raw
    // afterwards, so settings() must be checked before this call.
    cfmakeraw(&raw);
    tcsetattr(slave_, TCSANOW, &raw);
    std::string unread;
    pollfd fd{slave_, POLLIN, 0};
    char buffer[256];
    // What was typed is in the terminal's input queue already; a short wait covers its delivery.
    while (poll(&fd, 1, 200) == 1) {
        const ssize_t n = read(slave_, buffer, sizeof buffer);
        if (n <= 0) break;
        unread.append(buffer, static_cast<size_t>(n));
    }
    return unread;
}

void PtyProgram::hangUp() {
    // Collects pending output first, since nothing can be read once the master is closed. The -1
    // values then keep readSome() and the destructor off the closed descriptors.
    output(50);
    close(master_);
    master_ = -1;
    close(slave_);
    slave_ = -1;
}

}  // namespace e2e
