// The program with its window on an X server of the test's own (Xvfb): a key typed into the
// window ends the last wait, and so does closing the window; losing the server at any moment
// leaves the program drawing off screen to its normal end.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>

#include "pty_program.h"
#include "run_support.h"
#include "tests/support/child_exit.h"
#include "tests/support/on_path.h"
#include "tests/support/window_close.h"
#include "tests/support/xvfb_server.h"

namespace {

using e2e::kClosingOnTerminal;
using e2e::kMenuOnTerminal;

// The program's window, by the process id SDL records on it; "" if none showed.
std::string windowOf(const XvfbServer& display, pid_t pid) {
    const auto run = e2e::runToEnd("/usr/bin/env",
                                   {"timeout", "30", "xdotool", "search", "--sync", "--onlyvisible",
                                    "--pid", std::to_string(pid)},
                                   {{"DISPLAY", display.name()}}, "/dev/null");
    return run.out.substr(0, run.out.find('\n'));
}

std::string xdotool(const XvfbServer& display, const std::vector<std::string>& args) {
    const auto run = e2e::runToEnd(
        "/usr/bin/env",
        [&] {
            std::vector<std::string> all{"xdotool"};
            all.insert(all.end(), args.begin(), args.end());
            return all;
        }(),
        {{"DISPLAY", display.name()}}, "/dev/null");
    if (run.timedOut || !WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0) {
        return "xdotool failed: " + describeStatus(run.status) + " " + run.err;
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
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << describeStatus(status);
        EXPECT_TRUE(e2e::sameSettings(program.settings(), program.settingsBefore()));
    }

    XvfbServer display{"800x600x24"};
};

TEST_F(InWindow, KeyTypedIntoTheWindowEndsTheProgram) {
    auto program = startAtLastWait();
    const std::string window = windowOf(display, program->pid());
    ASSERT_FALSE(window.empty()) << "no window showed; output: " << program->output();
    EXPECT_TRUE(program->stillRunningAfter(200)) << "ended without the last key";
    // A user who sees only the window learns from its title that a key is awaited.
    const auto title = e2e::runToEnd("/usr/bin/env", {"xdotool", "getwindowname", window},
                                     {{"DISPLAY", display.name()}}, "/dev/null");
    EXPECT_EQ(title.out, "Surfaces - press a key to end\n");
    EXPECT_EQ(xdotool(display, {"windowfocus", "--sync", window}), "");
    EXPECT_EQ(xdotool(display, {"key", "q"}), "");
    expectNormalEnd(*program);
}

TEST_F(InWindow, ClosingTheWindowEndsTheProgram) {
    auto program = startAtLastWait();
    const std::string window = windowOf(display, program->pid());
    ASSERT_FALSE(window.empty()) << "no window showed; output: " << program->output();
    EXPECT_TRUE(program->stillRunningAfter(200)) << "ended without the last key";
    EXPECT_EQ(requestWindowClose(display.name(), window), "");
    expectNormalEnd(*program);
}

// The server goes away at moments from the program's start to well into scene c: during SDL's
// start-up, the window's first frames, the drawing and the last wait. Every run draws on off
// screen, writes its closing line and ends normally on the last key.
TEST(InWindowLosingTheServer, AtAnyMomentTheRunEndsNormally) {
    if (!onPath("Xvfb")) GTEST_SKIP() << "needs Xvfb";
    for (int delayMs = 0; delayMs <= 200; delayMs += 8) {
        SCOPED_TRACE(testing::Message() << "server stopped " << delayMs << " ms after the start");
        XvfbServer server{"800x600x24"};
        ASSERT_FALSE(server.name().empty()) << "Xvfb did not start";
        e2e::PtyProgram program(
            e2e::Environment{{"SURFACES_DISPLAY", "window"}, {"DISPLAY", server.name()}});
        program.type("c");
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        server.stop();
        if (!program.waitForOutput(kClosingOnTerminal)) {
            int status = 0;
            FAIL() << "no closing line; "
                   << (program.exited(status, 0) ? describeStatus(status) : "still running")
                   << "; output: " << program.output();
        }
        program.type("q");
        int status = 0;
        ASSERT_TRUE(program.exited(status)) << "still running; output: " << program.output();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << describeStatus(status) << "; output: " << program.output();
        EXPECT_TRUE(e2e::sameSettings(program.settings(), program.settingsBefore()));
    }
}

// Resized to 16000 x 16000 as soon as it shows, and then back and forth in a storm while scene c
// draws and the program waits: the run still ends on the last key, soon after it.
TEST(InHugeWindow, AStormOfResizesNeverStallsTheRun) {
    if (!onPath("Xvfb") || !onPath("xdotool")) GTEST_SKIP() << "needs Xvfb and xdotool";
    // The largest screen this Xvfb takes, so that the window can really grow that far.
    std::unique_ptr<XvfbServer> server;
    for (const char* screen : {"16384x16384x24", "8192x8192x24"}) {
        server = std::make_unique<XvfbServer>(screen);
        if (!server->name().empty()) break;
    }
    ASSERT_FALSE(server->name().empty()) << "Xvfb did not start";
    e2e::PtyProgram program(
        e2e::Environment{{"SURFACES_DISPLAY", "window"}, {"DISPLAY", server->name()}});
    ASSERT_TRUE(program.waitForOutput(kMenuOnTerminal)) << program.output();
    program.type("c");
    const std::string window = windowOf(*server, program.pid());
    ASSERT_FALSE(window.empty()) << "no window showed; output: " << program.output();
    std::vector<std::string> storm;
    for (const char* size : {"16000 16000", "700 500", "12000 9000", "16000 16000", "800 600",
                             "16000 16000", "3000 2000", "16000 16000"}) {
        storm.insert(storm.end(), {"windowsize", window});
        const std::string wh = size;
        storm.push_back(wh.substr(0, wh.find(' ')));
        storm.push_back(wh.substr(wh.find(' ') + 1));
        storm.insert(storm.end(), {"sleep", "0.05"});
    }
    EXPECT_EQ(xdotool(*server, storm), "");
    ASSERT_TRUE(program.waitForOutput(std::string(kMenuOnTerminal) + kClosingOnTerminal))
        << program.output();
    const auto start = std::chrono::steady_clock::now();
    program.type("q");
    int status = 0;
    ASSERT_TRUE(program.exited(status, 30 * 1000)) << "still running 30 s after the last key";
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << describeStatus(status);
    EXPECT_TRUE(e2e::sameSettings(program.settings(), program.settingsBefore()));
    std::printf("ended %.2f s after the last key\n", seconds);
}

}  // namespace
