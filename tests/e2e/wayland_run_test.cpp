// The program with its window on a Wayland compositor of the test's own (weston): on one that
// draws into an Xvfb window, the picture shows exactly and a key typed there ends the program; on
// a headless one, which has no seat for keys, the program draws off screen and ends normally.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "pty_program.h"
#include "run_support.h"
#include "tests/support/child_exit.h"
#include "tests/support/on_path.h"
#include "tests/support/png_reader.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/weston_server.h"
#include "tests/support/xvfb_server.h"

namespace {

using e2e::kClosingOnTerminal;
using e2e::kMenuOnTerminal;

constexpr const char* kFallbackNote = "cannot show the screen";

// Runs an X tool against `display`; "" or what went wrong, with its output in `out`.
std::string xTool(const XvfbServer& display, std::vector<std::string> argv,
                  std::string* out = nullptr) {
    argv.insert(argv.begin(), {"timeout", "30"});
    const auto run =
        e2e::runToEnd("/usr/bin/env", argv, {{"DISPLAY", display.name()}}, "/dev/null");
    if (out != nullptr) *out = run.out;
    if (run.timedOut || !WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0) {
        return argv[2] + " failed: " + describeStatus(run.status) + " " + run.err;
    }
    return "";
}

struct Corner {
    int left = -1;
    int top = -1;
};

// Where `part` appears in `whole`, pixel for pixel; left and top -1 when nowhere.
Corner findPicture(const RgbPng& whole, const RgbPng& part) {
    if (part.width > whole.width || part.height > whole.height) return {};
    const auto at = [](const RgbPng& image, uint32_t x, uint32_t y) {
        return &image.pixels[(static_cast<size_t>(y) * image.width + x) * 3];
    };
    for (uint32_t top = 0; top + part.height <= whole.height; ++top) {
        for (uint32_t left = 0; left + part.width <= whole.width; ++left) {
            bool same = true;
            for (uint32_t y = 0; same && y < part.height; ++y) {
                same = std::equal(at(part, 0, y), at(part, 0, y) + part.width * 3,
                                  at(whole, left, top + y));
            }
            if (same) return {static_cast<int>(left), static_cast<int>(top)};
        }
    }
    return {};
}

class OnWayland : public testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "weston", "xdotool", "import"}) {
            if (!onPath(tool)) GTEST_SKIP() << "needs " << tool;
        }
    }

    // Starts weston in a window on a private Xvfb and the program in a window on weston, draws
    // scene a and waits for the last key; `corner` is where the picture is on weston's output
    // (which is at the top left of the X screen). Skips the test where weston cannot start.
    void startAtLastWait(Corner& corner) {
        x_ = std::make_unique<XvfbServer>("1280x1024x24");
        ASSERT_FALSE(x_->name().empty()) << "Xvfb did not start";
        weston_ = std::make_unique<WestonServer>("x11", 1024, 768);
        if (weston_->socket().empty())
            GTEST_SKIP() << "weston did not start here:\n" << weston_->log();
        program_ = std::make_unique<e2e::PtyProgram>(e2e::Environment{
            {"SURFACES_DISPLAY", "window"}, {"WAYLAND_DISPLAY", weston_->socket()}});
        EXPECT_TRUE(program_->waitForOutput(kMenuOnTerminal)) << program_->output();
        program_->type("a");
        EXPECT_TRUE(program_->waitForOutput(kClosingOnTerminal)) << program_->output();
        EXPECT_EQ(program_->output(200).find(kFallbackNote), std::string::npos)
            << program_->output();

        // Weston draws its desktop into its X window; the scene must be in there, exactly.
        ScratchFolder dir;
        EXPECT_EQ(e2e::renderPng('a', dir.file("expected.png")), "");
        const RgbPng expected = readPngRgb(dir.file("expected.png"));
        EXPECT_TRUE(expected.ok) << expected.error;
        // Weston draws the pointer where it last saw it in its window, at first where Xvfb has
        // it: in the middle, over the picture. Its panel at the top is never covered by a window.
        EXPECT_EQ(xTool(*x_, {"xdotool", "mousemove", "2", "2"}), "");
        for (int attempt = 0; attempt < 50 && corner.left < 0 && expected.ok; ++attempt) {
            EXPECT_EQ(
                xTool(*x_, {"import", "-window", "root", "-depth", "8", dir.file("desk.png")}), "");
            const RgbPng desk = readPngRgb(dir.file("desk.png"));
            if (desk.ok) corner = findPicture(desk, expected);
        }
        EXPECT_GE(corner.left, 0) << "the scene is not on the compositor's output";
        EXPECT_TRUE(program_->stillRunningAfter(200)) << "ended without the last key";
    }

    void expectNormalEnd() {
        int status = 0;
        ASSERT_TRUE(program_->exited(status)) << "still running; output: " << program_->output();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << describeStatus(status) << "; output: " << program_->output();
        EXPECT_TRUE(e2e::sameSettings(program_->settings(), program_->settingsBefore()));
    }

    std::unique_ptr<XvfbServer> x_;
    std::unique_ptr<WestonServer> weston_;
    std::unique_ptr<e2e::PtyProgram> program_;
};

TEST_F(OnWayland, WindowShowsTheSceneExactlyAndTakesAKey) {
    Corner picture;
    startAtLastWait(picture);
    if (IsSkipped() || HasFailure()) return;
    // The key goes to weston's X window, from its seat to the focused Wayland window.
    std::string windows;
    ASSERT_EQ(xTool(*x_, {"xdotool", "search", "--class", "Weston Compositor"}, &windows), "");
    const std::string westonWindow = windows.substr(0, windows.find('\n'));
    // A busy machine may let weston give the keyboard to the window only a moment later, and a
    // key typed before then goes nowhere: it is typed again until the program takes one.
    int status = 0;
    bool ended = false;
    // A click on the picture activates the window in weston's shell, which then gives it the
    // keyboard; a click is no key, so the program goes on waiting until the key comes.
    const std::string x = std::to_string(picture.left + 320);
    const std::string y = std::to_string(picture.top + 240);
    for (int attempt = 0; attempt < 10 && !ended; ++attempt) {
        EXPECT_EQ(xTool(*x_, {"xdotool", "windowfocus", "--sync", westonWindow}), "");
        EXPECT_EQ(xTool(*x_, {"xdotool", "mousemove", x, y, "click", "1", "sleep", "0.2"}), "");
        EXPECT_EQ(xTool(*x_, {"xdotool", "key", "q"}), "");
        ended = program_->exited(status, 2000);
    }
    ASSERT_TRUE(ended) << "still running; output: " << program_->output();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << describeStatus(status) << "; output: " << program_->output();
    EXPECT_TRUE(e2e::sameSettings(program_->settings(), program_->settingsBefore()));
}

TEST_F(OnWayland, ClosingTheWindowEndsTheProgram) {
    Corner picture;
    startAtLastWait(picture);
    if (IsSkipped() || HasFailure()) return;
    // The close button of the decorations sits at the right end of the title bar, just above
    // the picture's top right corner.
    const int x = picture.left + 640 - 18;
    const int y = picture.top - 14;
    EXPECT_EQ(xTool(*x_, {"xdotool", "mousemove", std::to_string(x), std::to_string(y), "sleep",
                          "0.2", "click", "1"}),
              "");
    expectNormalEnd();
}

TEST_F(OnWayland, CompositorWithoutSeatFallsBackAndEndsNormally) {
    WestonServer weston("headless", 1024, 768);
    if (weston.socket().empty()) GTEST_SKIP() << "weston did not start here:\n" << weston.log();
    e2e::PtyProgram program(
        e2e::Environment{{"SURFACES_DISPLAY", "window"}, {"WAYLAND_DISPLAY", weston.socket()}});
    ASSERT_TRUE(program.waitForOutput(kMenuOnTerminal)) << program.output();
    program.type("a");
    ASSERT_TRUE(program.waitForOutput(kClosingOnTerminal)) << program.output();
    EXPECT_NE(program.output(100).find("has no input seat"), std::string::npos) << program.output();
    program.type("q");
    int status = 0;
    ASSERT_TRUE(program.exited(status)) << "still running; output: " << program.output();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << describeStatus(status) << "; output: " << program.output();
    EXPECT_TRUE(e2e::sameSettings(program.settings(), program.settingsBefore()));
}

}  // namespace
