// surfaces-view in a window on a private Xvfb, driven by xdotool as a user at the desktop: keys,
// dragging, the wheel, resizing and closing; the window's content taken with ImageMagick's
// import and compared with the render tool's picture of the view in the title.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/child_exit.h"
#include "tests/support/monotonic_ms.h"
#include "tests/support/on_path.h"
#include "tests/support/png_reader.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/window_close.h"
#include "tests/support/xvfb_server.h"
#include "tests/viewer/view_run_support.h"

namespace {
using namespace viewer_runs;

class ViewerInWindow : public testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "import"}) {
            if (!onPath(tool)) GTEST_SKIP() << "needs " << tool << " (Xvfb, xdotool, ImageMagick)";
        }
        ASSERT_FALSE(display_.name().empty()) << "Xvfb did not start";
    }

    void TearDown() override {
        if (pid_ > 0) killAndReap(pid_);
    }

    // Starts the viewer with `args` and waits for its window.
    void start(const std::vector<std::string>& args) {
        const std::vector<std::string> env =
            environmentWith({"SURFACES_DISPLAY=window", "DISPLAY=" + display_.name()});
        const std::string out = folder_.file("out.txt");
        pid_ = fork();
        if (pid_ == 0) {
            const int input = open("/dev/null", O_RDONLY);
            const int output = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(input, STDIN_FILENO);
            dup2(output, STDOUT_FILENO);
            if (chdir(folder_.path().c_str()) != 0) _exit(126);
            execChild(kView, args, env, {});
        }
        ASSERT_GT(pid_, 0);
        const auto found =
            tool({"xdotool", "search", "--sync", "--onlyvisible", "--pid", std::to_string(pid_)});
        window_ = found.substr(0, found.find('\n'));
        ASSERT_FALSE(window_.empty()) << "no window showed";
        ASSERT_EQ(xdotool({"windowfocus", "--sync", window_}), "");
    }

    // A tool's standard output, run on the test's display; "" when it failed.
    std::string tool(const std::vector<std::string>& args) {
        ChildRequest request;
        request.program = "/usr/bin/env";
        request.args = {"DISPLAY=" + display_.name(), "timeout", "30"};
        request.args.insert(request.args.end(), args.begin(), args.end());
        const ChildResult result = runChild(request);
        return result.exitStatus() == 0 ? result.out : "";
    }

    std::string xdotool(const std::vector<std::string>& args) {
        ChildRequest request;
        request.program = "/usr/bin/env";
        request.args = {"DISPLAY=" + display_.name(), "xdotool"};
        request.args.insert(request.args.end(), args.begin(), args.end());
        const ChildResult result = runChild(request);
        return result.exitStatus() == 0 ? "" : "xdotool failed: " + result.err;
    }

    std::string title() {
        const std::string name = tool({"xdotool", "getwindowname", window_});
        return name.substr(0, name.find('\n'));
    }

    // Waits for the title to become `expected`; the title changes once the frame is shown.
    bool titleBecomes(const std::string& expected) {
        const long long deadline = nowMs() + kTimeoutMs;
        while (title() != expected) {
            if (nowMs() > deadline) return false;
            usleep(20000);
        }
        return true;
    }

    // The window's content as a PNG file.
    std::string screenshot(const std::string& name) {
        const std::string path = folder_.file(name);
        tool({"import", "-window", window_, "png:" + path});
        return path;
    }

    // The window's picture is the render tool's for `view` (and a zoom), at 640 x 480.
    void expectPictureOf(const std::string& view, const std::string& zoom = "") {
        const std::string expected = folder_.file("expected.png");
        std::vector<std::string> args{"a", view};
        if (!zoom.empty()) args.push_back(zoom);
        ASSERT_EQ(render(args, expected), "");
        EXPECT_EQ(samePictures(screenshot("window.png"), expected), "") << view << " " << zoom;
    }

    void expectEnd(int expectedStatus = 0) {
        int status = 0;
        ASSERT_TRUE(waitForExit(pid_, kTimeoutMs, status)) << "still running";
        pid_ = -1;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == expectedStatus)
            << describeStatus(status);
    }

    std::string output() { return readFileText(folder_.file("out.txt")); }
    static std::string readFileText(const std::string& path);

    XvfbServer display_{"1280x1024x24"};
    ScratchFolder folder_;
    pid_t pid_ = -1;
    std::string window_;
};

std::string ViewerInWindow::readFileText(const std::string& path) {
    std::string text;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}

TEST_F(ViewerInWindow, KeysTurnTheViewAndTheWindowShowsTheRenderToolsPicture) {
    start({"a"});
    ASSERT_TRUE(titleBecomes("surfaces-view --view=45,210,15,100 640x480")) << title();
    expectPictureOf("--view=45,210,15,100");

    ASSERT_EQ(xdotool({"key", "Right"}), "");
    ASSERT_TRUE(titleBecomes("surfaces-view --view=45,210,20,100 640x480")) << title();
    expectPictureOf("--view=45,210,20,100");

    ASSERT_EQ(xdotool({"key", "shift+Up", "bracketright", "greater"}), "");
    const std::string turned = "--view=46,215,20,110";
    ASSERT_TRUE(titleBecomes("surfaces-view " + turned + " 640x480")) << title();
    expectPictureOf(turned);

    // + zooms the fitted picture: each press shows more of it, as the render tool's --zoom.
    ASSERT_EQ(xdotool({"key", "plus"}), "");
    ASSERT_TRUE(titleBecomes("surfaces-view " + turned + " --zoom=1.25 640x480")) << title();
    expectPictureOf(turned, "--zoom=1.25");
    ASSERT_EQ(xdotool({"key", "minus"}), "");
    ASSERT_TRUE(titleBecomes("surfaces-view " + turned + " 640x480")) << title();

    // The saved picture is the one on show.
    ASSERT_EQ(xdotool({"key", "s"}), "");
    const long long deadline = nowMs() + kTimeoutMs;
    while (output().find("saved surfaces-view-1.png\n") == std::string::npos &&
           nowMs() < deadline) {
        usleep(20000);
    }
    const std::string expected = folder_.file("expected.png");
    ASSERT_EQ(render({"a", turned}, expected), "");
    EXPECT_EQ(samePictures(folder_.file("surfaces-view-1.png"), expected), "");

    ASSERT_EQ(xdotool({"key", "r"}), "");
    ASSERT_TRUE(titleBecomes("surfaces-view --view=45,210,15,100 640x480")) << title();
    ASSERT_EQ(xdotool({"key", "q"}), "");
    expectEnd();
    EXPECT_NE(output().find("surfaces-render a --view=45,210,15,100 --png"), std::string::npos)
        << output();
}

// The window's colour table is the palette it is given: with 256 colours it shows the render
// tool's inferno picture exactly, on a 24-bit display.
TEST_F(ViewerInWindow, TwoHundredFiftySixColoursShowTheRenderToolsPicture) {
    start({"c", "--colors", "256"});
    ASSERT_TRUE(titleBecomes("surfaces-view --view=80,190,230,1314.15 640x480")) << title();
    const std::string expected = folder_.file("expected.png");
    ASSERT_EQ(render({"c", "--colors", "256", "--view=80,190,230,1314.15"}, expected), "");
    EXPECT_EQ(samePictures(screenshot("window.png"), expected), "");
    ASSERT_EQ(xdotool({"key", "q"}), "");
    expectEnd();
    EXPECT_NE(output().find("surfaces-render c --colors 256 --view=80,190,230,1314.15 --png"),
              std::string::npos)
        << output();
}

TEST_F(ViewerInWindow, DraggingAndTheWheelTurnAndMoveTheView) {
    start({"a"});
    ASSERT_TRUE(titleBecomes("surfaces-view --view=45,210,15,100 640x480")) << title();
    ASSERT_EQ(xdotool({"mousemove", "--window", window_, "100", "100"}), "");
    ASSERT_EQ(xdotool({"mousedown", "1"}), "");
    ASSERT_EQ(xdotool({"mousemove", "--window", window_, "120", "90"}), "");
    ASSERT_EQ(xdotool({"mouseup", "1"}), "");
    // 20 pixels right and 10 up: 10 degrees of azimuth, 5 of elevation down.
    ASSERT_TRUE(titleBecomes("surfaces-view --view=40,210,25,100 640x480")) << title();
    ASSERT_EQ(xdotool({"click", "5"}), "");  // the wheel towards the user zooms out
    ASSERT_TRUE(titleBecomes("surfaces-view --view=40,210,25,100 --zoom=0.8 640x480")) << title();
    expectPictureOf("--view=40,210,25,100", "--zoom=0.8");
    ASSERT_EQ(xdotool({"click", "4"}), "");
    ASSERT_TRUE(titleBecomes("surfaces-view --view=40,210,25,100 640x480")) << title();
    expectPictureOf("--view=40,210,25,100");
    ASSERT_EQ(xdotool({"key", "Escape"}), "");
    expectEnd();
}

TEST_F(ViewerInWindow, ResizingPlotsAtTheNewSize) {
    start({"a"});
    ASSERT_TRUE(titleBecomes("surfaces-view --view=45,210,15,100 640x480")) << title();
    ASSERT_EQ(xdotool({"windowsize", "--sync", window_, "900", "300"}), "");
    ASSERT_TRUE(titleBecomes("surfaces-view --view=45,210,15,100 900x300")) << title();
    const RgbPng shot = readPngRgb(screenshot("wide.png"));
    ASSERT_TRUE(shot.ok) << shot.error;
    EXPECT_EQ(shot.width, 900u);
    EXPECT_EQ(shot.height, 300u);
    ASSERT_EQ(xdotool({"key", "s"}), "");
    const long long deadline = nowMs() + kTimeoutMs;
    while (output().find("saved surfaces-view-1.png\n") == std::string::npos &&
           nowMs() < deadline) {
        usleep(20000);
    }
    // The saved picture is the window's, pixel for pixel, and lines are one pixel wide there.
    EXPECT_EQ(samePictures(folder_.file("surfaces-view-1.png"), folder_.file("wide.png")), "");
    const DecodedPng saved = decodePng(readFileText(folder_.file("surfaces-view-1.png")));
    ASSERT_TRUE(saved.ok) << saved.error;
    EXPECT_EQ(saved.width, 900u);
    EXPECT_EQ(saved.height, 300u);
    ASSERT_EQ(xdotool({"key", "q"}), "");
    expectEnd();
    EXPECT_NE(output().find("--view=45,210,15,100 --size 900x300 --png"), std::string::npos)
        << output();
}

// The pixels where two pictures of one size differ, as x, y pairs; empty when they are equal or
// either cannot be read.
std::vector<std::pair<int, int>> differences(const RgbPng& a, const RgbPng& b) {
    std::vector<std::pair<int, int>> at;
    if (!a.ok || !b.ok || a.width != b.width || a.height != b.height) return at;
    for (uint32_t y = 0; y < a.height; ++y) {
        for (uint32_t x = 0; x < a.width; ++x) {
            const size_t i = (static_cast<size_t>(y) * a.width + x) * 3;
            if (a.pixels[i] != b.pixels[i] || a.pixels[i + 1] != b.pixels[i + 1] ||
                a.pixels[i + 2] != b.pixels[i + 2]) {
                at.emplace_back(static_cast<int>(x), static_cast<int>(y));
            }
        }
    }
    return at;
}

// ? shows the list of keys over the window's picture, in its top-left corner only; F1 takes it
// away and brings it back; a key while it is up takes it away and does what it does. The picture
// saved with the list up is the plot's.
TEST_F(ViewerInWindow, QuestionMarkAndF1ShowTheKeysUntilTheNextKey) {
    start({"a"});
    ASSERT_TRUE(titleBecomes("surfaces-view --view=45,210,15,100 640x480")) << title();
    const std::string expected = folder_.file("expected.png");
    ASSERT_EQ(render({"a", "--view=45,210,15,100"}, expected), "");
    const RgbPng plot = readPngRgb(expected);
    ASSERT_TRUE(plot.ok) << plot.error;
    // The window's picture once it is (or is not) the plot alone.
    auto waitForShot = [&](bool plain) {
        const long long deadline = nowMs() + kTimeoutMs;
        for (;;) {
            const RgbPng shot = readPngRgb(screenshot("window.png"));
            if (shot.ok && differences(shot, plot).empty() == plain) return shot;
            if (nowMs() > deadline) return RgbPng{};
            usleep(50000);
        }
    };
    ASSERT_TRUE(waitForShot(true).ok) << "the plot is not on show";

    ASSERT_EQ(xdotool({"key", "question"}), "");
    const RgbPng listed = waitForShot(false);
    ASSERT_TRUE(listed.ok) << "? showed no list";
    const auto changed = differences(listed, plot);
    int right = 0, bottom = 0;
    for (const auto& [x, y] : changed) {
        right = std::max(right, x);
        bottom = std::max(bottom, y);
    }
    EXPECT_GT(changed.size(), 2000u);
    // The list's box: a corner of the picture, as wide as its longest line and as tall as its
    // thirteen lines at the window's text size.
    EXPECT_LT(right, 500) << "the list reaches beyond its corner";
    EXPECT_LT(bottom, 320) << "the list reaches beyond its corner";
    EXPECT_GT(right, 200);
    EXPECT_GT(bottom, 150);
    EXPECT_EQ(title(), "surfaces-view --view=45,210,15,100 640x480");

    ASSERT_EQ(xdotool({"key", "F1"}), "");
    ASSERT_TRUE(waitForShot(true).ok) << "F1 did not take the list away";
    ASSERT_EQ(xdotool({"key", "F1"}), "");
    ASSERT_TRUE(waitForShot(false).ok) << "F1 showed no list";

    // s takes the list away and saves the plot.
    ASSERT_EQ(xdotool({"key", "s"}), "");
    ASSERT_TRUE(waitForShot(true).ok) << "s did not take the list away";
    const long long deadline = nowMs() + kTimeoutMs;
    while (output().find("saved surfaces-view-1.png\n") == std::string::npos &&
           nowMs() < deadline) {
        usleep(20000);
    }
    EXPECT_EQ(samePictures(folder_.file("surfaces-view-1.png"), expected), "");

    ASSERT_EQ(xdotool({"key", "question"}), "");
    ASSERT_TRUE(waitForShot(false).ok) << "? showed no list";
    ASSERT_EQ(xdotool({"key", "Right"}), "");
    ASSERT_TRUE(titleBecomes("surfaces-view --view=45,210,20,100 640x480")) << title();
    expectPictureOf("--view=45,210,20,100");
    ASSERT_EQ(xdotool({"key", "q"}), "");
    expectEnd();
}

TEST_F(ViewerInWindow, ClosingTheWindowEndsWithStatusZero) {
    start({"b"});
    ASSERT_TRUE(titleBecomes("surfaces-view --view=30,180,60,100 640x480")) << title();
    EXPECT_EQ(requestWindowClose(display_.name(), window_), "");
    expectEnd();
    EXPECT_NE(output().find("surfaces-render b --view=30,180,60,100 --png"), std::string::npos)
        << output();
}

// Another client destroys the window (as xdotool windowclose does): the viewer ends as on close.
TEST_F(ViewerInWindow, AWindowDestroyedByAnotherClientEndsTheViewer) {
    start({"b"});
    ASSERT_TRUE(titleBecomes("surfaces-view --view=30,180,60,100 640x480")) << title();
    ASSERT_EQ(xdotool({"windowclose", window_}), "");
    expectEnd();
    EXPECT_NE(output().find("surfaces-render b --view=30,180,60,100 --png"), std::string::npos)
        << output();
}

// A window of 23200 x 23200 pixels has rows more than 2 GiB into the picture: drawn without
// overflow, and the viewer still takes keys and ends normally.
TEST_F(ViewerInWindow, AHugeWindowIsDrawnAndTheViewerGoesOn) {
    start({"a"});
    ASSERT_TRUE(titleBecomes("surfaces-view --view=45,210,15,100 640x480")) << title();
    ASSERT_EQ(xdotool({"windowsize", "--sync", window_, "23200", "23200"}), "");
    ASSERT_TRUE(titleBecomes("surfaces-view --view=45,210,15,100 23200x23200")) << title();
    ASSERT_EQ(xdotool({"windowsize", "--sync", window_, "640", "480"}), "");
    ASSERT_TRUE(titleBecomes("surfaces-view --view=45,210,15,100 640x480")) << title();
    ASSERT_EQ(xdotool({"key", "q"}), "");
    expectEnd();
}

TEST_F(ViewerInWindow, LosingTheDesktopEndsTheViewer) {
    start({"a"});
    ASSERT_TRUE(titleBecomes("surfaces-view --view=45,210,15,100 640x480")) << title();
    display_.stop();
    expectEnd();
}

}  // namespace
