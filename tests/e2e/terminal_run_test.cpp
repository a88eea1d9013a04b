// The program at a terminal: the menu's bytes, every kind of key, signals, hang-up, and the
// terminal given back as it was.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "pty_program.h"
#include "run_support.h"
#include "tests/support/child_exit.h"
#include "tests/support/scratch_folder.h"

namespace {

using e2e::kClosingOnTerminal;
using e2e::kMenuOnTerminal;
using e2e::kShowCursor;
using e2e::PtyProgram;

const std::string kMenuThenClosing = std::string(kMenuOnTerminal) + kClosingOnTerminal;

// Waits for the end and expects exit status 0 and the terminal as it was.
void expectNormalEnd(PtyProgram& program) {
    int status = 0;
    ASSERT_TRUE(program.exited(status)) << "still running; output: " << program.output();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << describeStatus(status);
    EXPECT_TRUE(e2e::sameSettings(program.settings(), program.settingsBefore()))
        << "after:  " << e2e::describeSettings(program.settings())
        << "\nbefore: " << e2e::describeSettings(program.settingsBefore());
}

// The output of a whole run: the texts, then the cursor shown on the way out.
void expectOutput(PtyProgram& program, const std::string& texts) {
    ASSERT_TRUE(program.waitForOutput(texts + kShowCursor)) << program.output();
    EXPECT_EQ(program.output(50), texts + kShowCursor);
}

TEST(AtTerminal, MenuThenKeyAtATimeModeUntilTheEnd) {
    PtyProgram program(e2e::Environment{{"SURFACES_DISPLAY", "none"}});
    ASSERT_TRUE(program.waitForOutput(kMenuOnTerminal)) << program.output();
    EXPECT_EQ(program.output(50), kMenuOnTerminal);

    const termios before = program.settingsBefore();
    const termios during = program.settings();
    termios expected = before;
    expected.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    expected.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | ISTRIP);
    expected.c_cc[VMIN] = 1;
    expected.c_cc[VTIME] = 0;
    EXPECT_TRUE(e2e::sameSettings(during, expected))
        << "during:   " << e2e::describeSettings(during)
        << "\nexpected: " << e2e::describeSettings(expected);
    EXPECT_NE(during.c_oflag & OPOST, 0u);

    program.type("x");
    ASSERT_TRUE(program.waitForOutput(kMenuThenClosing)) << program.output();
    EXPECT_TRUE(program.stillRunningAfter(200)) << "ended before the last key";
    EXPECT_TRUE(e2e::sameSettings(program.settings(), during)) << "mode left before the end";
    program.type("q");
    expectNormalEnd(program);
    expectOutput(program, kMenuThenClosing);
    EXPECT_EQ(program.unreadInput(), "");
}

// Scene keys: the scene drawn (the snapshot is the render tool's picture of it), the closing
// line, then the program waits for one more key.
TEST(AtTerminal, SceneKeysDrawTheirSceneAndWaitForOneMoreKey) {
    for (const char key : {'a', 'A', 'b', 'c', 'C'}) {
        SCOPED_TRACE(std::string("key ") + key);
        ScratchFolder dir;
        PtyProgram program(e2e::Environment{{"SURFACES_DISPLAY", "none"},
                                            {"SURFACES_SNAPSHOT", dir.file("snapshot.png")}});
        ASSERT_TRUE(program.waitForOutput(kMenuOnTerminal)) << program.output();
        program.type(std::string(1, key));
        ASSERT_TRUE(program.waitForOutput(kMenuThenClosing)) << program.output();
        EXPECT_TRUE(program.stillRunningAfter(200)) << "ended without the last key";
        program.type(" ");
        expectNormalEnd(program);
        expectOutput(program, kMenuThenClosing);

        const std::string expected = dir.file("expected.png");
        ASSERT_EQ(e2e::renderPng(static_cast<char>(key | 0x20), expected), "");
        EXPECT_EQ(e2e::comparePngs(dir.file("snapshot.png"), expected), "");
    }
}

// Keys that are no menu letter, control keys included: nothing is drawn, the closing line comes
// right after the prompt's final blank, and the program waits for one more key.
TEST(AtTerminal, OtherKeysDrawNothing) {
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"digit", "7"},     {"other letter", "x"},   {"other capital", "Z"}, {"Enter", "\r"},
        {"Esc", "\x1b"},    {"space", " "},          {"Backspace", "\x7f"},  {"Tab", "\t"},
        {"Ctrl+C", "\x03"}, {"Ctrl+Z", "\x1a"},      {"Ctrl+\\", "\x1c"},    {"Ctrl+S", "\x13"},
        {"Ctrl+D", "\x04"}, {"e acute", "\xc3\xa9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder dir;
        PtyProgram program(e2e::Environment{{"SURFACES_DISPLAY", "none"},
                                            {"SURFACES_SNAPSHOT", dir.file("snapshot.png")}});
        ASSERT_TRUE(program.waitForOutput(kMenuOnTerminal)) << program.output();
        program.type(c.bytes);
        ASSERT_TRUE(program.waitForOutput(kMenuThenClosing)) << program.output();
        EXPECT_TRUE(program.stillRunningAfter(200)) << "ended without the last key";
        program.type("q");
        expectNormalEnd(program);
        expectOutput(program, kMenuThenClosing);
        EXPECT_FALSE(e2e::fileExists(dir.file("snapshot.png"))) << "graphics mode was entered";
        EXPECT_EQ(program.unreadInput(), "");
    }
}

// Keys that give two codes: the first (0) chooses nothing, the second takes the last wait, and
// nothing is left over for the shell. Esc with a letter behind it gives 27, then the letter.
TEST(AtTerminal, TwoCodeKeysEndWithoutAnotherKey) {
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"Up", "\x1b[A"},
        {"Left, application mode", "\x1bOD"},
        {"PgDn", "\x1b[6~"},
        {"F1", "\x1bOP"},
        {"F5", "\x1b[15~"},
        {"F12", "\x1b[24~"},
        {"F1, Linux console", "\x1b[[A"},
        {"Ctrl+Up", "\x1b[1;5A"},
        {"unknown sequence", "\x1b[99;7~"},
        {"Alt+x", "\x1bx"},
        {"Ctrl+Space", std::string(1, '\0')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PtyProgram program(e2e::Environment{{"SURFACES_DISPLAY", "none"}});
        ASSERT_TRUE(program.waitForOutput(kMenuOnTerminal)) << program.output();
        program.type(c.bytes);
        expectNormalEnd(program);
        expectOutput(program, kMenuThenClosing);
        EXPECT_EQ(program.unreadInput(), "");
    }
}

TEST(AtTerminal, UnreadInputIsSeen) {
    // The check above could not fail if unreadInput saw nothing: show that it sees a partial line.
    PtyProgram program(e2e::Environment{{"SURFACES_DISPLAY", "none"}});
    ASSERT_TRUE(program.waitForOutput(kMenuOnTerminal)) << program.output();
    program.type("xy[A");
    expectNormalEnd(program);
    EXPECT_EQ(program.unreadInput(), "[A");
}

// A key pressed while the scene draws waits for the last getch, which takes it at once; the
// scene still runs to its end.
TEST(AtTerminal, KeyTypedDuringDrawingEndsAtOnce) {
    for (const bool oneWrite : {true, false}) {
        SCOPED_TRACE(oneWrite ? "typed together" : "typed right after");
        ScratchFolder dir;
        PtyProgram program(e2e::Environment{{"SURFACES_DISPLAY", "none"},
                                            {"SURFACES_SNAPSHOT", dir.file("snapshot.png")}});
        ASSERT_TRUE(program.waitForOutput(kMenuOnTerminal)) << program.output();
        if (oneWrite) {
            program.type("cq");
        } else {
            program.type("c");
            program.type("q");
        }
        expectNormalEnd(program);
        expectOutput(program, kMenuThenClosing);
        const std::string expected = dir.file("expected.png");
        ASSERT_EQ(e2e::renderPng('c', expected), "");
        EXPECT_EQ(e2e::comparePngs(dir.file("snapshot.png"), expected), "");
    }
}

// Typed before the program has set its mode: kept, not thrown away (the echo of it may show).
TEST(AtTerminal, KeysTypedAheadOfTheMenuAreKept) {
    ScratchFolder dir;
    PtyProgram program(e2e::Environment{{"SURFACES_DISPLAY", "none"},
                                        {"SURFACES_SNAPSHOT", dir.file("snapshot.png")}});
    program.type("b");
    ASSERT_TRUE(program.waitForOutput(kClosingOnTerminal)) << program.output();
    program.type("q");
    expectNormalEnd(program);
    EXPECT_TRUE(e2e::fileExists(dir.file("snapshot.png")));
}

// Signals from outside while a key is awaited: the terminal is given back, the cursor shown, and
// the program dies by that very signal.
TEST(AtTerminal, SignalsGiveTheTerminalBackAndEndTheProgram) {
    const struct {
        int signal;
        char key;  // 0: at the menu; else the last wait after this key
    } cases[] = {
        {SIGTERM, 0}, {SIGHUP, 0},    {SIGINT, 0},   {SIGQUIT, 0},
        {SIGPIPE, 0}, {SIGTERM, 'a'}, {SIGINT, 'x'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "signal " << c.signal << " key " << c.key);
        PtyProgram program(e2e::Environment{{"SURFACES_DISPLAY", "none"}});
        ASSERT_TRUE(program.waitForOutput(kMenuOnTerminal)) << program.output();
        std::string texts = kMenuOnTerminal;
        if (c.key != 0) {
            program.type(std::string(1, c.key));
            texts += kClosingOnTerminal;
            ASSERT_TRUE(program.waitForOutput(texts)) << program.output();
        }
        ASSERT_EQ(program.diesBySignalGivingTheTerminalBack(c.signal), "");
        expectOutput(program, texts);
    }
}

// Waits until the terminal is in `mode` again (the program's handler runs on its own time).
bool settingsBecome(const PtyProgram& program, const termios& mode) {
    for (int i = 0; i < 3000; ++i) {
        if (e2e::sameSettings(program.settings(), mode)) return true;
        usleep(10 * 1000);
    }
    return false;
}

// Stopped from outside, the program gives the terminal back; continued, it takes its mode again
// and goes on where it was. After a stop it cannot catch (SIGSTOP) a shell resets the terminal;
// the program takes its mode again all the same.
TEST(AtTerminal, StopAndContinue) {
    PtyProgram program(e2e::Environment{{"SURFACES_DISPLAY", "none"}}, {}, true);
    ASSERT_TRUE(program.waitForOutput(kMenuOnTerminal)) << program.output();
    const termios mode = program.settings();

    program.signal(SIGTSTP);
    ASSERT_TRUE(program.stopped());
    EXPECT_TRUE(e2e::sameSettings(program.settings(), program.settingsBefore()))
        << "while stopped: " << e2e::describeSettings(program.settings());
    program.signal(SIGCONT);
    EXPECT_TRUE(settingsBecome(program, mode))
        << "after SIGTSTP, SIGCONT: " << e2e::describeSettings(program.settings());

    program.signal(SIGSTOP);
    ASSERT_TRUE(program.stopped());
    program.setSettings(program.settingsBefore());
    program.signal(SIGCONT);
    EXPECT_TRUE(settingsBecome(program, mode))
        << "after SIGSTOP, SIGCONT: " << e2e::describeSettings(program.settings());

    program.type("x");
    ASSERT_TRUE(program.waitForOutput(kClosingOnTerminal)) << program.output();
    program.type("q");
    expectNormalEnd(program);
}

// The terminal goes away while a key is awaited: the program dies by SIGHUP, or, when it ignores
// SIGHUP, the wait ends as at the end of any input and the program ends normally.
TEST(AtTerminal, HangUpEndsTheWait) {
    for (const bool ignoreHangUp : {false, true}) {
        SCOPED_TRACE(ignoreHangUp ? "SIGHUP ignored" : "SIGHUP default");
        PtyProgram program(e2e::Environment{{"SURFACES_DISPLAY", "none"}},
                           ignoreHangUp ? std::vector<int>{SIGHUP} : std::vector<int>{});
        ASSERT_TRUE(program.waitForOutput(kMenuOnTerminal)) << program.output();
        program.hangUp();
        int status = 0;
        ASSERT_TRUE(program.exited(status)) << "the wait outlived the terminal";
        if (ignoreHangUp) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << describeStatus(status);
        } else {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP)
                << describeStatus(status);
        }
    }
}

}  // namespace
