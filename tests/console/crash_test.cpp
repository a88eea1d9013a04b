// A crash in a terminal's key-at-a-time mode: the terminal comes back as it was and the process
// dies by the signal of the crash, also when the crash is a stack overflow.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/terminal_mode.h"

namespace {

volatile int depthLimit = 1 << 30;  // out of the compiler's sight, so the recursion stays

int recurse(int depth) {
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    if (depth >= depthLimit) return frame[0];
    return recurse(depth + 1) + frame[0];
}

[[noreturn]] void overflowTheStack() {
    std::fprintf(stderr, "never reached: %d\n", recurse(0));
    std::_Exit(0);
}

[[noreturn]] void abortNow() {
    std::abort();
}

// A sanitizer build would stop this write itself, before the fault it is here to cause.
[[noreturn]] __attribute__((no_sanitize("undefined", "address"))) void writeThroughNull() {
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
    std::_Exit(0);
}

bool sameMode(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// Everything written to the terminal until its other side closes.
std::string drain(int master) {
    std::string out;
    char buffer[256];
    for (;;) {
        pollfd ready{master, POLLIN, 0};
        if (poll(&ready, 1, 5000) <= 0) break;
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) break;
        out.append(buffer, static_cast<size_t>(n));
    }
    return out;
}

// Runs `end` in a child at a pseudo-terminal in key-at-a-time mode; the child must die by
// `signal` with the terminal's settings as they were and the cursor shown.
void expectTerminalBackAfter(void (*end)(int), int signal) {
    int master = -1;
    int slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios before{};
    ASSERT_EQ(tcgetattr(slave, &before), 0);
    const pid_t pid = fork();
    ASSERT_NE(pid, -1);
    if (pid == 0) {
        alarm(20);
        close(master);
        dup2(slave, STDIN_FILENO);
        dup2(slave, STDOUT_FILENO);
        close(slave);
        console::startTerminalMode();
        termios during{};
        tcgetattr(STDIN_FILENO, &during);
        if ((during.c_lflag & ECHO) != 0) std::_Exit(3);  // the mode was not taken
        end(signal);
        std::_Exit(4);
    }
    close(slave);
    const std::string output = drain(master);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal)
        << (WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                : "exit status " + std::to_string(WEXITSTATUS(status)));
    // The master keeps the terminal after the child is gone, with the settings it left.
    termios after{};
    ASSERT_EQ(tcgetattr(master, &after), 0);
    EXPECT_TRUE(sameMode(after, before)) << "the terminal was left in key-at-a-time mode";
    EXPECT_NE(output.find("\033[?25h"), std::string::npos) << "cursor not shown";
    close(master);
}

TEST(CrashInKeyMode, GivesTheTerminalBackAndDiesByItsSignal) {
    const struct {
        const char* name;
        void (*crash)(int);
        int signal;
    } cases[] = {
        {"stack overflow", [](int) { overflowTheStack(); }, SIGSEGV},
        {"write through a null pointer", [](int) { writeThroughNull(); }, SIGSEGV},
        {"abort", [](int) { abortNow(); }, SIGABRT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectTerminalBackAfter(c.crash, c.signal);
    }
}

// Signals that end a process by default, sent from outside: each gives the terminal back too.
TEST(SignalInKeyMode, EveryEndingSignalGivesTheTerminalBack) {
    for (const int signal : {SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM, SIGSYS, SIGTRAP,
                             SIGPROF, SIGRTMIN, SIGRTMAX}) {
        SCOPED_TRACE(strsignal(signal));
        // No core file from those that would write one.
        expectTerminalBackAfter(
            [](int s) {
                struct rlimit none {};
                setrlimit(RLIMIT_CORE, &none);
                kill(getpid(), s);
                pause();
            },
            signal);
    }
}

}  // namespace
