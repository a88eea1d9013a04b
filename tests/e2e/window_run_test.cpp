// The program with its window on an X server of the test's own (Xvfb): a key typed into the
// window ends the last wait, and so does closing the window.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "pty_program.h"
#include "run_support.h"
#include "window_close.h"

namespace {

using e2e::kClosingOnTerminal;
using e2e::kMenuOnTerminal;

bool onPath(const char* program) {
    const std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// An Xvfb on a display number it picks itself, so that tests running side by side never meet.
class VirtualDisplay {
public:
    VirtualDisplay() {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const int devNull = open("/dev/null", O_RDWR);
            dup2(devNull, STDIN_FILENO);
            dup2(devNull, STDOUT_FILENO);
            dup2(devNull, STDERR_FILENO);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
                   "800x600x24", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        // Xvfb writes its display number once it accepts connections.
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (!number.empty()) name_ = ":" + number;
    }
    ~VirtualDisplay() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            if (!e2e::waitForExit(pid_, 10000, status)) e2e::killAndReap(pid_);
        }
    }
    const std::string& name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

// The program's window, by the process id SDL records on it; "" if none showed.
std::string windowOf(const VirtualDisplay& display, pid_t pid) {
    const auto run = e2e::runToEnd("/usr/bin/env",
                                   {"timeout", "30", "xdotool", "search", "--sync", "--onlyvisible",
                                    "--pid", std::to_string(pid)},
                                   {{"DISPLAY", display.name()}}, "/dev/null");
    return run.out.substr(0, run.out.find('\n'));
}

std::string xdotool(const VirtualDisplay& display, const std::vector<std::string>& args) {
    const auto run = e2e::runToEnd(
        "/usr/bin/env",
        [&] {
            std::vector<std::string> all{"xdotool"};
            all.insert(all.end(), args.begin(), args.end());
            return all;
        }(),
        {{"DISPLAY", display.name()}}, "/dev/null");
    if (run.timedOut || !WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0) {
        return "xdotool failed: " + e2e::describeStatus(run.status) + " " + run.err;
    }
    return "";
}

class InWindow : public testing::Test {
protected:
    void SetUp() override {
        if (!onPath("Xvfb") || !onPath("xdotool")) GTEST_SKIP() << "needs Xvfb and xdotool";
        ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    }

    // Starts the program in its window, chooses scene a and waits for the last key.
    std::unique_ptr<e2e::PtyProgram> startAtLastWait() {
        auto program = std::make_unique<e2e::PtyProgram>(
            e2e::Environment{{"SURFACES_DISPLAY", "window"}, {"DISPLAY", display.name()}});
        EXPECT_TRUE(program->waitForOutput(kMenuOnTerminal)) << program->output();
        program->type("a");
        EXPECT_TRUE(program->waitForOutput(std::string(kMenuOnTerminal) + kClosingOnTerminal))
            << program->output();
        return program;
    }

    void expectNormalEnd(e2e::PtyProgram& program) {
        int status = 0;
        ASSERT_TRUE(program.exited(status)) << "still running; output: " << program.output();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << e2e::describeStatus(status);
        EXPECT_TRUE(e2e::sameSettings(program.settings(), program.settingsBefore()));
    }

    VirtualDisplay display;
};

TEST_F(InWindow, KeyTypedIntoTheWindowEndsTheProgram) {
    auto program = startAtLastWait();
    const std::string window = windowOf(display, program->pid());
    ASSERT_FALSE(window.empty()) << "no window showed; output: " << program->output();
    EXPECT_TRUE(program->stillRunningAfter(200)) << "ended without the last key";
    EXPECT_EQ(xdotool(display, {"windowfocus", "--sync", window}), "");
    EXPECT_EQ(xdotool(display, {"key", "q"}), "");
    expectNormalEnd(*program);
}

TEST_F(InWindow, ClosingTheWindowEndsTheProgram) {
    auto program = startAtLastWait();
    const std::string window = windowOf(display, program->pid());
    ASSERT_FALSE(window.empty()) << "no window showed; output: " << program->output();
    EXPECT_TRUE(program->stillRunningAfter(200)) << "ended without the last key";
    EXPECT_EQ(e2e::askToClose(display.name(), window), "");
    expectNormalEnd(*program);
}

}  // namespace
