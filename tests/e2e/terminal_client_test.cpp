// The program in real terminal emulators under a private X server: xterm as a VT340 at several
// fonts, plain xterm, mlterm, kitty, and foot inside weston. The protocol is the automatic choice;
// the screenshot's picture must be scene b as the render tool draws it, pixel for pixel, and the
// terminal must be given back as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "raster/palette.h"
#include "tests/support/child_exit.h"
#include "tests/support/file_contents.h"
#include "tests/support/monotonic_ms.h"
#include "tests/support/on_path.h"
#include "tests/support/picture_search.h"
#include "tests/support/png_reader.h"
#include "tests/support/rgb_image.h"
#include "tests/support/run_command.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/xvfb_server.h"

extern char** environ;

namespace {
constexpr int kPictureWaitMs = 45 * 1000;  // scene b, drawn and sent, on a loaded machine
constexpr int kEndWaitMs = 20 * 1000;
// How far right and down of the screen's corner a terminal's border, padding and scroll bar may
// put the text area.
constexpr int kBorderReach = 40;

// A program started in the background with extra environment, ended and reaped with the test.
class Background {
public:
    Background(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv) {
        std::vector<std::string> environment = extraEnv;
        for (char** e = environ; *e != nullptr; ++e) environment.push_back(*e);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        std::vector<char*> env;
        for (const std::string& e : environment) env.push_back(const_cast<char*>(e.c_str()));
        env.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // A process group of its own, so that the terminal's children go with it.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        if (posix_spawnp(&pid_, args[0], &actions, &attributes, args.data(), env.data()) != 0) {
            pid_ = -1;
        }
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Background() {
        if (pid_ <= 0) return;
        kill(-pid_, SIGTERM);
        int status = 0;
        if (!waitForExit(pid_, 5000, status)) {
            kill(-pid_, SIGKILL);
            killAndReap(pid_);
        }
        kill(-pid_, SIGKILL);  // anything of the group left behind
    }
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;
    bool started() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

enum class Expect { exact, rounded, symbols };

struct Client {
    const char* name;
    const char* program;            // what must be installed
    std::vector<std::string> argv;  // the terminal, up to the command it runs
    std::vector<std::string> env;
    const char* windowClass;  // the X window to type into
    Expect expect;
    int scale;
    bool weston = false;  // the terminal runs in weston on the X server
};

std::vector<Client> clients() {
    // Each xterm holds the screen once and two rows, but not twice; the last one also twice, but
    // xterm shows no sixel image larger than its maxGraphicSize (1000 x 1000 unless set), which
    // it tells when asked, so the picture stays at once.
    auto vt340 = [](const char* name, const char* font, const char* geometry) {
        return Client{name,
                      "xterm",
                      {"xterm", "-ti", "vt340", "-xrm", "XTerm*maxGraphicSize: 1000x1000", "-fn",
                       font, "-b", "0", "-geometry", geometry, "-e", "sh", "-c"},
                      {},
                      "xterm",
                      Expect::rounded,
                      1};
    };
    auto kitty = [](const char* name, const char* width, const char* height, int scale) {
        return Client{
            name,
            "kitty",
            {"kitty", "--config", "NONE", "-o", std::string("initial_window_width=") + width, "-o",
             std::string("initial_window_height=") + height, "-o", "remember_window_size=no", "sh",
             "-c"},
            {"LIBGL_ALWAYS_SOFTWARE=1"},
            "kitty",
            Expect::exact,
            scale};
    };
    return {
        vt340("xterm vt340 6x13", "6x13", "109x40+0+0"),
        vt340("xterm vt340 7x14", "7x14", "94x38+0+0"),
        vt340("xterm vt340 9x18", "-misc-fixed-medium-r-normal--18-120-100-100-c-90-iso8859-1",
              "74x30+0+0"),
        vt340("xterm vt340 10x20", "10x20", "66x27+0+0"),
        vt340("xterm vt340 6x13 room for twice", "6x13", "216x77+0+0"),
        {"plain xterm",
         "xterm",
         {"xterm", "-fn", "6x13", "-b", "0", "-geometry", "109x40+0+0", "-e", "sh", "-c"},
         {},
         "xterm",
         Expect::symbols,
         1},
        {"mlterm",
         "mlterm",
         {"mlterm", "-g", "70x29+0+0", "-e", "sh", "-c"},
         {},
         "mlterm",
         Expect::rounded,
         1},
        kitty("kitty", "760", "600", 1),
        kitty("kitty twice", "1320", "1080", 2),
        kitty("kitty thrice", "1980", "1620", 3),
        {"foot in weston", "foot", {"foot", "sh", "-c"}, {}, "", Expect::rounded, 1, true},
    };
}

std::string quoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

RgbImage screenshot() {
    return readPpm(runCommand({"import", "-window", "root", "-depth", "8", "ppm:-"}).out);
}

RgbImage expectedScene(const ScratchFolder& dir, int scale) {
    const std::string path = dir.file("expected.png");
    if (runCommand({SURFACES_RENDER_PROGRAM, "b", "--png", path}).status != 0) return {};
    const RgbPng png = readPngRgb(path);
    if (!png.ok) return {};
    RgbImage image{static_cast<int>(png.width) * scale, static_cast<int>(png.height) * scale, {}};
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const size_t at =
                (static_cast<size_t>(y / scale) * png.width + static_cast<size_t>(x / scale)) * 3;
            image.rgb.insert(image.rgb.end(), png.pixels.begin() + static_cast<long>(at),
                             png.pixels.begin() + static_cast<long>(at + 3));
        }
    }
    return image;
}

// Palette colours with at least `least` pixels in the top-left `width` x `height` of the shot,
// each channel within `tolerance` of the colour (a 256-colour terminal's cube has 175 for 0xAA).
int paletteColorsShown(const RgbImage& shot, int width, int height, int least, int tolerance) {
    std::vector<int> counts(kPaletteSize, 0);
    for (int y = 0; y < height && y < shot.height; ++y) {
        for (int x = 0; x < width && x < shot.width; ++x) {
            const uint8_t* p = &shot.rgb[(static_cast<size_t>(y) * static_cast<size_t>(shot.width) +
                                          static_cast<size_t>(x)) *
                                         3];
            const int nearest = nearestPaletteColor(p);
            const PaletteColor& c = kPalette[nearest];
            if (std::abs(c.red - p[0]) <= tolerance && std::abs(c.green - p[1]) <= tolerance &&
                std::abs(c.blue - p[2]) <= tolerance) {
                ++counts[static_cast<size_t>(nearest)];
            }
        }
    }
    int shown = 0;
    for (const int count : counts) shown += count >= least;
    return shown;
}

bool waitForFile(const std::string& path, int timeoutMs) {
    const long long end = nowMs() + timeoutMs;
    while (nowMs() < end) {
        if (access(path.c_str(), F_OK) == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// Named in test output by its name, not its bytes.
void PrintTo(const Client& client, std::ostream* out) {
    *out << client.name << " at " << client.scale << "x";
}

class TerminalClient : public testing::TestWithParam<Client> {};

TEST_P(TerminalClient, ShowsSceneBExactlyAndGivesTheTerminalBack) {
    const Client& client = GetParam();
    for (const char* tool : {"Xvfb", "xdotool", "import", client.program}) {
        if (!onPath(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    if (client.weston && !onPath("weston")) GTEST_SKIP() << "weston is not installed";
    ScratchFolder dir;
    // Room for the largest picture: three times the screen.
    XvfbServer xvfb(client.scale >= 3 ? "2400x1800x24" : "1600x1200x24");
    ASSERT_NE(xvfb.name(), "") << "Xvfb did not start";

    // The program sees no desktop, so the terminal shows the screen; its settings are kept
    // before and after, from inside the terminal.
    const std::string command =
        "stty -g > " + quoted(dir.file("before")) +
        "; env -u DISPLAY -u WAYLAND_DISPLAY -u SURFACES_DISPLAY -u SURFACES_TERMINAL -u "
        "SURFACES_SNAPSHOT " +
        quoted(SURFACES_PROGRAM) + "; echo $? > " + quoted(dir.file("status")) + "; stty -g > " +
        quoted(dir.file("after")) + "; sleep 2";
    std::vector<std::string> argv = client.argv;
    argv.push_back(command);

    std::unique_ptr<Background> weston;
    std::vector<std::string> env = client.env;
    std::string windowClass = client.windowClass;
    if (client.weston) {
        const std::string runtime = dir.file("runtime");
        mkdir(runtime.c_str(), 0700);
        // The terminal repeats a key that weston says is held longer than its repeat delay
        // (400 ms unless set): on a loaded machine the typed key's release can come that late,
        // and a repeated "b" would end the program as soon as the picture is drawn.
        const std::string config = dir.file("weston.ini");
        makeFile(config, "[keyboard]\nrepeat-rate=0\n", 0600);
        weston = std::make_unique<Background>(
            std::vector<std::string>{"weston", "--backend=x11-backend.so", "--use-pixman",
                                     "--width=900", "--height=700", "--shell=kiosk-shell.so",
                                     "--socket=surfaces-test", "--idle-time=0",
                                     "--config=" + config},
            std::vector<std::string>{"XDG_RUNTIME_DIR=" + runtime});
        if (!waitForFile(runtime + "/surfaces-test", 20000)) {
            GTEST_SKIP() << "weston did not start on the X server";
        }
        env.push_back("XDG_RUNTIME_DIR=" + runtime);
        env.push_back("WAYLAND_DISPLAY=surfaces-test");
        windowClass = "weston";
    }
    Background terminal(argv, env);
    ASSERT_TRUE(terminal.started());
    if (!waitForFile(dir.file("before"), 30000)) {
        GTEST_SKIP() << client.name << " did not start here (no shell ran inside it)";
    }
    const std::string window =
        runCommand({"xdotool", "search", "--sync", "--onlyvisible", "--class", windowClass}, 20000)
            .out;
    ASSERT_NE(window, "") << "no window of class " << windowClass;
    const std::string id = window.substr(0, window.find('\n'));
    // In weston the terminal may be given the keyboard late or not at all on a loaded machine
    // (its cursor stays hollow and every key goes nowhere); a click on it makes weston's shell
    // give it the keyboard. A click is no key to the program. Weston draws the pointer into its
    // output, so the click is at the far corner, away from where the picture will be.
    const auto focus = [&] {
        runCommand({"xdotool", "windowfocus", "--sync", id});
        if (client.weston) {
            runCommand({"xdotool", "mousemove", "--window", id, "880", "680", "click", "1"});
        }
    };
    focus();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the menu's wait
    runCommand({"xdotool", "type", "--delay", "100", "b"});
    long long typedAt = nowMs();
    int typedAgain = 0;

    const RgbImage expected = expectedScene(dir, client.scale);
    ASSERT_GT(expected.width, 0) << "the render tool drew nothing";
    PictureMatch match;
    RgbImage shot, before;
    long long changedAt = nowMs();
    const long long end = nowMs() + kPictureWaitMs;
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        shot = screenshot();
        if (!compareImages(shot, before).empty()) changedAt = nowMs();
        before = shot;
        bool shown = false;
        if (client.expect == Expect::symbols) {
            match = findPicture(shot, expected, kBorderReach, true);
            shown = paletteColorsShown(shot, expected.width, expected.height, 200, 12) >= 10;
        } else {
            match = findPicture(shot, expected, kBorderReach, client.expect == Expect::rounded);
            shown = match.differing == 0;
        }
        if (shown) break;
        // On a busy machine a compositor may give the terminal the keyboard a moment late, and
        // a key typed before then goes nowhere: while the screen stands still without the
        // picture, the key is typed again. (A menu shot taken before typing would not do: the
        // terminal may still be drawing it then, and that half-drawn screen never comes back.)
        if (typedAgain < 3 && nowMs() - typedAt > 3000 && nowMs() - changedAt > 3000) {
            focus();
            runCommand({"xdotool", "type", "--delay", "100", "b"});
            typedAt = nowMs();
            ++typedAgain;
        }
    } while (nowMs() < end);
    if (client.expect == Expect::symbols) {
        // Symbols: the picture is there in its colours, but drawn in cells, not as the image.
        EXPECT_GE(paletteColorsShown(shot, expected.width, expected.height, 200, 12), 10);
        EXPECT_NE(match.differing, 0) << "an image where symbols were expected";
    } else {
        EXPECT_EQ(match.differing, 0) << client.name << ": " << describeMatch(match);
    }

    // The last key, again a few times if it too went nowhere; once the program has ended, the
    // shell that ran it only waits.
    bool ended = false;
    for (int attempt = 0; attempt < 4 && !ended; ++attempt) {
        runCommand({"xdotool", "type", "--delay", "100", "q"});
        ended = waitForFile(dir.file("after"), kEndWaitMs / 4);
    }
    ASSERT_TRUE(ended) << "the program did not end";
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(readFile(dir.file("status")), "0\n");
    EXPECT_EQ(readFile(dir.file("after")), readFile(dir.file("before")));
}

std::string clientName(const testing::TestParamInfo<Client>& info) {
    std::string name = std::string(info.param.name) + "_" + std::to_string(info.index);
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Clients, TerminalClient, testing::ValuesIn(clients()), clientName);

}  // namespace
