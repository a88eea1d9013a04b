// Choosing the display: the setting, the machine, the fall-backs, and the library's own choice.
#include "graphics/display_choice.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fresh_process.h"
#include "graphics/graphics.h"
#include "graphics/show_moments.h"

namespace {

using Kinds = std::vector<DisplayKind>;
// The letters let each expected order below be read as one short row, from the display tried first
// to the last resort.
constexpr DisplayKind W = DisplayKind::window;
constexpr DisplayKind T = DisplayKind::terminal;
constexpr DisplayKind N = DisplayKind::none;

// An empty setting takes the window only with a desktop and the terminal only with terminal
// output. A named display heads the order even when the machine lacks it: "window" without a
// desktop still gives W first, with T after it only if there is terminal output. "terminal" does
// not bring in the window, and N closes each row, so there is a last resort in every case.
TEST(DisplayOrder, FollowsTheSettingAndWhatTheMachineOffers) {
    const struct {
        const char* setting;
        bool desktop;
        bool terminal;
        Kinds order;
    } cases[] = {
        {"", true, true, {W, T, N}},        {"", true, false, {W, N}},
        {"", false, true, {T, N}},          {"", false, false, {N}},
        {"window", false, false, {W, N}},   {"window", false, true, {W, T, N}},
        {"window", true, true, {W, T, N}},  {"terminal", true, true, {T, N}},
        {"terminal", false, false, {T, N}}, {"none", true, true, {N}},
        {"none", false, false, {N}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "'" << c.setting << "' desktop " << c.desktop
                                        << " terminal " << c.terminal);
        std::vector<std::string> notes;
        EXPECT_EQ(displayOrder({c.setting, c.desktop, c.terminal}, notes), c.order);
        EXPECT_TRUE(notes.empty());
    }
}

TEST(DisplayOrder, ChoosesAutomaticallyAfterOneNoteOnAnUnknownSetting) {
    // The setting is shown quoted whenever it holds anything but plain characters, so that a
    // note is always one line that cannot drive the terminal.
    const struct {
        const char* setting;
        const char* shown;
    } cases[] = {{"Window", "Window"},
                 {"x11", "x11"},
                 {"sdl", "sdl"},
                 {" none", "' none'"},
                 {"terminal ", "'terminal '"},
                 {"win\ndow", "'win'$'\\n''dow'"},
                 {"\033]0;owned\007", "''$'\\033'']0;owned'$'\\a'''"}};
    for (const auto& c : cases) {
        std::vector<std::string> notes;
        // With no desktop but a terminal, the automatic order is T, N. If " none" were trimmed it
        // would give N alone, and if "Window" were matched without regard to case it would put W
        // first, so the order shows that neither happens.
        EXPECT_EQ(displayOrder({c.setting, false, true}, notes), (Kinds{T, N}));
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0], std::string("SURFACES_DISPLAY=") + c.shown +
                                ": unknown display (expected window, terminal or none); "
                                "choosing automatically");
    }
}

// Stand-in back ends that count how often they were asked to start.
int windowStarts = 0;
int terminalStarts = 0;

// A display that shows nothing and hands its number back as its event descriptor. Through the
// Display interface a test can thus tell which back end it was given: 101 for the window, 102 for
// the terminal, -1 for off-screen.
class NamedDisplay : public Display {
public:
    explicit NamedDisplay(int name) : name(name) {}
    void show(const Screen&) override {}
    int eventFd() const override { return name; }
    int name;
};

std::unique_ptr<Display> windowStarting(std::string&) {
    ++windowStarts;
    return std::make_unique<NamedDisplay>(101);
}
std::unique_ptr<Display> terminalStarting(std::string&) {
    ++terminalStarts;
    return std::make_unique<NamedDisplay>(102);
}
// A failing back end returns null and puts the cause in reason, which comes out in brackets in the
// note. The count still rises, as the start was tried.
std::unique_ptr<Display> windowFailing(std::string& reason) {
    ++windowStarts;
    reason = "cannot reach the X server";
    return nullptr;
}
std::unique_ptr<Display> terminalFailing(std::string& reason) {
    ++terminalStarts;
    reason = "no terminal size";
    return nullptr;
}
std::unique_ptr<Display> terminalFailingSilently(std::string&) {
    ++terminalStarts;
    return nullptr;
}

// Each back end in the order is asked at most once, and the first that starts ends the search: in
// the first case the terminal count stays 0. Each failure adds one note that names the next
// display in the order, so two failures give two notes.
TEST(OpenChosenDisplay, StartsTheFirstBackEndThatCan) {
    const struct {
        DisplayOpeners openers;
        const char* setting;
        bool desktop, terminal;
        int name;  // eventFd of the display started; -1 for the off-screen one
        std::vector<std::string> notes;
        int windowStarts, terminalStarts;
    } cases[] = {
        {{windowStarting, terminalStarting}, "", true, true, 101, {}, 1, 0},
        {{windowStarting, terminalStarting}, "", false, true, 102, {}, 0, 1},
        {{windowStarting, terminalStarting}, "none", true, true, -1, {}, 0, 0},
        {{windowFailing, terminalStarting},
         "",
         true,
         true,
         102,
         {"the window cannot show the screen (cannot reach the X server); using the terminal "
          "instead"},
         1,
         1},
        {{windowFailing, terminalStarting},
         "window",
         false,
         false,
         -1,
         {"the window cannot show the screen (cannot reach the X server); using off-screen "
          "drawing instead"},
         1,
         0},
        {{windowFailing, terminalFailing},
         "",
         true,
         true,
         -1,
         {"the window cannot show the screen (cannot reach the X server); using the terminal "
          "instead",
          "the terminal cannot show the screen (no terminal size); using off-screen drawing "
          "instead"},
         1,
         1},
        {{windowStarting, terminalFailingSilently},
         "terminal",
         true,
         false,
         -1,
         {"the terminal cannot show the screen (no reason given); using off-screen drawing "
          "instead"},
         0,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        // The counts are globals, so each case has to start them from zero.
        windowStarts = terminalStarts = 0;
        std::vector<std::string> notes;
        const std::unique_ptr<Display> display =
            openChosenDisplay({c.setting, c.desktop, c.terminal}, c.openers, notes);
        ASSERT_NE(display, nullptr);
        EXPECT_EQ(display->eventFd(), c.name);
        EXPECT_EQ(notes, c.notes);
        EXPECT_EQ(windowStarts, c.windowStarts);
        EXPECT_EQ(terminalStarts, c.terminalStarts);
    }
}

TEST(OpenChosenDisplay, OffScreenDisplayHasNoEventsAndNoKeys) {
    std::vector<std::string> notes;
    // The openers can stay empty because "none" goes straight to the off-screen display.
    const std::unique_ptr<Display> display =
        openChosenDisplay({"none", true, true}, DisplayOpeners{}, notes);
    static const Screen screen{};
    display->screenChanged(screen);
    display->show(screen);
    EXPECT_EQ(display->eventFd(), -1);
    unsigned char key = 0;
    EXPECT_FALSE(display->pollEvents(screen, key));
}

// A null opener is passed over like a failed start, with a fixed reason in place of the back end's
// own. Desktop and terminal are both true, so the fall-backs come from the openers alone.
TEST(OpenChosenDisplay, BackEndsLeftOutOfTheProgramFallBackWithAReason) {
    std::vector<std::string> notes;
    const std::unique_ptr<Display> display =
        openChosenDisplay({"window", true, true}, DisplayOpeners{nullptr, nullptr}, notes);
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->eventFd(), -1);
    EXPECT_EQ(notes, (std::vector<std::string>{
                         "the window cannot show the screen (not built into this program); using "
                         "the terminal instead",
                         "the terminal cannot show the screen (not built into this program); "
                         "using off-screen drawing instead"}));
}

// Sets or clears an environment variable for the length of a scope.
class ScopedEnv {
public:
    // A null value clears the variable, which differs from setting it to the empty string; the
    // tests below need both. The old value is copied before the change, because setenv and
    // unsetenv may invalidate the pointer that getenv gave.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        hadValue_ = old != nullptr;
        if (hadValue_) old_ = old;
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    // A variable that was unset before is unset again, not left empty.
    ~ScopedEnv() {
        if (hadValue_) {
            setenv(name_, old_.c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    const char* name_;
    bool hadValue_;
    std::string old_;
};

TEST(CurrentDisplaySituation, ReadsTheSettingTheDesktopAndStandardOutput) {
    {
        ScopedEnv setting("SURFACES_DISPLAY", "terminal");
        ScopedEnv x11("DISPLAY", ":7");
        ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
        const DisplaySituation s = currentDisplaySituation();
        EXPECT_EQ(s.setting, "terminal");
        EXPECT_TRUE(s.desktop);
        // Compared with isatty rather than a fixed value, as the tests may run on a terminal or
        // into a pipe.
        EXPECT_EQ(s.terminalOutput, isatty(STDOUT_FILENO) == 1);
    }
    {
        // An unset setting reads as the empty string. DISPLAY is present but empty here, so
        // WAYLAND_DISPLAY alone accounts for the desktop.
        ScopedEnv setting("SURFACES_DISPLAY", nullptr);
        ScopedEnv x11("DISPLAY", "");
        ScopedEnv wayland("WAYLAND_DISPLAY", "wayland-0");
        const DisplaySituation s = currentDisplaySituation();
        EXPECT_EQ(s.setting, "");
        EXPECT_TRUE(s.desktop);
    }
    {
        ScopedEnv x11("DISPLAY", nullptr);
        ScopedEnv wayland("WAYLAND_DISPLAY", "");
        EXPECT_FALSE(currentDisplaySituation().desktop);
    }
}

// In a fresh process: no desktop, and standard output joins stderr, which the test captures, so
// it is no terminal (as in CI) and what goes wrong still shows.
void detachFromDesktopAndTerminal() {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    // Text still in the stdout buffer has to leave before dup2, or it would end up in the captured
    // stderr and spoil the expected pattern.
    std::fflush(stdout);
    dup2(STDERR_FILENO, STDOUT_FILENO);
}

// Takes the library through mode entry, a drawing and both show moments. The last check holds for
// the tests below because each of them ends up on the off-screen display, whose descriptor is -1.
void drawSomething() {
    int16_t driver = VGA;
    int16_t mode = VGAHI;
    initgraph(&driver, &mode, nullptr);
    EXPECT_EQ(driver, VGA);
    line(0, 0, 639, 479);
    EXPECT_EQ(currentScreen().pixels[0], 15);
    // Index 479 * 640 + 639 = 307199 is the last pixel of the screen: a line includes both its
    // ends.
    EXPECT_EQ(currentScreen().pixels[479 * kScreenWidth + 639], 15);
    screenShowListener().consoleWillWrite();
    screenShowListener().consoleWillWait();
    EXPECT_EQ(screenShowListener().keyEventFd(), -1);
}

// The pattern matches only empty output, and stdout has joined stderr, so a stray byte on either
// fails the test.
TEST(GraphicsDisplay, RunsOffScreenQuietlyWhenToldNone) {
    expectInFreshProcess(
        [] {
            detachFromDesktopAndTerminal();
            setenv("SURFACES_DISPLAY", "none", 1);
            drawSomething();
        },
        "^$");
}

TEST(GraphicsDisplay, RunsOffScreenQuietlyWithNothingToShowOn) {
    expectInFreshProcess(
        [] {
            detachFromDesktopAndTerminal();
            unsetenv("SURFACES_DISPLAY");
            drawSomething();
        },
        "^$");
}

TEST(GraphicsDisplay, SaysOnceThatAnUnknownSettingIsIgnored) {
    expectInFreshProcess(
        [] {
            detachFromDesktopAndTerminal();
            setenv("SURFACES_DISPLAY", "hologram", 1);
            drawSomething();
            // The second round enters the mode again; the pattern is anchored at both ends, so a
            // repeated note would not match.
            drawSomething();
        },
        "^SURFACES_DISPLAY=hologram: unknown display \\(expected window, terminal or none\\); "
        "choosing automatically\n$");
}

// The reason is matched by .+ because it depends on the machine and the build. The pattern allows
// one note only: with "window" forced and no terminal on stdout, the order is W, N, and the
// terminal is not tried.
TEST(GraphicsDisplay, FallsBackOffScreenWhenTheForcedBackEndCannotStart) {
    expectInFreshProcess(
        [] {
            detachFromDesktopAndTerminal();
            setenv("SURFACES_DISPLAY", "terminal", 1);
            drawSomething();
        },
        "^the terminal cannot show the screen \\(.+\\); using off-screen drawing instead\n$");
    expectInFreshProcess(
        [] {
            detachFromDesktopAndTerminal();
            setenv("SURFACES_DISPLAY", "window", 1);
            drawSomething();
        },
        "^the window cannot show the screen \\(.+\\); using off-screen drawing instead\n$");
}

}  // namespace
