// The program crashing at a terminal (a fault signal while it waits for the last key): the
// terminal comes back as it was and the exit status names the signal.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "pty_program.h"
#include "run_support.h"

namespace {

using e2e::kClosingOnTerminal;
using e2e::kMenuOnTerminal;

TEST(CrashAtTerminal, FaultSignalsGiveTheTerminalBackAndNameTheSignal) {
    for (const int signal : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) {
        SCOPED_TRACE(testing::Message() << "signal " << signal);
        e2e::PtyProgram program(e2e::Environment{{"SURFACES_DISPLAY", "none"}});
        ASSERT_TRUE(program.waitForOutput(kMenuOnTerminal)) << program.output();
        program.type("a");
        const std::string texts = std::string(kMenuOnTerminal) + kClosingOnTerminal;
        ASSERT_TRUE(program.waitForOutput(texts)) << program.output();
        ASSERT_EQ(program.diesBySignalGivingTheTerminalBack(signal), "");
        EXPECT_TRUE(program.waitForOutput(texts + e2e::kShowCursor)) << program.output();
    }
}

}  // namespace
