// The menu program at a real pseudo-terminal with SURFACES_SNAPSHOT: once a snapshot has been
// written, the output cleanup handlers sit in front of the terminal's, and a signal must still
// give the terminal back, end the program by that signal and leave no temporary file.
#include <signal.h>

#include <gtest/gtest.h>

#include "pty_program.h"
#include "run_support.h"
#include "tests/support/scratch_folder.h"

namespace {

TEST(SnapshotAtTerminal, SignalsAfterASnapshotStillGiveTheTerminalBack) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        ScratchFolder dir;
        e2e::PtyProgram program(e2e::Environment{{"SURFACES_DISPLAY", "none"},
                                                 {"SURFACES_SNAPSHOT", dir.file("shot.png")}});
        ASSERT_TRUE(program.waitForOutput(e2e::kMenuOnTerminal)) << program.output();
        program.type("a");
        ASSERT_TRUE(
            program.waitForOutput(std::string(e2e::kMenuOnTerminal) + e2e::kClosingOnTerminal))
            << program.output();
        ASSERT_TRUE(e2e::fileExists(dir.file("shot.png")));
        ASSERT_EQ(program.diesBySignalGivingTheTerminalBack(signal), "");
        EXPECT_NE(program.output().find(e2e::kShowCursor), std::string::npos);
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"shot.png"});
    }
}

}  // namespace
