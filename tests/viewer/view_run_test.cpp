// surfaces-view as a user runs it: off screen with scripted keys, at a terminal of its own, and
// in a window on a private X server driven by xdotool. Every picture is checked against the
// render tool's picture for the view the viewer reports, read back with libpng.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "raster/colormap.h"
#include "raster/palette.h"
#include "tests/support/child_exit.h"
#include "tests/support/child_process.h"
#include "tests/support/file_contents.h"
#include "tests/support/monotonic_ms.h"
#include "tests/support/on_path.h"
#include "tests/support/png_reader.h"
#include "tests/support/rgb_image.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/sixel_decoder.h"
#include "tests/support/window_close.h"
#include "tests/support/xvfb_server.h"
#include "tests/viewer/view_run_support.h"

namespace {
using namespace viewer_runs;

// --- Off screen, keys from standard input -------------------------------------------------------

TEST(ViewerOffScreen, ScriptedKeysSavePicturesOfTheReportedViews) {
    ScratchFolder folder;
    // Right, Shift+Up, save; ], >, Left with Ctrl (as Left), save; then the end of the input.
    const std::string keys = "\x1b[C\x1b[1;2As]>\x1b[1;5Ds";
    const ChildResult run =
        runIn(folder.path(), kView, {"a"}, environmentWith({"SURFACES_DISPLAY=none"}), keys);
    ASSERT_EQ(run.exitStatus(), 0) << run.err;
    const auto lines = linesOf(run.out);
    ASSERT_EQ(lines.size(), 3u) << run.out;
    EXPECT_EQ(lines[0], "saved surfaces-view-1.png");
    EXPECT_EQ(lines[1], "saved surfaces-view-2.png");
    EXPECT_EQ(lines[2], "surfaces-render a --view=46,215,15,110 --png surfaces-view.png");
    ASSERT_EQ(render({"a", "--view=46,210,20,100"}, folder.file("expected-1.png")), "");
    EXPECT_EQ(samePictures(folder.file("surfaces-view-1.png"), folder.file("expected-1.png")), "");
    // The printed command, run by the shell, draws the last picture exactly.
    const ChildResult again = runPrintedCommand(folder.path(), lines[2]);
    ASSERT_EQ(again.exitStatus(), 0) << again.err;
    EXPECT_EQ(samePictures(folder.file("surfaces-view-2.png"), folder.file("surfaces-view.png")),
              "");
}

// With --colors 256 the viewer's files are the render tool's, byte for byte: an 8-bit palette PNG
// of the inferno map, the same SVG, and the printed command carries the option.
TEST(ViewerOffScreen, TwoHundredFiftySixColoursAreTheRenderToolsPictures) {
    ScratchFolder folder;
    const ChildResult run = runIn(folder.path(), kView, {"b", "--colors", "256"},
                                  environmentWith({"SURFACES_DISPLAY=none"}), "\x1b[CsS\x1b[As");
    ASSERT_EQ(run.exitStatus(), 0) << run.err;
    const auto lines = linesOf(run.out);
    ASSERT_EQ(lines.size(), 4u) << run.out;
    EXPECT_EQ(lines[0], "saved surfaces-view-1.png");
    EXPECT_EQ(lines[1], "saved surfaces-view-1.svg");
    EXPECT_EQ(lines[2], "saved surfaces-view-2.png");
    EXPECT_EQ(lines[3],
              "surfaces-render b --colors 256 --view=35,180,65,100 --png surfaces-view.png");

    const std::vector<std::string> saved{"b", "--colors", "256", "--view=30,180,65,100"};
    ASSERT_EQ(render(saved, folder.file("expected.png")), "");
    EXPECT_EQ(readFile(folder.file("surfaces-view-1.png")), readFile(folder.file("expected.png")));
    const DecodedPng png = decodePng(readFile(folder.file("surfaces-view-1.png")));
    ASSERT_TRUE(png.ok) << png.error;
    EXPECT_EQ(png.bitDepth, 8);
    ASSERT_EQ(png.palette.size(), 256u);
    EXPECT_EQ(png.palette[255],
              static_cast<uint32_t>(kInferno[255].red << 16 | kInferno[255].green << 8 |
                                    kInferno[255].blue));
    EXPECT_GT(*std::max_element(png.indices.begin(), png.indices.end()), 15)
        << "no colour beyond the 16";

    std::vector<std::string> svg = saved;
    svg.insert(svg.end(), {"--svg", folder.file("expected.svg")});
    ChildRequest request;
    request.program = kRender;
    request.args = svg;
    ASSERT_EQ(runChild(request).exitStatus(), 0);
    EXPECT_EQ(readFile(folder.file("surfaces-view-1.svg")), readFile(folder.file("expected.svg")));

    // The printed command, run by the shell, writes the last picture saved, byte for byte.
    const ChildResult again = runPrintedCommand(folder.path(), lines[3]);
    ASSERT_EQ(again.exitStatus(), 0) << again.err;
    EXPECT_EQ(readFile(folder.file("surfaces-view.png")),
              readFile(folder.file("surfaces-view-2.png")));
}

// + zooms the fitted picture, so that each press shows a larger picture (the render tool's
// --zoom), and the PNG and the SVG of one view share one number, past names already taken.
TEST(ViewerOffScreen, PlusZoomsAndTheSavesOfOneViewShareANumber) {
    ScratchFolder folder;
    makeFile(folder.file("surfaces-view-2.svg"), "not ours", 0644);
    const ChildResult run =
        runIn(folder.path(), kView, {"a"}, environmentWith({"SURFACES_DISPLAY=none"}), "+s+sS+Ss");
    ASSERT_EQ(run.exitStatus(), 0) << run.err;
    EXPECT_EQ(run.out,
              "saved surfaces-view-1.png\nsaved surfaces-view-3.png\nsaved surfaces-view-3.svg\n"
              "saved surfaces-view-4.svg\nsaved surfaces-view-4.png\n"
              "surfaces-render a --view=45,210,15,100 --zoom=2 --png surfaces-view.png\n");
    EXPECT_EQ(readFile(folder.file("surfaces-view-2.svg")), "not ours");
    const struct {
        const char* png;
        const char* zoom;
    } saves[] = {{"surfaces-view-1.png", "--zoom=1.25"},
                 {"surfaces-view-3.png", "--zoom=1.6"},
                 {"surfaces-view-4.png", "--zoom=2"}};
    for (const auto& save : saves) {
        ASSERT_EQ(render({"a", save.zoom}, folder.file("expected.png")), "");
        EXPECT_EQ(samePictures(folder.file(save.png), folder.file("expected.png")), "")
            << save.zoom;
    }
    EXPECT_NE(samePictures(folder.file("surfaces-view-1.png"), folder.file("surfaces-view-3.png")),
              "");
    EXPECT_NE(samePictures(folder.file("surfaces-view-3.png"), folder.file("surfaces-view-4.png")),
              "");
    ChildRequest svg;
    svg.program = kRender;
    svg.args = {"a", "--zoom=1.6", "--svg", folder.file("expected.svg")};
    ASSERT_EQ(runChild(svg).exitStatus(), 0);
    EXPECT_EQ(readFile(folder.file("surfaces-view-3.svg")), readFile(folder.file("expected.svg")));
}

// h makes the surface opaque and f fills its cells; each save is the render tool's picture with
// the flags of its moment (--no-mesh, given at the start, is kept), and the printed command
// carries the flags of the last view.
TEST(ViewerOffScreen, HAndFTurnTheSurfaceOpaqueAsTheRenderToolDrawsIt) {
    ScratchFolder folder;
    const ChildResult run =
        runIn(folder.path(), kView, {"c", "--colors", "256", "--no-mesh", "--zoom=1.25"},
              environmentWith({"SURFACES_DISPLAY=none"}), "hsSfshsfhS");
    ASSERT_EQ(run.exitStatus(), 0) << run.err;
    EXPECT_EQ(run.out,
              "saved surfaces-view-1.png\nsaved surfaces-view-1.svg\nsaved surfaces-view-2.png\n"
              "saved surfaces-view-3.png\nsaved surfaces-view-4.svg\n"
              "surfaces-render c --colors 256 --view=80,190,230,1314.15 --zoom=1.25 --hidden "
              "--png surfaces-view.png\n");
    const std::vector<std::string> base{"c", "--colors", "256", "--zoom=1.25"};
    const struct {
        const char* file;
        std::vector<std::string> flags;
    } saves[] = {{"surfaces-view-1.png", {"--hidden"}},
                 {"surfaces-view-1.svg", {"--hidden"}},
                 {"surfaces-view-2.png", {"--hidden", "--fill", "--no-mesh"}},
                 {"surfaces-view-3.png", {"--fill", "--no-mesh"}},
                 {"surfaces-view-4.svg", {"--hidden"}}};
    for (const auto& save : saves) {
        std::vector<std::string> args = base;
        args.insert(args.end(), save.flags.begin(), save.flags.end());
        const std::string file(save.file);
        const bool svg = file.substr(file.size() - 3) == "svg";
        args.insert(args.end(), {svg ? "--svg" : "--png", folder.file("expected")});
        ChildRequest request;
        request.program = kRender;
        request.args = args;
        ASSERT_EQ(runChild(request).exitStatus(), 0);
        EXPECT_EQ(readFile(folder.file(save.file)), readFile(folder.file("expected"))) << file;
    }
    // Filling is opaque by itself: h changes nothing while f is on.
    EXPECT_TRUE(readFile(folder.file("surfaces-view-2.png")) ==
                readFile(folder.file("surfaces-view-3.png")));
    EXPECT_FALSE(readFile(folder.file("surfaces-view-1.png")) ==
                 readFile(folder.file("surfaces-view-2.png")));
}

// A view the viewer chose (a formula's default) and the distances it steps to are shown and
// printed in short numbers, and they are the views drawn.
TEST(ViewerOffScreen, ItsOwnViewsReadAsShortNumbersThatDrawTheSame) {
    ScratchFolder folder;
    const ChildResult run = runIn(folder.path(), kView, {"--surface", "x*y/3"},
                                  environmentWith({"SURFACES_DISPLAY=none"}), "s><<s");
    ASSERT_EQ(run.exitStatus(), 0) << run.err;
    const auto lines = linesOf(run.out);
    ASSERT_EQ(lines.size(), 3u) << run.out;
    const std::string& command = lines[2];
    const size_t view = command.find("--view=");
    ASSERT_NE(view, std::string::npos) << command;
    const std::string distance =
        command.substr(command.rfind(',', command.find(' ', view)) + 1,
                       command.find(' ', view) - command.rfind(',', command.find(' ', view)) - 1);
    EXPECT_LE(distance.size(), 7u) << command;
    const ChildResult again = runPrintedCommand(folder.path(), command);
    ASSERT_EQ(again.exitStatus(), 0) << again.err;
    EXPECT_EQ(samePictures(folder.file("surfaces-view-2.png"), folder.file("surfaces-view.png")),
              "");
}

// A signal that ends the viewer while it saves leaves no empty or partial picture behind: the
// name it took is removed unless the whole picture is in it.
TEST(ViewerOffScreen, ASignalDuringASaveLeavesNoEmptyPicture) {
    std::mt19937 random(1224);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        ScratchFolder folder;
        ChildRequest request;
        request.program = "/usr/bin/env";
        request.args = {"-C", folder.path(), kView, "c", "--size", "1500x1500"};
        request.inheritEnvironment = false;
        request.environment = environmentWith({"SURFACES_DISPLAY=none"});
        request.input = ChildRequest::Input::bytes;
        request.inputText = std::string(40, 's');
        RunningChild child = startChild(request);
        ASSERT_GT(child.pid, 0);
        usleep(static_cast<useconds_t>(std::uniform_int_distribution<int>(50, 400)(random) * 1000));
        kill(child.pid, round % 2 == 0 ? SIGTERM : SIGINT);
        finishChild(child);
        for (const std::string& name : folder.entries()) {
            EXPECT_EQ(name.rfind("surfaces-view-", 0), 0u) << name;
            const DecodedPng png = decodePng(readFile(folder.file(name)));
            EXPECT_TRUE(png.ok) << name << ": " << png.error;
        }
    }
}

TEST(ViewerOffScreen, APlotOfItsOwnIsPrintedBackQuoted) {
    ScratchFolder folder;
    const std::vector<std::string> args{"--surface", "mandelbrot", "--x=-2,2,0.02",     "--y",
                                        "-2,2,0.02", "--view",     "80,190,230,1314.15"};
    const ChildResult run = runIn(folder.path(), kView, args,
                                  environmentWith({"SURFACES_DISPLAY=none"}), "[[[\x1b[Bsq");
    ASSERT_EQ(run.exitStatus(), 0) << run.err;
    const auto lines = linesOf(run.out);
    ASSERT_EQ(lines.size(), 2u) << run.out;
    EXPECT_EQ(lines[1],
              "surfaces-render --surface mandelbrot --x=-2,2,0.02 --y -2,2,0.02 "
              "--view=75,175,230,1314.15 --png surfaces-view.png");
    const ChildResult again = runPrintedCommand(folder.path(), lines[1]);
    ASSERT_EQ(again.exitStatus(), 0) << again.err;
    EXPECT_EQ(samePictures(folder.file("surfaces-view-1.png"), folder.file("surfaces-view.png")),
              "");
}

TEST(ViewerOffScreen, EndsWithStatusZeroOnQuitKeysAndTheEndOfInput) {
    const std::string inputs[] = {"", "q", "\x1b", "Q", "\x03", "\x1b[Cq\x1b[C"};
    for (const std::string& input : inputs) {
        ScratchFolder folder;
        const ChildResult run =
            runIn(folder.path(), kView, {"b"}, environmentWith({"SURFACES_DISPLAY=none"}), input);
        EXPECT_EQ(run.exitStatus(), 0) << testing::PrintToString(input) << ": " << run.err;
        EXPECT_NE(run.out.find("surfaces-render b --view="), std::string::npos) << run.out;
        EXPECT_TRUE(folder.entries().empty());
    }
}

// With no font anywhere (the system's font folder hidden behind an empty one in a mount namespace
// of the run's own, and fontconfig given a configuration without fonts), ? and F1 show no list
// of keys: one line on standard error says so, however often they are pressed, and the viewer
// goes on; its picture saved is the render tool's. The keys (?, F1 to hide, F1 to show, s, q)
// come a moment apart, so that each is a batch of its own.
TEST(ViewerOffScreen, WithoutAFontTheListOfKeysIsOneLineOnStandardError) {
    ScratchFolder folder;
    {
        std::FILE* config = std::fopen(folder.file("fonts.conf").c_str(), "w");
        ASSERT_NE(config, nullptr);
        std::fprintf(config,
                     "<?xml version=\"1.0\"?>\n<fontconfig><dir>%s</dir>"
                     "<cachedir>%s</cachedir></fontconfig>\n",
                     folder.file("no-fonts").c_str(), folder.file("cache").c_str());
        std::fclose(config);
    }
    ASSERT_EQ(mkdir(folder.file("no-fonts").c_str(), 0755), 0);
    const std::string script =
        "mount --bind \"$1\" /usr/share/fonts || exit 77;"
        " (printf '?'; sleep 1; printf '\\033OP'; sleep 1; printf '\\033OP'; sleep 1;"
        " printf 's'; sleep 1; printf 'q') | \"$0\" a";
    // Root makes a mount namespace of its own; anyone else as root of a user namespace.
    const std::string namespaces = geteuid() == 0 ? "-m" : "-rm";
    const ChildResult run = runIn(
        folder.path(), "/usr/bin/unshare",
        {namespaces, "/bin/sh", "-c", script, kView, folder.file("no-fonts")},
        environmentWith({"SURFACES_DISPLAY=none", "FONTCONFIG_FILE=" + folder.file("fonts.conf")}),
        "");
    if (run.exitStatus() == 77 || (run.exitStatus() == 1 && run.out.empty() &&
                                   run.err.find("unshare") != std::string::npos)) {
        GTEST_SKIP() << "no mount namespace to hide the fonts in: " << run.err;
    }
    ASSERT_EQ(run.exitStatus(), 0) << run.err;
    EXPECT_EQ(run.err,
              "surfaces-view: no list of keys: no font file found through fontconfig (install "
              "fonts-dejavu-core)\n");
    EXPECT_EQ(linesOf(run.out),
              (std::vector<std::string>{
                  "saved surfaces-view-1.png",
                  "surfaces-render a --view=45,210,15,100 --png surfaces-view.png"}));
    ASSERT_EQ(render({"a", "--view=45,210,15,100"}, folder.file("expected.png")), "");
    EXPECT_EQ(samePictures(folder.file("surfaces-view-1.png"), folder.file("expected.png")), "");
}

// A desktop that does not answer: one line on standard error, and the viewer goes on off screen.
TEST(ViewerOffScreen, FallsBackWhenTheWindowCannotStart) {
    ScratchFolder folder;
    const ChildResult run =
        runIn(folder.path(), kView, {"a"},
              environmentWith({"SURFACES_DISPLAY=window", "DISPLAY=:1999"}), "\x1b[Ds");
    ASSERT_EQ(run.exitStatus(), 0) << run.err;
    const auto errors = linesOf(run.err);
    ASSERT_EQ(errors.size(), 1u) << run.err;
    EXPECT_EQ(errors[0].rfind("surfaces-view: ", 0), 0u) << errors[0];
    EXPECT_NE(errors[0].find("DISPLAY=:1999"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("; trying the next display"), std::string::npos) << errors[0];
    EXPECT_EQ(linesOf(run.out)[0], "saved surfaces-view-1.png");
}

TEST(ViewerOffScreen, BadArgumentsGiveStatusTwoAndOneLine) {
    const std::vector<std::vector<std::string>> cases{
        {"z"}, {"a", "--png", "x.png"}, {"a", "--size", "big"}, {"a", "--view=1,2"}};
    for (const auto& args : cases) {
        ScratchFolder folder;
        const ChildResult run =
            runIn(folder.path(), kView, args, environmentWith({"SURFACES_DISPLAY=none"}), "");
        EXPECT_EQ(run.exitStatus(), 2) << testing::PrintToString(args);
        EXPECT_EQ(run.err.rfind("surfaces-view: ", 0), 0u) << run.err;
        EXPECT_EQ(linesOf(run.err).size(), 1u) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

// --version and --help answer and end, drawing nothing; the help lists every key.
TEST(ViewerOffScreen, VersionAndHelpAnswerWithoutAView) {
    ScratchFolder folder;
    const ChildResult version =
        runIn(folder.path(), kView, {"--version"}, environmentWith({"SURFACES_DISPLAY=none"}), "");
    EXPECT_EQ(version.exitStatus(), 0) << version.err;
    EXPECT_EQ(version.out.rfind("surfaces-view ", 0), 0u) << version.out;
    EXPECT_EQ(linesOf(version.out).size(), 1u) << version.out;
    const ChildResult help = runIn(folder.path(), kView, {"a", "--help"},
                                   environmentWith({"SURFACES_DISPLAY=none"}), "");
    EXPECT_EQ(help.exitStatus(), 0) << help.err;
    for (const char* word : {"Usage: surfaces-view", "--version", "--size", "--zoom", "s, S",
                             "+, -", "<, >", "Ctrl+C", "Esc", "drag"}) {
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
    }
    EXPECT_EQ(help.out.find("surfaces-render a --view"), std::string::npos) << help.out;
    EXPECT_TRUE(folder.entries().empty());
}

TEST(ViewerOffScreen, ASizeOtherThanTheScreenIsDrawnAndPrinted) {
    ScratchFolder folder;
    const ChildResult run = runIn(folder.path(), kView, {"c", "--size", "1000x300"},
                                  environmentWith({"SURFACES_DISPLAY=none"}), "s");
    ASSERT_EQ(run.exitStatus(), 0) << run.err;
    const RgbPng saved = readPngRgb(folder.file("surfaces-view-1.png"));
    ASSERT_TRUE(saved.ok) << saved.error;
    EXPECT_EQ(saved.width, 1000u);
    EXPECT_EQ(saved.height, 300u);
    const auto lines = linesOf(run.out);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(
        lines[1],
        "surfaces-render c --view=80,190,230,1314.15 --size 1000x300 --png surfaces-view.png");
    const ChildResult again = runPrintedCommand(folder.path(), lines[1]);
    ASSERT_EQ(again.exitStatus(), 0) << again.err;
    EXPECT_EQ(samePictures(folder.file("surfaces-view-1.png"), folder.file("surfaces-view.png")),
              "");
}

// --- At a terminal of its own
// ---------------------------------------------------------------------

class AtTerminal {
public:
    explicit AtTerminal(const std::string& folder, const std::vector<std::string>& args = {"a"},
                        const std::vector<std::string>& settings = {"SURFACES_DISPLAY=none"},
                        winsize size = {24, 80, 0, 0}) {
        termios line{};
        cfmakeraw(&line);
        line.c_iflag = ICRNL | IXON;
        line.c_oflag = OPOST | ONLCR;
        line.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN;
        line.c_cflag = CS8 | CREAD;
        cfsetispeed(&line, B38400);
        cfsetospeed(&line, B38400);
        const std::vector<std::string> env = environmentWith(settings);
        int slave = -1;
        if (openpty(&master_, &slave, nullptr, &line, &size) != 0) return;
        tcgetattr(slave, &before_);
        pid_ = fork();
        if (pid_ == 0) {
            // A session of its own with the new terminal as its controlling terminal.
            setsid();
            ioctl(slave, TIOCSCTTY, 0);
            dup2(slave, STDIN_FILENO);
            dup2(slave, STDOUT_FILENO);
            dup2(slave, STDERR_FILENO);
            if (slave > STDERR_FILENO) close(slave);
            close(master_);
            if (chdir(folder.c_str()) != 0) _exit(126);
            execChild(kView, args, env, {});
        }
        close(slave);
    }
    ~AtTerminal() {
        if (pid_ > 0 && !reaped_) killAndReap(pid_);
        if (master_ >= 0) close(master_);
    }

    bool started() const { return pid_ > 0; }
    void type(const std::string& keys) { (void)!write(master_, keys.data(), keys.size()); }
    // Reads until the output holds `text`.
    bool waitFor(const std::string& text) {
        const long long deadline = nowMs() + kTimeoutMs;
        while (output_.find(text) == std::string::npos) {
            if (nowMs() > deadline) return false;
            char buffer[4096];
            pollRead(buffer, sizeof buffer);
        }
        return true;
    }
    bool exited(int& status) {
        // The terminal is drained while waiting, so the program never blocks on its output.
        const long long deadline = nowMs() + kTimeoutMs;
        while (nowMs() < deadline) {
            if (waitForExit(pid_, 20, status)) {
                reaped_ = true;
                char buffer[4096];
                for (int i = 0; i < 5; ++i) pollRead(buffer, sizeof buffer);  // what is left
                return true;
            }
            char buffer[4096];
            pollRead(buffer, sizeof buffer);
        }
        return false;
    }
    // Waits until the program has taken the terminal out of line mode, so that keys typed now
    // are not echoed.
    bool inKeyMode() {
        const long long deadline = nowMs() + kTimeoutMs;
        while ((settingsNow().c_lflag & ECHO) != 0) {
            if (nowMs() > deadline) return false;
            usleep(5000);
        }
        return true;
    }
    termios settingsNow() const {
        termios t{};
        tcgetattr(master_, &t);
        return t;
    }
    const termios& settingsBefore() const { return before_; }
    pid_t pid() const { return pid_; }
    const std::string& output() const { return output_; }

private:
    void pollRead(char* buffer, size_t size) {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(master_, &set);
        timeval wait{0, 20000};
        if (select(master_ + 1, &set, nullptr, nullptr, &wait) > 0) {
            const ssize_t n = read(master_, buffer, size);
            if (n > 0) output_.append(buffer, static_cast<size_t>(n));
        }
    }

    int master_ = -1;
    pid_t pid_ = -1;
    bool reaped_ = false;
    termios before_{};
    std::string output_;
};

bool sameSettings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

TEST(ViewerAtTerminal, KeysComeOneAtATimeAndTheTerminalIsGivenBack) {
    ScratchFolder folder;
    AtTerminal terminal(folder.path());
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.inKeyMode());
    // No Enter: in key-at-a-time mode each key counts at once, and s answers with the name.
    terminal.type("\x1b[1;2Cs");
    ASSERT_TRUE(terminal.waitFor("saved surfaces-view-1.png")) << terminal.output();
    terminal.type("q");
    int status = 0;
    ASSERT_TRUE(terminal.exited(status)) << terminal.output();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << describeStatus(status);
    EXPECT_TRUE(sameSettings(terminal.settingsNow(), terminal.settingsBefore()));
    EXPECT_NE(terminal.output().find("surfaces-render a --view=45,210,16,100 --png"),
              std::string::npos)
        << terminal.output();
}

TEST(ViewerAtTerminal, ASignalGivesTheTerminalBack) {
    ScratchFolder folder;
    AtTerminal terminal(folder.path());
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.inKeyMode());
    terminal.type("s");
    ASSERT_TRUE(terminal.waitFor("saved surfaces-view-1.png")) << terminal.output();
    kill(terminal.pid(), SIGTERM);
    int status = 0;
    ASSERT_TRUE(terminal.exited(status));
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << describeStatus(status);
    EXPECT_TRUE(sameSettings(terminal.settingsNow(), terminal.settingsBefore()));
}

// A terminal of 64 x 26 cells of 10 x 20 pixels gives the picture 640 x 480 pixels above the
// status and cursor lines: each frame is a sixel image of the render tool's picture, drawn over
// the last one from the top-left corner as one synchronized update.
TEST(ViewerAtTerminal, SixelFramesAreTheRenderToolsPictureDrawnInPlace) {
    ScratchFolder folder;
    AtTerminal terminal(
        folder.path(), {"a"},
        {"SURFACES_DISPLAY=terminal", "SURFACES_TERMINAL=sixel", "TERM=xterm-256color"},
        {26, 64, 640, 520});
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.waitFor("surfaces-view --view=45,210,15,100 640x480"))
        << terminal.output().size();
    ASSERT_TRUE(terminal.inKeyMode());
    terminal.type("\x1b[C");
    ASSERT_TRUE(terminal.waitFor("surfaces-view --view=45,210,20,100 640x480"));
    terminal.type("q");
    int status = 0;
    ASSERT_TRUE(terminal.exited(status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << describeStatus(status);
    EXPECT_TRUE(sameSettings(terminal.settingsNow(), terminal.settingsBefore()));

    const std::string& out = terminal.output();
    // Cleared once at the start; after that every frame replaces the last in place.
    const std::string frameStart = "\x1b[?2026h\x1b[H\x1bP";
    const size_t first = out.find(frameStart);
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(out.substr(0, first).find("\x1b[2J"), std::string::npos);
    EXPECT_EQ(out.find("\x1b[2J", first), std::string::npos) << "cleared between frames";
    const size_t last = out.rfind(frameStart);
    ASSERT_NE(last, first) << "only one frame";
    const std::string frameEnd =
        "\x1b\\\x1b[25;1Hsurfaces-view --view=45,210,20,100 640x480\x1b[K"
        "\x1b[?2026l";
    EXPECT_EQ(out.compare(out.find("\x1b\\", last), frameEnd.size(), frameEnd), 0);
    EXPECT_NE(out.find("surfaces-render a --view=45,210,20,100 --png surfaces-view.png", last),
              std::string::npos);

    const SixelPicture picture = decodeSixel(out.substr(last));
    ASSERT_EQ(picture.error, "");
    EXPECT_EQ(picture.unpainted, 0);
    ASSERT_EQ(render({"a", "--view=45,210,20,100"}, folder.file("expected.png")), "");
    const RgbPng expected = readPngRgb(folder.file("expected.png"));
    ASSERT_TRUE(expected.ok);
    ASSERT_EQ(picture.image.width, 640);
    ASSERT_EQ(picture.image.height, 480);
    // The sixel palette rounds the colours; each comes back to its own palette colour.
    long differing = 0;
    for (size_t i = 0; i < expected.pixels.size(); i += 3) {
        const PaletteColor& c = kPalette[nearestPaletteColor(&picture.image.rgb[i])];
        differing += c.red != expected.pixels[i] || c.green != expected.pixels[i + 1] ||
                     c.blue != expected.pixels[i + 2];
    }
    EXPECT_EQ(differing, 0);
}

// With 256 colours the frame declares 256 registers and reads back as the render tool's picture,
// each pixel as its colour comes through the registers' percent.
TEST(ViewerAtTerminal, SixelFramesIn256ColoursAreTheRenderToolsPicture) {
    ScratchFolder folder;
    AtTerminal terminal(
        folder.path(), {"c", "--colors", "256"},
        {"SURFACES_DISPLAY=terminal", "SURFACES_TERMINAL=sixel", "TERM=xterm-256color"},
        {26, 64, 640, 520});
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.waitFor("surfaces-view --view=80,190,230,1314.15 640x480"));
    ASSERT_TRUE(terminal.inKeyMode());
    terminal.type("q");
    int status = 0;
    ASSERT_TRUE(terminal.exited(status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << describeStatus(status);
    const std::string& out = terminal.output();
    EXPECT_NE(out.find("surfaces-render c --colors 256 --view=80,190,230,1314.15 --png"),
              std::string::npos);

    const size_t frame = out.rfind("\x1bP");
    ASSERT_NE(frame, std::string::npos);
    EXPECT_NE(out.find("#255;2;", frame), std::string::npos) << "256 registers";
    const SixelPicture picture = decodeSixel(out.substr(frame));
    ASSERT_EQ(picture.error, "");
    EXPECT_EQ(picture.unpainted, 0);
    ASSERT_EQ(
        render({"c", "--colors", "256", "--view=80,190,230,1314.15"}, folder.file("expected.png")),
        "");
    const RgbPng expected = readPngRgb(folder.file("expected.png"));
    ASSERT_TRUE(expected.ok);
    ASSERT_EQ(picture.image.width, 640);
    ASSERT_EQ(picture.image.height, 480);
    const auto throughPercent = [](unsigned char level) {
        return static_cast<uint8_t>(((level * 100 + 127) / 255 * 255 + 50) / 100);
    };
    long differing = 0;
    for (size_t i = 0; i < expected.pixels.size(); ++i) {
        differing += picture.image.rgb[i] != throughPercent(expected.pixels[i]);
    }
    EXPECT_EQ(differing, 0);
}

}  // namespace

TEST(ViewerOffScreen, AFormulasFramedPlotIsTheRenderToolsPicture) {
    ScratchFolder folder;
    const std::vector<std::string> args{"--surface",    "sin(sqrt(x^2+y^2))",
                                        "--x=-6,6,0.2", "--y=-6,6,0.2",
                                        "--title",      "ripple \xc3\xa9"};
    const ChildResult run =
        runIn(folder.path(), kView, args, environmentWith({"SURFACES_DISPLAY=none"}), "\x1b[CsS");
    ASSERT_EQ(run.exitStatus(), 0) << run.err;
    const auto lines = linesOf(run.out);
    ASSERT_EQ(lines.size(), 3u) << run.out;
    EXPECT_EQ(lines[0], "saved surfaces-view-1.png");
    EXPECT_EQ(lines[1], "saved surfaces-view-1.svg");
    // The printed command carries the frame's options as given; run by the shell it writes the
    // saved picture byte for byte, and its SVG the saved drawing, texts and all.
    const ChildResult again =
        runPrintedCommand(folder.path(), lines[2] + " --svg surfaces-view.svg");
    ASSERT_EQ(again.exitStatus(), 0) << again.err;
    EXPECT_EQ(readFile(folder.file("surfaces-view.png")),
              readFile(folder.file("surfaces-view-1.png")));
    const std::string svg = readFile(folder.file("surfaces-view-1.svg"));
    EXPECT_EQ(readFile(folder.file("surfaces-view.svg")), svg);
    EXPECT_NE(svg.find(">ripple \xc3\xa9</text>"), std::string::npos);
    const DecodedPng png = decodePng(readFile(folder.file("surfaces-view-1.png")));
    ASSERT_TRUE(png.ok) << png.error;
    ASSERT_EQ(png.palette.size(), 256u);
    EXPECT_EQ(png.palette[255], 0xFFFFFFu);  // the frame's colour
    EXPECT_NE(std::find(png.indices.begin(), png.indices.end(), 255), png.indices.end());
}

// h and f on a formula's framed plot keep the frame, as the render tool draws it opaque, and a
// takes the axes and key away from the opaque plot as from the see-through one: every save is
// the render tool's picture (PNG and SVG) at the printed view with the flags of its moment.
TEST(ViewerOffScreen, HAndFOnAFramedPlotKeepTheFrameAsTheRenderToolDrawsIt) {
    ScratchFolder folder;
    const std::vector<std::string> args{"--surface",    "exp(-(x^2+y^2))", "--x=-2,2,0.1",
                                        "--y=-2,2,0.1", "--title",         "bell"};
    const ChildResult run =
        runIn(folder.path(), kView, args, environmentWith({"SURFACES_DISPLAY=none"}), "hsSfsSas");
    ASSERT_EQ(run.exitStatus(), 0) << run.err;
    const auto lines = linesOf(run.out);
    ASSERT_EQ(lines.size(), 6u) << run.out;
    EXPECT_EQ(lines[4], "saved surfaces-view-3.png");
    const std::string& printed = lines[5];
    EXPECT_NE(printed.find(" --no-axes "), std::string::npos) << printed;
    EXPECT_NE(printed.find(" --hidden --fill "), std::string::npos) << printed;
    const size_t view = printed.find("--view=");
    ASSERT_NE(view, std::string::npos) << printed;
    const std::string viewArg = printed.substr(view, printed.find(' ', view) - view);
    const struct {
        const char* file;
        std::vector<std::string> flags;
    } saves[] = {{"surfaces-view-1.png", {"--hidden"}},
                 {"surfaces-view-1.svg", {"--hidden"}},
                 {"surfaces-view-2.png", {"--hidden", "--fill"}},
                 {"surfaces-view-2.svg", {"--hidden", "--fill"}},
                 {"surfaces-view-3.png", {"--no-axes", "--hidden", "--fill"}}};
    for (const auto& save : saves) {
        std::vector<std::string> expected = args;
        expected.push_back(viewArg);
        expected.insert(expected.end(), save.flags.begin(), save.flags.end());
        const std::string file(save.file);
        const bool svg = file.substr(file.size() - 3) == "svg";
        expected.insert(expected.end(), {svg ? "--svg" : "--png", folder.file("expected")});
        ChildRequest request;
        request.program = kRender;
        request.args = expected;
        ASSERT_EQ(runChild(request).exitStatus(), 0);
        EXPECT_TRUE(readFile(folder.file(save.file)) == readFile(folder.file("expected"))) << file;
    }
    // The frame is there: its colour and its texts.
    const DecodedPng png = decodePng(readFile(folder.file("surfaces-view-2.png")));
    ASSERT_TRUE(png.ok) << png.error;
    EXPECT_NE(std::find(png.indices.begin(), png.indices.end(), 255), png.indices.end());
    EXPECT_NE(readFile(folder.file("surfaces-view-2.svg")).find(">bell</text>"), std::string::npos);
    // The printed command, run by the shell, writes the last picture byte for byte.
    const ChildResult again = runPrintedCommand(folder.path(), printed);
    ASSERT_EQ(again.exitStatus(), 0) << again.err;
    EXPECT_TRUE(readFile(folder.file("surfaces-view.png")) ==
                readFile(folder.file("surfaces-view-3.png")));
}

TEST(ViewerOffScreen, AKeyTakesThePlotsAxesAwayAndThePrintedCommandSaysSo) {
    ScratchFolder folder;
    const std::vector<std::string> args{"--surface", "x*y", "--x=-1,1,0.1", "--y=-1,1,0.1",
                                        "--axes"};
    const ChildResult run =
        runIn(folder.path(), kView, args, environmentWith({"SURFACES_DISPLAY=none"}), "as");
    ASSERT_EQ(run.exitStatus(), 0) << run.err;
    const auto lines = linesOf(run.out);
    ASSERT_EQ(lines.size(), 2u) << run.out;
    // The given --axes is the viewer's to change: the command carries the state shown.
    EXPECT_EQ(lines[1].find("--axes"), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find(" --no-axes "), std::string::npos) << lines[1];
    const ChildResult again = runPrintedCommand(folder.path(), lines[1]);
    ASSERT_EQ(again.exitStatus(), 0) << again.err;
    EXPECT_EQ(readFile(folder.file("surfaces-view.png")),
              readFile(folder.file("surfaces-view-1.png")));
    // Still a plot in its fitted box, without its numbers: the frame's colour is not drawn.
    const DecodedPng png = decodePng(readFile(folder.file("surfaces-view-1.png")));
    ASSERT_TRUE(png.ok) << png.error;
    EXPECT_EQ(std::find(png.indices.begin(), png.indices.end(), 255), png.indices.end());
}
