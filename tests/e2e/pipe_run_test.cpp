// The program with standard input that is no terminal: a pipe's bytes are the keys, and the end
// of the input ends every wait at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include <sys/wait.h>

#include "run_support.h"
#include "tests/support/child_exit.h"
#include "tests/support/scratch_folder.h"

namespace {

using e2e::kClosing;
using e2e::kMenu;

// Runs the program to its end with input from a pipe, from /dev/null or closed, and checks its
// exit status and both output streams. Each scene or empty-input case has a fresh folder for the
// snapshot: compared with a separate rendering it proves which scene was drawn, and its absence
// proves that graphics mode was never entered.
const std::string kMenuThenClosing = std::string(kMenu) + kClosing;

// The ASSERT returns from this helper only, so a caller carries on with its own checks even after
// a timeout.
void expectNormalEnd(const e2e::Finished& run) {
    ASSERT_FALSE(run.timedOut) << "did not end; output: " << run.out;
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0)
        << describeStatus(run.status) << "; " << run.err;
    EXPECT_EQ(run.out, kMenuThenClosing);
    EXPECT_EQ(run.err, "");
}

// echo b | surfaces, and the like: the first byte chooses, the next (or the end) finishes.
TEST(WithoutTerminal, PipedKeysChooseTheScene) {
    // Upper case chooses too, and "a" without a second key relies on the end of the input to
    // finish.
    const struct {
        std::string input;
        char scene;
    } cases[] = {{"b\n", 'b'}, {"a", 'a'}, {"C", 'c'}, {"cq", 'c'}};
    for (const auto& c : cases) {
        SCOPED_TRACE("input '" + c.input + "'");
        ScratchFolder dir;
        const auto run = e2e::runToEnd(
            e2e::kSurfaces, {},
            {{"SURFACES_DISPLAY", "none"}, {"SURFACES_SNAPSHOT", dir.file("snapshot.png")}},
            "|" + c.input);
        expectNormalEnd(run);
        const std::string expected = dir.file("expected.png");
        ASSERT_EQ(e2e::renderPng(c.scene, expected), "");
        EXPECT_EQ(e2e::comparePngs(dir.file("snapshot.png"), expected), "");
    }
}

TEST(WithoutTerminal, EmptyOrClosedInputEndsAtOnce) {
    // None of these may count as a choice. The arrow-key sequence ends in a capital A, which on
    // its own would choose scene a.
    const struct {
        const char* name;
        std::string stdinPath;
    } cases[] = {{"/dev/null", "/dev/null"},
                 {"empty pipe", "|"},
                 {"closed", ""},
                 {"other key", "|x"},
                 {"escape sequence", "|\x1b[A"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder dir;
        const auto run = e2e::runToEnd(
            e2e::kSurfaces, {},
            {{"SURFACES_DISPLAY", "none"}, {"SURFACES_SNAPSHOT", dir.file("snapshot.png")}},
            c.stdinPath);
        expectNormalEnd(run);
        EXPECT_FALSE(e2e::fileExists(dir.file("snapshot.png"))) << "graphics mode was entered";
    }
}

// --help and --version answer and end, without the menu; any other argument is ignored as ever.
TEST(WithoutTerminal, HelpAndVersionAnswerWithoutTheMenu) {
    const auto help =
        e2e::runToEnd(e2e::kSurfaces, {"--help"}, {{"SURFACES_DISPLAY", "none"}}, "|a");
    EXPECT_TRUE(WIFEXITED(help.status) && WEXITSTATUS(help.status) == 0) << help.err;
    EXPECT_EQ(help.out.rfind("Usage: surfaces\n", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("--version"), std::string::npos) << help.out;
    EXPECT_EQ(help.out.find("Your choice?"), std::string::npos) << help.out;

    const auto version =
        e2e::runToEnd(e2e::kSurfaces, {"a", "--version"}, {{"SURFACES_DISPLAY", "none"}}, "|a");
    EXPECT_TRUE(WIFEXITED(version.status) && WEXITSTATUS(version.status) == 0) << version.err;
    EXPECT_EQ(version.out.rfind("surfaces ", 0), 0u) << version.out;
    EXPECT_EQ(std::count(version.out.begin(), version.out.end(), '\n'), 1) << version.out;

    const auto other =
        e2e::runToEnd(e2e::kSurfaces, {"--frob", "x"}, {{"SURFACES_DISPLAY", "none"}}, "|x");
    expectNormalEnd(other);
}

}  // namespace
