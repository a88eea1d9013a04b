// The window back end on an X server of the test's own: what the window shows, read back from
// the server pixel by pixel, and the keys typed into it.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/scene_drivers.h"
#include "console/console.h"
#include "displays/window_display.h"
#include "graphics/display_choice.h"
#include "graphics/graphics.h"
#include "tests/support/on_path.h"
#include "tests/support/pictures.h"
#include "tests/support/rgb_image.h"
#include "tests/support/run_command.h"
#include "tests/support/window_close.h"
#include "tests/support/xvfb_server.h"

namespace {
constexpr auto kPatience = std::chrono::seconds(15);

// Handles the window's events until `done` holds or patience runs out; keys go to `keys`.
bool pumpUntil(Display& display, const Screen& screen, const std::function<bool()>& done,
               std::vector<int>* keys = nullptr) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    for (;;) {
        unsigned char key = 0;
        while (display.pollEvents(screen, key)) {
            if (keys != nullptr) keys->push_back(key);
        }
        if (done()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Runs an X tool; a busy Xvfb now and then drops a connection as it opens, so a failed run is
// tried again (a tool that could not connect has done nothing yet).
std::string tool(const std::vector<std::string>& argv) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        const CommandResult run = runCommand(argv);
        if (run.status == 0) return run.out;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return "";
}

// The window SDL made for this process, found by the process id SDL records on it.
std::string windowId() {
    const std::string out =
        tool({"xdotool", "search", "--sync", "--pid", std::to_string(getpid())});
    return out.substr(0, out.find('\n'));
}

RgbImage capture(const std::string& window) {
    return readPpm(tool({"import", "-window", window, "-depth", "8", "ppm:-"}));
}

class WindowTest : public testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "import"}) {
            ASSERT_TRUE(onPath(tool)) << tool << " is needed for the window tests";
        }
        server_ = std::make_unique<XvfbServer>();
        ASSERT_FALSE(server_->name().empty()) << "Xvfb did not start";
        unsetenv("WAYLAND_DISPLAY");
        std::string reason;
        display_ = openWindowDisplay(reason);
        ASSERT_TRUE(display_) << reason;
        window_ = windowId();
        ASSERT_FALSE(window_.empty()) << "no window on " << server_->name();
    }

    // Shows the screen until a capture of the window equals `expected`; "" or the difference.
    std::string waitForPicture(const Screen& screen, const RgbImage& expected) {
        std::string difference = "no capture";
        pumpUntil(*display_, screen, [&] {
            difference = compareImages(capture(window_), expected);
            return difference.empty();
        });
        return difference;
    }

    // At the top-left corner, so that the whole window lies on the screen a capture reads.
    void resize(int width, int height) {
        tool({"xdotool", "windowmove", "--sync", window_, "0", "0"});
        tool({"xdotool", "windowsize", window_, std::to_string(width), std::to_string(height)});
    }

    std::unique_ptr<XvfbServer> server_;
    std::unique_ptr<Display> display_;
    std::string window_;
};

TEST_F(WindowTest, ShowsTheScreenExactlyAndScalesByWholeSteps) {
    const Screen& screen = sceneAScreen();
    display_->show(screen);
    // Shown at once, with no event handled in between.
    EXPECT_EQ(compareImages(capture(window_), expectedPicture(screen, 1, 640, 480)), "");

    resize(1280, 960);
    EXPECT_EQ(waitForPicture(screen, expectedPicture(screen, 2, 1280, 960)), "") << "at 2x";

    // No whole step of two fits: once, centred, with black around it.
    resize(1000, 600);
    EXPECT_EQ(waitForPicture(screen, expectedPicture(screen, 1, 1000, 600)), "") << "1000x600";
}

TEST_F(WindowTest, FollowsTheScreenWhileItIsDrawnAndRedrawsWhenExposed) {
    const Screen& first = patternScreen();
    const Screen& second = sceneAScreen();
    display_->show(first);
    ASSERT_EQ(compareImages(capture(window_), expectedPicture(first, 1, 640, 480)), "");

    // Drawing reports each change; the window catches up without a show.
    std::string difference;
    pumpUntil(*display_, second, [&] {
        for (int i = 0; i < 5000; ++i) display_->screenChanged(second);
        difference = compareImages(capture(window_), expectedPicture(second, 1, 640, 480));
        return difference.empty();
    });
    EXPECT_EQ(difference, "") << "while drawing";

    // Unmapped and mapped again, the window has lost its contents and must draw them anew.
    tool({"xdotool", "windowunmap", "--sync", window_});
    tool({"xdotool", "windowmap", "--sync", window_});
    EXPECT_EQ(waitForPicture(second, expectedPicture(second, 1, 640, 480)), "") << "exposed";
}

TEST_F(WindowTest, KeysGiveTheCodesOfTheKeyboard) {
    const Screen& screen = patternScreen();
    display_->show(screen);
    tool({"xdotool", "windowfocus", "--sync", window_});
    ASSERT_GE(display_->eventFd(), 0);

    const struct {
        std::string key;
        std::vector<int> codes;
    } keys[] = {
        {"Return", {13}},       {"BackSpace", {8}},        {"Tab", {9}},
        {"Escape", {27}},       {"ctrl+a", {1}},           {"ctrl+c", {3}},
        {"ctrl+z", {26}},       {"Up", {0, 72}},           {"Down", {0, 80}},
        {"Left", {0, 75}},      {"Right", {0, 77}},        {"Home", {0, 71}},
        {"End", {0, 79}},       {"Prior", {0, 73}},        {"Next", {0, 81}},
        {"Insert", {0, 82}},    {"Delete", {0, 83}},       {"F1", {0, 59}},
        {"F10", {0, 68}},       {"F11", {0, 133}},         {"F12", {0, 134}},
        {"KP_Up", {0, 72}},     {"KP_Delete", {0, 83}},    {"KP_Enter", {13}},
        {"a", {'a'}},           {"shift+z", {'Z'}},        {"space", {' '}},
        {"1", {'1'}},           {"asciitilde", {'~'}},     {"shift+Tab", {0, 15}},
        {"ctrl+Up", {0, 141}},  {"alt+Left", {0, 155}},    {"shift+F1", {0, 84}},
        {"ctrl+F12", {0, 138}}, {"ctrl+Delete", {0, 147}},
    };
    std::vector<std::string> command = {"xdotool", "key", "--delay", "20"};
    std::vector<int> expected;
    for (const auto& k : keys) {
        command.push_back(k.key);
        expected.insert(expected.end(), k.codes.begin(), k.codes.end());
    }

    // The connection's descriptor wakes a waiting console when keys come.
    tool({"xdotool", "key", "x"});
    pollfd ready{display_->eventFd(), POLLIN, 0};
    EXPECT_EQ(poll(&ready, 1, 15000), 1) << "the descriptor never became readable";
    std::vector<int> codes;
    ASSERT_TRUE(pumpUntil(
        *display_, screen, [&] { return !codes.empty(); }, &codes));
    EXPECT_EQ(codes, std::vector<int>{'x'});

    codes.clear();
    tool(command);
    pumpUntil(
        *display_, screen, [&] { return codes.size() >= expected.size(); }, &codes);
    EXPECT_EQ(codes, expected);
}

TEST_F(WindowTest, ClosingTheWindowIsAKeyPress) {
    const Screen& screen = patternScreen();
    display_->show(screen);
    ASSERT_EQ(requestWindowClose(server_->name(), window_), "");
    std::vector<int> codes;
    pumpUntil(
        *display_, screen, [&] { return !codes.empty(); }, &codes);
    EXPECT_EQ(codes, std::vector<int>{27});
    // The program goes on to its end; nothing it still asks of the display may fail.
    display_->show(sceneAScreen());
    display_->screenChanged(sceneAScreen());
    unsigned char key = 0;
    EXPECT_FALSE(display_->pollEvents(screen, key));
}

// Losing the server leaves SDL bound to the dead connection for the rest of the process, so
// this runs in a fresh copy of the tests.
TEST(WindowLosingItsServer, EndsTheWaitWithoutCrashingAndOpensNoOtherWindow) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            XvfbServer server;
            unsetenv("WAYLAND_DISPLAY");
            std::string reason;
            std::unique_ptr<Display> display = openWindowDisplay(reason);
            if (!display) {
                std::fprintf(stderr, "no window: %s\n", reason.c_str());
                std::exit(1);
            }
            const Screen& screen = patternScreen();
            display->show(screen);
            server.stop();
            std::vector<int> codes;
            pumpUntil(
                *display, screen, [&] { return !codes.empty(); }, &codes);
            std::fprintf(stderr, "keys");
            for (const int code : codes) std::fprintf(stderr, " %d", code);
            std::fprintf(stderr, ", descriptor %d\n", display->eventFd());
            // The program goes on to its end; nothing it still asks of the display may fail.
            for (int i = 0; i < 1000; ++i) display->screenChanged(sceneAScreen());
            display->show(sceneAScreen());
            unsigned char key = 0;
            std::fprintf(stderr, "more keys: %d\n", display->pollEvents(screen, key) ? 1 : 0);
            display.reset();
            XvfbServer another;
            std::fprintf(stderr, "again: %s\n",
                         openWindowDisplay(reason) ? "opened" : reason.c_str());
            another.stop();  // exit() skips the destructor
            std::exit(0);
        },
        testing::ExitedWithCode(0),
        "^the connection to the X server was lost; the window is gone\n"
        "keys 27, descriptor -1\n"
        "more keys: 0\n"
        "again: the connection to the X server was lost earlier in this run\n$");
}

// The library enters its mode once per process, so this runs in a fresh copy of the tests.
TEST(WindowOfTheLibrary, ShowsSceneAAsDrawnWhenTheProgramWrites) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            XvfbServer server;
            if (server.name().empty()) {
                std::fprintf(stderr, "Xvfb did not start\n");
                std::exit(1);
            }
            unsetenv("WAYLAND_DISPLAY");
            setenv("SURFACES_DISPLAY", "window", 1);
            offerDisplays({openWindowDisplay, nullptr});
            int16_t driver = VGA;
            int16_t mode = VGAHI;
            initgraph(&driver, &mode, nullptr);
            plotSineCosine();
            // Text written to the console brings the picture up to date first.
            console::printf("All done! hit a key\n");
            const std::string window = windowId();
            const std::string difference =
                window.empty()
                    ? "the library opened no window"
                    : compareImages(capture(window), expectedPicture(currentScreen(), 1, 640, 480));
            std::fprintf(stderr, "%s\n", difference.empty() ? "same" : difference.c_str());
            server.stop();  // exit() skips the destructor
            std::exit(0);
        },
        testing::ExitedWithCode(0), "^same\n$");
}

TEST(WindowWithoutDesktop, RefusesInsteadOfDrawingOffScreen) {
    // SDL's off-screen and dummy drivers would "open" a window that nobody sees.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    unsetenv("WAYLAND_DISPLAY");
    std::string reason;

    unsetenv("DISPLAY");
    EXPECT_EQ(openWindowDisplay(reason), nullptr);
    EXPECT_NE(reason.find("DISPLAY"), std::string::npos) << reason;

    // A display number with no server behind it.
    int unused = 1999;
    while (access(("/tmp/.X11-unix/X" + std::to_string(unused)).c_str(), F_OK) == 0) ++unused;
    setenv("DISPLAY", (":" + std::to_string(unused)).c_str(), 1);
    reason.clear();
    EXPECT_EQ(openWindowDisplay(reason), nullptr);
    EXPECT_EQ(reason.rfind("no X server answers at DISPLAY=:" + std::to_string(unused), 0), 0u)
        << reason;
}

}  // namespace
