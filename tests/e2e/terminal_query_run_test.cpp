// The program asking a terminal what it can show, with the test as the terminal: an answer in
// time chooses the protocol, a late one is not taken for keys, and a key typed around the answer
// is the key the program gets.
#include <gtest/gtest.h>

#include <string>

#include "pty_program.h"
#include "run_support.h"
#include "tests/support/child_exit.h"

namespace {

using e2e::PtyProgram;

const std::string kQuestionsEnd = "\x1b[c";  // the device attributes request ends the questions
const std::string kSixelAnswer = "\x1b[6;20;10t\x1b[?62;4;22c";

void expectNormalEnd(PtyProgram& program) {
    int status = 0;
    ASSERT_TRUE(program.exited(status)) << "still running";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << describeStatus(status);
    EXPECT_TRUE(e2e::sameSettings(program.settings(), program.settingsBefore()));
}

TEST(TerminalQueryRun, AnAnswerInTimeChoosesSixels) {
    // TERM=xterm alone gives symbols; the answer says sixels.
    PtyProgram program(e2e::Environment{{"SURFACES_DISPLAY", "terminal"}});
    ASSERT_TRUE(program.waitForOutput(e2e::kMenuOnTerminal)) << program.output();
    program.resize(80, 30, 800, 600);
    program.type("a");
    ASSERT_TRUE(program.waitForOutput(kQuestionsEnd)) << program.output();
    program.type(kSixelAnswer);
    ASSERT_TRUE(program.waitForOutput(e2e::kClosingOnTerminal)) << "no closing line";
    EXPECT_NE(program.output(50).find("\x1bP0;1;0q\"1;1;640;480"), std::string::npos);
    EXPECT_TRUE(program.stillRunningAfter(300)) << "the answer was taken as a key";
    program.type("q");
    expectNormalEnd(program);
    EXPECT_EQ(program.unreadInput(), "");
}

TEST(TerminalQueryRun, ALateAnswerIsNoKey) {
    PtyProgram program(e2e::Environment{{"SURFACES_DISPLAY", "terminal"}});
    ASSERT_TRUE(program.waitForOutput(e2e::kMenuOnTerminal)) << program.output();
    program.type("a");
    ASSERT_TRUE(program.waitForOutput(kQuestionsEnd)) << program.output();
    ASSERT_TRUE(program.waitForOutput(e2e::kClosingOnTerminal)) << "no closing line";
    // Long after the wait: symbols were drawn, and the answer must not end the program.
    EXPECT_EQ(program.output().find("\x1bP"), std::string::npos) << "sixels without an answer";
    program.type(kSixelAnswer);
    EXPECT_TRUE(program.stillRunningAfter(400)) << "the late answer was taken as a key";
    program.type("q");
    expectNormalEnd(program);
    EXPECT_EQ(program.unreadInput(), "");
}

TEST(TerminalQueryRun, AKeyTypedAroundTheAnswerIsTheNextKey) {
    for (const bool before : {true, false}) {
        SCOPED_TRACE(before ? "typed before the answer" : "typed after the answer");
        PtyProgram program(e2e::Environment{{"SURFACES_DISPLAY", "terminal"}});
        ASSERT_TRUE(program.waitForOutput(e2e::kMenuOnTerminal)) << program.output();
        program.type("a");
        ASSERT_TRUE(program.waitForOutput(kQuestionsEnd)) << program.output();
        program.type(before ? "x" + kSixelAnswer : kSixelAnswer + "x");
        // The x answers the closing line's wait: the program ends with nothing left unread.
        expectNormalEnd(program);
        EXPECT_NE(program.output().find(e2e::kClosingOnTerminal), std::string::npos);
        EXPECT_EQ(program.unreadInput(), "");
    }
}

}  // namespace
