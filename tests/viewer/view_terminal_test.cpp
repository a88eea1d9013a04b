// surfaces-view inside real terminals: tmux (symbols), and xterm and mlterm on a private Xvfb
// (their own sixel or symbols), driven by keys as a user types them.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "scene/scenes.h"
#include "surface/function_surface.h"
#include "tests/support/file_contents.h"
#include "tests/support/on_path.h"
#include "tests/support/pictures.h"
#include "tests/support/png_reader.h"
#include "tests/support/rgb_image.h"
#include "tests/support/run_command.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/xvfb_server.h"
#include "tests/viewer/view_run_support.h"
#include "viewer/frame.h"

namespace {
using namespace viewer_runs;

// A shell line that runs the viewer in `folder` with the terminal's settings noted before and
// after, and then its exit status, in files there.
std::string viewerCommand(const std::string& folder, const std::string& args) {
    return "cd '" + folder + "' && stty -g > before && env SURFACES_DISPLAY=terminal " + kView +
           " " + args + "; s=$?; stty -g > after; echo $s > status; sleep 60";
}

bool waitForFile(const std::string& path, int timeoutMs = kTimeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (readFile(path).empty()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

class TmuxServer {
public:
    TmuxServer() : socket_("surfaces-view-" + std::to_string(getpid())) {}
    ~TmuxServer() { run({"kill-server"}); }
    CommandResult run(std::vector<std::string> args) const {
        args.insert(args.begin(), {"tmux", "-L", socket_, "-f", "/dev/null"});
        return runCommand(args);
    }
    std::vector<std::string> pane() const { return textLines(run({"capture-pane", "-p"}).out); }
    // Waits until some line of the pane is `text`; its row, or -1.
    int waitForLine(const std::string& text) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            const auto shown = pane();
            for (size_t row = 0; row < shown.size(); ++row) {
                if (shown[row] == text) return static_cast<int>(row);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return -1;
    }

private:
    std::string socket_;
};

TEST(ViewerInTmux, SymbolsRedrawInPlaceAndFollowKeysAndResizes) {
    if (!onPath("tmux")) GTEST_SKIP() << "needs tmux";
    ScratchFolder folder;
    TmuxServer tmux;
    ASSERT_EQ(tmux.run({"new-session", "-d", "-x", "100", "-y", "30",
                        "TERM=tmux-256color " + viewerCommand(folder.path(), "a")})
                  .status,
              0);
    // 100 x 28 cells of two by four pixels above the status and cursor lines.
    EXPECT_EQ(tmux.waitForLine("surfaces-view --view=45,210,15,100 200x112"), 28);
    tmux.run({"send-keys", "Right", "S-Up", "]"});
    EXPECT_EQ(tmux.waitForLine("surfaces-view --view=46,215,20,100 200x112"), 28);
    const auto shown = tmux.pane();
    ASSERT_GE(shown.size(), 28u);
    int drawn = 0;
    for (size_t row = 0; row < 28; ++row) {
        EXPECT_TRUE(onlyBlockSymbols(shown[row])) << "row " << row << ": " << shown[row];
        drawn += shown[row].find_first_not_of(' ') != std::string::npos;
    }
    EXPECT_GT(drawn, 20) << "the picture is missing";

    tmux.run({"resize-window", "-x", "80", "-y", "20"});
    EXPECT_EQ(tmux.waitForLine("surfaces-view --view=46,215,20,100 160x72"), 18);
    tmux.run({"send-keys", "s"});
    EXPECT_EQ(
        tmux.waitForLine("surfaces-view --view=46,215,20,100 160x72  saved surfaces-view-1.png"),
        18);
    tmux.run({"send-keys", "q"});
    ASSERT_TRUE(waitForFile(folder.file("status")));
    EXPECT_EQ(readFile(folder.file("status")), "0\n");
    EXPECT_EQ(readFile(folder.file("before")), readFile(folder.file("after")));
    // The command under the status line, the picture left above it (its line feed moves the
    // last line up).
    const int command = tmux.waitForLine(
        "surfaces-render a --view=46,215,20,100 --size 160x72 --png surfaces-view.png");
    ASSERT_GE(command, 1);
    const auto last = tmux.pane();
    EXPECT_EQ(last[static_cast<size_t>(command) - 1],
              "surfaces-view --view=46,215,20,100 160x72  saved surfaces-view-1.png");
    const RgbPng saved = readPngRgb(folder.file("surfaces-view-1.png"));
    ASSERT_TRUE(saved.ok) << saved.error;
    EXPECT_EQ(saved.width, 160u);
    EXPECT_EQ(saved.height, 72u);
}

// A terminal emulator on the test's own X server, its keys typed with xdotool.
struct Emulator {
    const char* program;
    std::vector<std::string> args;  // before the command to run
};

void PrintTo(const Emulator& emulator, std::ostream* out) {
    *out << emulator.program;
}

class ViewerInEmulator : public testing::TestWithParam<Emulator> {};

TEST_P(ViewerInEmulator, KeysTurnTheViewAndTheTerminalIsGivenBack) {
    const Emulator& emulator = GetParam();
    for (const char* tool : {"Xvfb", "xdotool", emulator.program}) {
        if (!onPath(tool)) GTEST_SKIP() << "needs " << tool;
    }
    XvfbServer display("1280x1024x24");
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    ScratchFolder folder;
    const std::string title = "surfaces-view-test-" + std::to_string(getpid());
    std::vector<std::string> command{"env", "DISPLAY=" + display.name(), "timeout", "120",
                                     emulator.program};
    for (const std::string& arg : emulator.args) {
        command.push_back(arg == "TITLE" ? title : arg);
    }
    command.push_back("sh");
    command.push_back("-c");
    command.push_back(viewerCommand(folder.path(), "b"));
    const pid_t pid = fork();
    if (pid == 0) {
        execvp("env", [&] {
            static std::vector<char*> argv;
            for (std::string& a : command) argv.push_back(a.data());
            argv.push_back(nullptr);
            return argv.data();
        }());
        _exit(127);
    }
    const CommandResult window = runCommand({"env", "DISPLAY=" + display.name(), "xdotool",
                                             "search", "--sync", "--onlyvisible", "--name", title},
                                            20000);
    const std::string id = window.out.substr(0, window.out.find('\n'));
    if (id.empty()) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        GTEST_SKIP() << emulator.program << " did not open a window on Xvfb";
    }
    // The picture is on show once the viewer's frame is written; keys then reach it.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const auto key = [&](const std::string& name) {
        runCommand({"env", "DISPLAY=" + display.name(), "xdotool", "windowfocus", "--sync", id});
        runCommand({"env", "DISPLAY=" + display.name(), "xdotool", "key", name});
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    };
    // F1 as the terminal sends it brings the list of keys up; the key after it takes it away and
    // still acts, and the picture saved is the plot's.
    key("F1");
    key("Left");
    key("F1");
    key("bracketleft");
    key("s");
    key("q");
    const bool ended = waitForFile(folder.file("status"), 30000);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    ASSERT_TRUE(ended) << "the viewer did not end";
    EXPECT_EQ(readFile(folder.file("status")), "0\n");
    EXPECT_EQ(readFile(folder.file("before")), readFile(folder.file("after")));
    // The saved picture is scene b turned by the two keys, at the pixel size the terminal gave.
    const DecodedPng saved = decodePng(readFile(folder.file("surfaces-view-1.png")));
    ASSERT_TRUE(saved.ok) << saved.error;
    const FunctionSurface rows(normalProductScene.surface);
    const KeptMesh mesh =
        keepSampled(SampledSurface{&rows, normalProductScene.xRange, normalProductScene.yRange});
    Canvas expected;
    drawFrame(mesh, {30, 175, 55, 100}, static_cast<int>(saved.width),
              static_cast<int>(saved.height), expected);
    EXPECT_TRUE(saved.indices == expected.pixels)
        << emulator.program << " at " << saved.width << "x" << saved.height;
}

// A level as a sixel register carries it (in percent) and a terminal shows it again.
int throughPercent(uint8_t level) {
    return ((level * 100 + 127) / 255 * 255 + 50) / 100;
}

// What xterm really shows of the viewer in `colors` colours: its window taken with ImageMagick's
// import is, inside the window's border, the sixel frame of the viewer's canvas, each colour
// within the sixel palette's rounding. With 16 colours each comes back to its own number; of the
// 256, some neighbours round to one register colour, so each is compared with its colour as
// percent gives it, a unit either way allowed for the terminal's own rounding.
struct XtermRun {
    int colors = 16;
    bool forced = true;  // SURFACES_TERMINAL=sixel; else the viewer asks the terminal
    const char* geometry = "80x26";
    const char* maxGraphicSize = nullptr;  // xterm's own limit unless given
    uint32_t frameHeight = 0;              // the frame's height in pixels, when it matters
    bool keyList = false;  // F1 first shows the list of keys over the picture, F1 again hides it
};

void expectXtermShowsTheFrame(const XtermRun& run) {
    const int colors = run.colors;
    const bool forced = run.forced;
    for (const char* tool : {"Xvfb", "xdotool", "xterm", "import"}) {
        if (!onPath(tool)) GTEST_SKIP() << "needs " << tool;
    }
    XvfbServer display("1600x1200x24");
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    ScratchFolder folder;
    const std::string title = "surfaces-view-xterm-" + std::to_string(getpid());
    const std::string script = "cd '" + folder.path() + "' && " +
                               (forced ? "SURFACES_TERMINAL=sixel" : "unset SURFACES_TERMINAL;") +
                               " SURFACES_DISPLAY=terminal " + kView + " a --colors " +
                               std::to_string(colors) + "; echo $? > status; sleep 60";
    std::vector<std::string> command{"env",        "DISPLAY=" + display.name(),
                                     "timeout",    "120",
                                     "xterm",      "-ti",
                                     "vt340",      "-title",
                                     title,        "-geometry",
                                     run.geometry, "-b",
                                     "2",          "-e",
                                     "sh",         "-c",
                                     script};
    // A VT340 has 16 colour registers unless told otherwise.
    if (colors == 256) command.insert(command.begin() + 5, {"-xrm", "*numColorRegisters: 256"});
    if (run.maxGraphicSize != nullptr) {
        command.insert(command.begin() + 5,
                       {"-xrm", std::string("*maxGraphicSize: ") + run.maxGraphicSize});
    }
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (std::string& a : command) argv.push_back(a.data());
        argv.push_back(nullptr);
        execvp("env", argv.data());
        _exit(127);
    }
    const auto x = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"env", "DISPLAY=" + display.name()});
        return runCommand(args);
    };
    const CommandResult window =
        x({"xdotool", "search", "--sync", "--onlyvisible", "--name", title});
    const std::string id = window.out.substr(0, window.out.find('\n'));
    const auto finish = [&] {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    };
    if (id.empty()) {
        finish();
        GTEST_SKIP() << "xterm did not open a window on Xvfb";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    x({"xdotool", "windowfocus", "--sync", id});
    x({"xdotool", "key", "Right"});
    if (run.keyList) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        x({"xdotool", "key", "F1"});
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        x({"import", "-window", id, "png:" + folder.file("listed.png")});
        x({"xdotool", "key", "F1"});
    }
    x({"xdotool", "key", "s"});
    const bool saved = waitForFile(folder.file("surfaces-view-1.png"), 30000);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    x({"import", "-window", id, "png:" + folder.file("xterm.png")});
    x({"xdotool", "key", "q"});
    const bool ended = waitForFile(folder.file("status"), 30000);
    finish();
    ASSERT_TRUE(saved) << "nothing saved";
    ASSERT_TRUE(ended) << "the viewer did not end";
    EXPECT_EQ(readFile(folder.file("status")), "0\n");

    // The frame: scene a turned right once, at the pixels of 80 x 24 cells.
    const DecodedPng frame = decodePng(readFile(folder.file("surfaces-view-1.png")));
    ASSERT_TRUE(frame.ok) << frame.error;
    if (run.frameHeight != 0) {
        EXPECT_EQ(frame.height, run.frameHeight);
    }
    const FunctionSurface rows(sineCosineScene.surface);
    const KeptMesh mesh =
        keepSampled(SampledSurface{&rows, sineCosineScene.xRange, sineCosineScene.yRange});
    Canvas expected;
    drawFrame(mesh, {45, 210, 20, 100}, static_cast<int>(frame.width),
              static_cast<int>(frame.height), expected, {}, colors);
    EXPECT_TRUE(frame.indices == expected.pixels);
    const FrameColors palette = frameColors(colors);

    const RgbPng shot = readPngRgb(folder.file("xterm.png"));
    ASSERT_TRUE(shot.ok) << shot.error;
    constexpr uint32_t kBorder = 2;
    ASSERT_GE(shot.width, frame.width + kBorder);
    ASSERT_GE(shot.height, frame.height + kBorder);
    long differing = 0;
    for (uint32_t y = 0; y < frame.height; ++y) {
        for (uint32_t px = 0; px < frame.width; ++px) {
            const size_t at = (static_cast<size_t>(y + kBorder) * shot.width + px + kBorder) * 3;
            const uint8_t index = frame.indices[static_cast<size_t>(y) * frame.width + px];
            if (colors == 16) {
                differing += nearestPaletteColor(&shot.pixels[at]) != index;
                continue;
            }
            const PaletteColor& c = palette.palette[index];
            bool near = true;
            for (int i = 0; i < 3; ++i) {
                const uint8_t level = i == 0 ? c.red : i == 1 ? c.green : c.blue;
                near = near && std::abs(shot.pixels[at + static_cast<size_t>(i)] -
                                        throughPercent(level)) <= 1;
            }
            differing += !near;
        }
    }
    EXPECT_EQ(differing, 0) << "of " << frame.width << "x" << frame.height;
    if (!run.keyList) return;

    // The list of keys lay over the same frame, in its top-left corner only.
    const RgbPng listed = readPngRgb(folder.file("listed.png"));
    ASSERT_TRUE(listed.ok) << listed.error;
    ASSERT_EQ(listed.width, shot.width);
    ASSERT_EQ(listed.height, shot.height);
    long changed = 0;
    uint32_t right = 0, bottom = 0;
    for (uint32_t y = 0; y < frame.height; ++y) {
        for (uint32_t px = 0; px < frame.width; ++px) {
            const size_t at = (static_cast<size_t>(y + kBorder) * shot.width + px + kBorder) * 3;
            if (std::equal(&shot.pixels[at], &shot.pixels[at] + 3, &listed.pixels[at])) continue;
            ++changed;
            right = std::max(right, px);
            bottom = std::max(bottom, y);
        }
    }
    EXPECT_GT(changed, 1000) << "F1 showed no list";
    EXPECT_LT(right, frame.width * 3 / 4) << "the list reaches beyond its corner";
    EXPECT_LT(bottom, frame.height * 3 / 4) << "the list reaches beyond its corner";
}

TEST(ViewerInXterm, TheSixelPictureOnTheScreenIsTheFrame) {
    expectXtermShowsTheFrame({});
}

// F1 as xterm sends it shows the list of keys over the sixel picture, and F1 again takes it
// away: the picture then is the frame again, and so is the picture saved.
TEST(ViewerInXterm, F1ShowsTheKeysOverTheSixelPicture) {
    XtermRun run;
    run.keyList = true;
    expectXtermShowsTheFrame(run);
}

TEST(ViewerInXterm, TheSixelPictureIn256ColoursIsTheFrame) {
    XtermRun run;
    run.colors = 256;
    expectXtermShowsTheFrame(run);
}

// Nothing forced: the terminal's answers choose sixel, as they do for the menu program.
TEST(ViewerInXterm, AskedTheTerminalChoosesSixel) {
    XtermRun run;
    run.forced = false;
    expectXtermShowsTheFrame(run);
}

// 80 rows of xterm's 13-pixel font hold 1014 pixels above the status line, more than the 1000
// rows of xterm's largest sixel image: the frame takes the 996 rows of whole bands of six within
// it, and every one of them shows.
TEST(ViewerInXterm, ATallTerminalGetsWholeBandsWithinTheSixelLimit) {
    XtermRun run;
    run.forced = false;
    run.geometry = "100x80";
    run.frameHeight = 996;
    expectXtermShowsTheFrame(run);
}

// Asked in the form xterm answers, the terminal's larger limit is used: the whole 1014 rows.
TEST(ViewerInXterm, ALargerSixelLimitOfTheTerminalIsUsed) {
    XtermRun run;
    run.forced = false;
    run.geometry = "100x80";
    run.maxGraphicSize = "2000x2000";
    run.frameHeight = 1014;
    expectXtermShowsTheFrame(run);
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, ViewerInEmulator,
    testing::Values(Emulator{"xterm", {"-ti", "vt340", "-title", "TITLE", "-e"}},
                    Emulator{"mlterm", {"--title", "TITLE", "-e"}},
                    Emulator{"kitty", {"--title", "TITLE"}}),
    [](const testing::TestParamInfo<Emulator>& info) { return std::string(info.param.program); });

}  // namespace
