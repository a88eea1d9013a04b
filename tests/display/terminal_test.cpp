// The terminal back end: the picture's layout and sampling, the choice of protocol, the bytes it
// writes to a pseudo-terminal (sixel read back pixel by pixel), and symbols as tmux shows them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "graphics/display.h"
#include "graphics/terminal_format.h"
#include "graphics/terminal_picture.h"
#include "raster/palette.h"
#include "tests/display/pictures.h"
#include "tests/display/pty_output.h"
#include "tests/display/rgb_image.h"
#include "tests/display/run_command.h"
#include "tests/display/sixel_decoder.h"
#include "tests/support/on_path.h"

namespace {
// Tests the terminal back end in widening circles: layout, sampling and format choice as direct
// calls, then a display writing to a pseudo-terminal whose bytes are decoded, and last a probe
// program drawing in a tmux pane. The display is chosen through the process environment, which the
// fixture resets before each of its tests because they overwrite it. A PtyOutput has to exist
// before the display is opened, and its finish() yields the bytes that the checks then read.
const std::string kClosingLine = "All done! hit a key";

// --- Layout -------------------------------------------------------------------------------

TEST(TerminalLayout, ImagesScaleByWholeStepsWhenOneFitsAndShrinkOtherwise) {
    // The last argument of pictureLayout keeps rows free below the picture. In the fourth case 22
    // of 24 rows remain, 440 pixels high; 440 * 4 / 3 gives a width of 586, which touches 59
    // columns of 10 pixels.
    const struct {
        TerminalSize size;
        int pictureWidth, pictureHeight, columns, rows;
    } cases[] = {
        {{64, 26, 10, 20}, 640, 480, 64, 24},     // exactly once, two rows left below
        {{128, 50, 10, 20}, 1280, 960, 128, 48},  // exactly twice
        {{200, 52, 10, 20}, 1280, 960, 128, 48},  // wide: twice, not 2.08 times
        {{80, 24, 10, 20}, 586, 440, 59, 22},     // shrunk to the height left
        {{80, 24, 8, 16}, 469, 352, 59, 22},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size.columns) + "x" + std::to_string(c.size.rows));
        const PictureLayout layout = pictureLayout(c.size, TerminalProtocol::sixel, 2);
        EXPECT_EQ(layout.pictureWidth, c.pictureWidth);
        EXPECT_EQ(layout.pictureHeight, c.pictureHeight);
        EXPECT_EQ(layout.columns, c.columns);
        EXPECT_EQ(layout.rows, c.rows);
        // The layout's own size covers whole cells and so can exceed the picture: 59 columns of 10
        // pixels are 590 wide around a picture of 586.
        EXPECT_EQ(layout.width, c.columns * c.size.cellWidth);
        EXPECT_EQ(layout.height, c.rows * c.size.cellHeight);
        EXPECT_EQ(layout.reach, 0);
    }
}

TEST(TerminalLayout, SymbolsKeepTheShapeAndLeaveTheRowsBelow) {
    const TerminalSize sizes[] = {{80, 24, 10, 20}, {100, 40, 10, 20}, {300, 80, 8, 16},
                                  {40, 60, 10, 20}, {20, 5, 9, 18},    {1000, 300, 4, 8}};
    for (const TerminalSize& size : sizes) {
        SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
        const PictureLayout layout = pictureLayout(size, TerminalProtocol::symbols, 2);
        // Zero columns would mean no picture and would slip through the upper bounds below. The
        // tightest size here, 20 x 5, still leaves three rows to draw in.
        ASSERT_GE(layout.columns, 1);
        EXPECT_LE(layout.columns, size.columns);
        EXPECT_LE(layout.rows, size.rows - 2);
        // 4:3 in pixels, to within one cell either way.
        const double width = layout.columns * size.cellWidth;
        const double height = layout.rows * size.cellHeight;
        // Each side may be off by a cell, and an error in height counts 4/3 in width. For cells of
        // 10 x 20 the tolerance is 10 + 26.7 = 36.7 pixels.
        EXPECT_NEAR(width, height * 4 / 3, size.cellWidth + size.cellHeight * 4.0 / 3);
        // One side (nearly) fills the room.
        EXPECT_TRUE(layout.columns >= size.columns - 1 || layout.rows >= size.rows - 3);
        // Symbols are sampled at 8 x 8 per cell whatever the cell measures in pixels, so the
        // sample grid need not be 4:3 even though the picture on the terminal is.
        EXPECT_EQ(layout.width, layout.columns * 8);
        EXPECT_EQ(layout.height, layout.rows * 8);
        EXPECT_EQ(layout.reach, 1);
    }
}

TEST(TerminalLayout, NoRoomGivesNoPicture) {
    for (const TerminalProtocol protocol : {TerminalProtocol::symbols, TerminalProtocol::sixel}) {
        // Two rows with two kept free leave nothing to draw in, and neither does a width of zero.
        // Zero columns is how the layout reports this.
        EXPECT_EQ(pictureLayout({80, 2, 10, 20}, protocol, 2).columns, 0);
        EXPECT_EQ(pictureLayout({0, 24, 10, 20}, protocol, 2).columns, 0);
    }
}

// --- Sampling -----------------------------------------------------------------------------

TEST(TerminalSampling, WholeEnlargementRepeatsEveryPixel) {
    const Screen& screen = patternScreen();
    const std::vector<uint8_t> samples = sampleScreen(screen, 1280, 960, 0);
    long wrong = 0;
    for (int y = 0; y < 960; ++y) {
        for (int x = 0; x < 1280; ++x) {
            // At twice the size, samples (6, 4) to (7, 5) must all equal screen pixel (3, 2).
            // Mismatches are counted so that a fault gives one failure instead of up to 1228800.
            wrong += samples[static_cast<size_t>(y * 1280 + x)] !=
                     screen.pixels[(y / 2) * kScreenWidth + x / 2];
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(TerminalSampling, ShrinkingLosesNoLine) {
    const Screen& screen = sceneAScreen();
    // 472 x 176 is the symbols grid of 59 x 22 cells at 8 samples each, which shrinks the two
    // directions by different ratios. 320 x 240 halves exactly, while 101 x 77 divides neither
    // side evenly.
    const struct { int width, height; } sizes[] = {{586, 440}, {472, 176}, {320, 240}, {101, 77}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
        const std::vector<uint8_t> samples = sampleScreen(screen, s.width, s.height, 0);
        // Every screen pixel that is lit lies under a lit sample.
        long lost = 0;
        for (int y = 0; y < kScreenHeight; ++y) {
            for (int x = 0; x < kScreenWidth; ++x) {
                if (screen.pixels[y * kScreenWidth + x] == 0) continue;
                // The sample whose span [i * 640 / n, (i + 1) * 640 / n) holds the pixel.
                const int sx = ((x + 1) * s.width - 1) / kScreenWidth;
                const int sy = ((y + 1) * s.height - 1) / kScreenHeight;
                lost += samples[static_cast<size_t>(sy * s.width + sx)] == 0;
            }
        }
        EXPECT_EQ(lost, 0);
    }
}

TEST(TerminalSampling, ReachWidensLinesOverBlackOnly) {
    Screen screen{};
    screen.pixels[240 * kScreenWidth + 320] = 9;
    screen.pixels[240 * kScreenWidth + 322] = 4;  // lit already: keeps its own colour
    const std::vector<uint8_t> samples = sampleScreen(screen, 640, 480, 1);
    auto at = [&](int x, int y) { return samples[static_cast<size_t>(y * 640 + x)]; };
    // Column 321 is black and within reach of both lit pixels, so this block also settles which
    // one wins there: 9, not the 4 at column 322.
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) EXPECT_EQ(at(320 + dx, 240 + dy), 9) << dx << "," << dy;
    }
    EXPECT_EQ(at(322, 240), 4);
    EXPECT_EQ(at(323, 240), 4);
    // Two pixels away stays black, so a widened sample must not itself be widened further.
    EXPECT_EQ(at(318, 240), 0);
    EXPECT_EQ(at(320, 238), 0);
}

// --- Protocol and colours -----------------------------------------------------------------

struct FormatCase {
    std::vector<std::string> environment;
    TerminalProtocol protocol;
    TerminalColors colors;
};

// Builds a null-terminated pointer array in the shape of environ, so a case needs no change to the
// real environment. The pointers lead into the local copy, which must not change once they are
// taken and lives until the call returns.
TerminalFormat choose(const std::vector<std::string>& environment, std::string& note) {
    std::vector<std::string> copy = environment;
    std::vector<char*> pointers;
    for (std::string& entry : copy) pointers.push_back(entry.data());
    pointers.push_back(nullptr);
    return chooseTerminalFormat(pointers.data(), note);
}

TEST(TerminalFormat, FollowsTheTerminalAndTheSetting) {
    using P = TerminalProtocol;
    using C = TerminalColors;
    // Forcing a protocol leaves the colours to the other variables: xterm-kitty keeps direct
    // colour when symbols are forced, and xterm stays at colors240 with sixel, kitty and iterm
    // alike.
    const FormatCase cases[] = {
        {{"TERM=xterm-kitty"}, P::kitty, C::direct},
        {{"TERM=xterm-256color", "TERM_PROGRAM=iTerm.app"}, P::iterm, C::direct},
        {{"TERM=mlterm"}, P::sixel, C::colors240},
        {{"TERM=foot"}, P::sixel, C::colors240},
        {{"TERM=xterm-256color"}, P::symbols, C::direct},
        {{"TERM=xterm"}, P::symbols, C::colors240},
        {{"TERM=linux"}, P::symbols, C::colors16},
        // tmux passes no images through; only symbols are left.
        {{"TERM=foot", "TMUX=/tmp/tmux-0/default,1,0"}, P::symbols, C::colors240},
        {{"TERM=tmux-256color", "TMUX=/tmp/tmux-0/default,1,0"}, P::symbols, C::colors240},
        // The setting wins over detection, tmux included.
        {{"TERM=xterm", "SURFACES_TERMINAL=sixel"}, P::sixel, C::colors240},
        {{"TERM=xterm-kitty", "SURFACES_TERMINAL=symbols"}, P::symbols, C::direct},
        {{"TERM=xterm", "SURFACES_TERMINAL=kitty", "TMUX=x"}, P::kitty, C::colors240},
        {{"TERM=xterm", "SURFACES_TERMINAL=iterm"}, P::iterm, C::colors240},
    };
    for (const FormatCase& c : cases) {
        std::string trace;
        for (const std::string& e : c.environment) trace += e + " ";
        SCOPED_TRACE(trace);
        std::string note;
        const TerminalFormat format = choose(c.environment, note);
        // Names are compared rather than enum values so that a failure prints something readable.
        EXPECT_EQ(protocolName(format.protocol), std::string(protocolName(c.protocol)));
        EXPECT_EQ(static_cast<int>(format.colors), static_cast<int>(c.colors));
        // A setting that is understood, or absent, must leave no message for the user.
        EXPECT_EQ(note, "");
    }
}

TEST(TerminalFormat, UnknownSettingIsNotedAndTheChoiceIsAutomatic) {
    std::string note;
    // The value is one letter away from a valid one. Detection picks sixel for mlterm anyway, so
    // the note is what shows that the setting was rejected and not matched loosely.
    const TerminalFormat format = choose({"TERM=mlterm", "SURFACES_TERMINAL=sixels"}, note);
    EXPECT_EQ(format.protocol, TerminalProtocol::sixel);
    EXPECT_NE(note.find("SURFACES_TERMINAL=sixels"), std::string::npos) << note;
    EXPECT_NE(note.find("sixel, kitty, iterm or symbols"), std::string::npos) << note;
}

// --- The display on a pseudo-terminal -----------------------------------------------------

class TerminalDisplayTest : public testing::Test {
protected:
    // Without this, a developer running the tests inside tmux, or a protocol forced by the
    // preceding test, would change which format the display chooses.
    void SetUp() override {
        setenv("TERM", "xterm-256color", 1);
        unsetenv("TMUX");
        unsetenv("SURFACES_TERMINAL");
    }
};

// Makes terminal output fit for a failure message: the first 40 bytes, with ESC spelled out so
// that printing them does not steer the terminal the tests run in.
std::string escaped(const std::string& bytes) {
    std::string out;
    for (const char c : bytes.substr(0, 40)) {
        if (c == '\x1b') {
            out += "\\e";
        } else {
            out += c;
        }
    }
    return out;
}

TEST_F(TerminalDisplayTest, SixelReadsBackAsTheScreenOnceAndTwice) {
    setenv("SURFACES_TERMINAL", "sixel", 1);
    const Screen& screen = sceneAScreen();
    const struct { int columns, rows, scale; } cases[] = {{64, 26, 1}, {128, 50, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE("scale " + std::to_string(c.scale));
        // Cells are 10 x 20 pixels, so 64 x 26 cells make 640 x 520 and hold the screen once above
        // two spare rows; 128 x 50 cells hold it twice.
        PtyOutput terminal(c.columns, c.rows, c.columns * 10, c.rows * 20);
        ASSERT_TRUE(terminal.ready());
        std::string reason;
        std::unique_ptr<Display> display = openTerminalDisplay(reason);
        if (display) {
            display->show(screen);
            std::printf("%s\n", kClosingLine.c_str());
        }
        // The bytes are collected before the display is asserted, so a failed opening also goes
        // through finish() before the test returns.
        const std::string bytes = terminal.finish();
        ASSERT_TRUE(display) << reason;

        // Cleared on entering the mode, then the image from the top-left corner.
        const std::string start = "\x1b[H\x1b[2J\x1b[H\x1b[J\x1bP";
        ASSERT_EQ(bytes.compare(0, start.size(), start), 0) << escaped(bytes);
        const SixelPicture picture = decodeSixel(bytes);
        ASSERT_EQ(picture.error, "");
        EXPECT_EQ(picture.unpainted, 0);
        RgbImage numbers = picture.image;
        // Sixel gives colour components as percentages, so 8-bit values come back slightly off.
        // Snapping each pixel to its nearest palette entry removes that rounding and still exposes
        // a pixel of the wrong colour.
        for (size_t i = 0; i < numbers.rgb.size(); i += 3) {
            const PaletteColor& p = kPalette[nearestPaletteColor(&numbers.rgb[i])];
            numbers.rgb[i] = p.red;
            numbers.rgb[i + 1] = p.green;
            numbers.rgb[i + 2] = p.blue;
        }
        EXPECT_EQ(
            compareImages(numbers, expectedPicture(screen, c.scale, 640 * c.scale, 480 * c.scale)),
            "");
        // Then the cursor under the picture, where the closing line goes.
        const std::string end =
            "\x1b\\\x1b[" + std::to_string(24 * c.scale + 1) + ";1H" + kClosingLine + "\n";
        // The sizes are unsigned, so subtracting from shorter output would wrap around and make
        // substr throw.
        ASSERT_GE(bytes.size(), end.size());
        EXPECT_EQ(bytes.substr(bytes.size() - end.size()), end);
    }
}

// Collects six bits per character and emits a byte whenever eight are there. For "SU" the values
// 18 and 20 make 1172; shifted right by the four spare bits that is 73, the letter I. Padding and
// other characters are skipped, and bits left at the end are dropped.
std::string decodeBase64(const std::string& text) {
    std::string bytes;
    unsigned buffer = 0;
    int bits = 0;
    for (const char c : text) {
        int value = -1;
        if (c >= 'A' && c <= 'Z') value = c - 'A';
        if (c >= 'a' && c <= 'z') value = c - 'a' + 26;
        if (c >= '0' && c <= '9') value = c - '0' + 52;
        if (c == '+') value = 62;
        if (c == '/') value = 63;
        if (value < 0) continue;
        buffer = (buffer << 6) | static_cast<unsigned>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<char>((buffer >> bits) & 0xFF));
        }
    }
    return bytes;
}

// Runs the display with the protocol forced on a terminal of 64 x 26 cells of 10 x 20 pixels,
// where the picture fits exactly once; returns what it wrote.
std::string showForced(const char* protocol, const Screen& screen, std::string& reason) {
    // The forced protocol stays in the environment after the return; the fixture clears it before
    // its next test.
    setenv("SURFACES_TERMINAL", protocol, 1);
    PtyOutput terminal(64, 26, 640, 520);
    std::unique_ptr<Display> display = openTerminalDisplay(reason);
    if (display) display->show(screen);
    // An empty result means that the display did not open, and the reason then holds why. Callers
    // check for this before looking at the bytes.
    return display ? terminal.finish() : "";
}

TEST_F(TerminalDisplayTest, KittyCarriesTheScreenInItsExactColours) {
    const Screen& screen = sceneAScreen();
    std::string reason;
    const std::string bytes = showForced("kitty", screen, reason);
    ASSERT_NE(bytes, "") << reason;
    const std::string start = "\x1b[H\x1b[2J\x1b[H\x1b[J\x1b_Ga=T,f=32,s=640,v=480,c=64,r=24,";
    ASSERT_EQ(bytes.compare(0, start.size(), start), 0) << escaped(bytes);
    // The image travels as base64 RGBA in chunks: ESC _ G [keys] ; data ESC \.
    std::string rgba;
    for (size_t at = bytes.find("\x1b_G"); at != std::string::npos;
         at = bytes.find("\x1b_G", at + 1)) {
        const size_t end = bytes.find("\x1b\\", at);
        ASSERT_NE(end, std::string::npos);
        const size_t data = bytes.find(';', at);
        // A chunk without data has its next semicolon in a later chunk, or none at all, and is
        // passed over. Bits do not carry over between calls of decodeBase64, so each chunk must
        // hold whole groups of four characters for the total below to come out right.
        if (data < end) rgba += decodeBase64(bytes.substr(data + 1, end - data - 1));
    }
    ASSERT_EQ(rgba.size(), 640u * 480u * 4u);
    RgbImage image{640, 480, {}};
    for (size_t i = 0; i < rgba.size(); i += 4) {
        // Only red, green and blue are kept; the fourth byte of each pixel is alpha, which this
        // comparison leaves out.
        for (size_t k = 0; k < 3; ++k) image.rgb.push_back(static_cast<uint8_t>(rgba[i + k]));
    }
    EXPECT_EQ(compareImages(image, expectedPicture(screen, 1, 640, 480)), "");
    // The last seven bytes put the cursor on row 25, just below the 24 rows of the picture.
    EXPECT_EQ(bytes.substr(bytes.size() - 7), "\x1b[25;1H");
}

TEST_F(TerminalDisplayTest, ITermGetsOneInlineImageOfThePictureSize) {
    std::string reason;
    const std::string bytes = showForced("iterm", sceneAScreen(), reason);
    ASSERT_NE(bytes, "") << reason;
    const std::string start =
        "\x1b[H\x1b[2J\x1b[H\x1b[J\x1b]1337;File=inline=1;width=64;height=24;"
        "preserveAspectRatio=0:";
    ASSERT_EQ(bytes.compare(0, start.size(), start), 0) << escaped(bytes);
    // The bell ends the image sequence. Only the cursor move may follow it, so the comparison at
    // the end would also catch a second image.
    const size_t bell = bytes.find('\a', start.size());
    ASSERT_NE(bell, std::string::npos);
    // A TIFF file, little-endian.
    EXPECT_EQ(decodeBase64(bytes.substr(start.size(), 8)).substr(0, 4), std::string("II*\0", 4));
    EXPECT_EQ(bytes.substr(bell + 1), "\x1b[25;1H");
}

TEST_F(TerminalDisplayTest, PrintsOnlyWhenTheScreenChanged) {
    Screen screen{};
    PtyOutput terminal(80, 24, 0, 0);
    ASSERT_TRUE(terminal.ready());
    std::string reason;
    std::unique_ptr<Display> display = openTerminalDisplay(reason);
    auto step = [&](const Screen& s) { display->show(s); };
    if (display) {
        // Four calls follow, and two of them must print nothing: this one, because a black screen
        // matches the cleared terminal, and the third, because nothing changed since the second.
        step(screen);  // still black, as the cleared terminal
        screen.pixels[1000] = 12;
        step(screen);
        step(screen);  // unchanged
        screen.pixels[2000] = 3;
        step(screen);
    }
    const std::string bytes = terminal.finish();
    ASSERT_TRUE(display) << reason;
    // One clear on entering the mode, then two pictures, each from the top-left corner.
    size_t pictures = 0;
    // The clear on entry is ESC[2J, not ESC[J, so this pattern does not match it and counts
    // pictures alone.
    for (size_t at = bytes.find("\x1b[H\x1b[J"); at != std::string::npos;
         at = bytes.find("\x1b[H\x1b[J", at + 1)) {
        ++pictures;
    }
    EXPECT_EQ(bytes.compare(0, 7, "\x1b[H\x1b[2J"), 0);
    EXPECT_EQ(pictures, 2u);
}

TEST_F(TerminalDisplayTest, RefusesOutputThatIsNoTerminalOrNoRoom) {
    std::string reason;
    {
        // Text still buffered would otherwise be flushed into /dev/null once the descriptor is
        // swapped.
        std::fflush(stdout);
        const int saved = dup(STDOUT_FILENO);
        const int file = open("/dev/null", O_WRONLY);
        dup2(file, STDOUT_FILENO);
        // Only the outcome is kept here. The expectations wait until standard output is restored,
        // or their failure messages would vanish into /dev/null.
        const bool opened = openTerminalDisplay(reason) != nullptr;
        dup2(saved, STDOUT_FILENO);
        close(saved);
        close(file);
        EXPECT_FALSE(opened);
        EXPECT_EQ(reason, "standard output is not a terminal");
    }
    {
        // Two rows are too few because rows are kept free below the picture. The display must find
        // this out before it writes its first byte.
        PtyOutput terminal(80, 2, 0, 0);
        const bool opened = openTerminalDisplay(reason) != nullptr;
        const std::string bytes = terminal.finish();
        EXPECT_FALSE(opened);
        EXPECT_EQ(reason, "the terminal is too small (80 columns, 2 rows)");
        EXPECT_EQ(bytes, "") << "nothing may be written when the display does not start";
    }
    {
        setenv("TERM", "dumb", 1);
        PtyOutput terminal(80, 24, 0, 0);
        const bool opened = openTerminalDisplay(reason) != nullptr;
        terminal.finish();
        EXPECT_FALSE(opened);
        EXPECT_EQ(reason, "the terminal shows no colours (TERM=dumb)");
    }
}

TEST_F(TerminalDisplayTest, NotesAreToldUnderThePictureWithRoomKeptForThem) {
    setenv("SURFACES_TERMINAL", "sixels", 1);  // unknown: its own note
    const std::string unknown =
        "SURFACES_TERMINAL=sixels: unknown protocol (expected sixel, kitty, iterm or symbols); "
        "choosing automatically\n";
    for (const bool drawn : {true, false}) {
        SCOPED_TRACE(drawn ? "with a picture" : "with a black screen");
        Screen screen{};
        screen.pixels[0] = drawn ? 15 : 0;
        // The first capture covers opening and note(), the second covers show(). Comparing the two
        // proves that messages are held back until the first show() instead of being printed where
        // the picture will go.
        testing::internal::CaptureStderr();
        PtyOutput terminal(80, 24, 0, 0);
        std::string reason;
        std::unique_ptr<Display> display = openTerminalDisplay(reason);
        if (display) display->note("the window cannot show the screen");
        const std::string beforeShow = testing::internal::GetCapturedStderr();
        testing::internal::CaptureStderr();
        if (display) display->show(screen);
        // The second call, with the same screen, must not repeat the notes.
        if (display) display->show(screen);
        const std::string bytes = terminal.finish();
        const std::string afterShow = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(display) << reason;
        EXPECT_EQ(beforeShow, "");
        // The note raised while opening comes first, then the one added by the caller.
        EXPECT_EQ(afterShow, unknown + "the window cannot show the screen\n");
        if (drawn) {
            // Two rows for the notes besides the closing line and the cursor's line.
            const int rows = pictureLayout({80, 24, 10, 20}, TerminalProtocol::symbols, 4).rows;
            const std::string end = "\x1b[" + std::to_string(rows + 1) + ";1H";
            ASSERT_GE(bytes.size(), end.size());
            EXPECT_EQ(bytes.substr(bytes.size() - end.size()), end);
        } else {
            // A black screen draws nothing beyond the clear on entry, yet the notes must still
            // have been told.
            EXPECT_EQ(bytes, "\x1b[H\x1b[2J");
        }
    }
}

// --- Symbols under tmux -------------------------------------------------------------------

// A tmux server of the test's own, on its own socket, killed when the test ends.
class TmuxServer {
public:
    // The process id separates test runs going on at the same time, and the counter separates
    // servers within one run.
    TmuxServer()
        : socket_("surfaces-display-" + std::to_string(getpid()) + "-" +
                  std::to_string(++created_)) {}
    // Running in the destructor, this also ends the server and its pane when a failed ASSERT
    // leaves the test early.
    ~TmuxServer() { run({"kill-server"}); }
    CommandResult run(std::vector<std::string> args) const {
        // The empty configuration file keeps a user's own tmux settings from changing the outcome.
        args.insert(args.begin(), {"tmux", "-L", socket_, "-f", "/dev/null"});
        return runCommand(args);
    }

private:
    static inline int created_ = 0;  // a server being killed must not be met by the next one
    std::string socket_;
};

// The newline that ends the text adds no empty last line, and empty text gives no lines at all,
// which the tmux test relies on when a capture returns nothing.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Only spaces and block elements (U+2580 to U+259F): what the picture is made of.
bool onlyBlocks(const std::string& line) {
    for (size_t i = 0; i < line.size();) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (c == ' ') {
            ++i;
            continue;
        }
        if (c != 0xE2 || i + 2 >= line.size()) return false;
        const auto b1 = static_cast<unsigned char>(line[i + 1]);
        const auto b2 = static_cast<unsigned char>(line[i + 2]);
        // Joins the payload bits of a three-byte UTF-8 sequence: E2 96 88 gives 0x2000 | 0x580 |
        // 0x08 = 0x2588, the full block. An empty line passes as well, so the caller checks
        // separately that something is drawn.
        const int code = ((c & 0x0F) << 12) | ((b1 & 0x3F) << 6) | (b2 & 0x3F);
        if (code < 0x2580 || code > 0x259F) return false;
        i += 3;
    }
    return true;
}

TEST(TerminalInTmux, SymbolsFitThePaneAndEndCleanly) {
    ASSERT_TRUE(onPath("tmux")) << "tmux is needed for this test";
    const struct { int columns, rows; } panes[] = {{100, 40}, {50, 15}};
    for (const auto& pane : panes) {
        const std::string size = std::to_string(pane.columns) + "x" + std::to_string(pane.rows);
        SCOPED_TRACE(size);
        TmuxServer tmux;
        // The pattern's frame lies one pixel inside the edge, so the first and last picture rows
        // and columns have something to show. The probe stays a while so the pane can be read.
        const std::string command = std::string("env -u SURFACES_TERMINAL TERM=tmux-256color ") +
                                    DISPLAY_PROBE + " terminal pattern 60";
        // A detached session takes its size from -x and -y, so no real terminal is needed.
        ASSERT_EQ(tmux.run({"new-session", "-d", "-x", std::to_string(pane.columns), "-y",
                            std::to_string(pane.rows), command})
                      .status,
                  0);
        std::vector<std::string> screen;
        size_t closing = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            screen = lines(tmux.run({"capture-pane", "-p"}).out);
            // Stops at the first line equal to the closing line, or at screen.size() when there is
            // none. That second value keeps the polling going and, after 30 seconds, fails the
            // assertion below.
            for (closing = 0; closing < screen.size() && screen[closing] != kClosingLine;)
                ++closing;
            if (closing < screen.size()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ASSERT_LT(closing, screen.size()) << "the closing line never showed";
        const std::string cursor = tmux.run({"display", "-p", "#{cursor_x},#{cursor_y}"}).out;

        // The picture from the top row down to just above the closing line, nothing else on
        // those lines, and room to spare: the pane did not scroll.
        ASSERT_GE(closing, static_cast<size_t>(pane.rows) / 2);
        // Leaves room for the closing line and the cursor's line: in 40 rows the closing line's
        // index is at most 38.
        EXPECT_LE(closing + 2, static_cast<size_t>(pane.rows));
        for (size_t row = 0; row < closing; ++row) {
            EXPECT_TRUE(onlyBlocks(screen[row])) << "row " << row << ": " << screen[row];
            EXPECT_NE(screen[row].find_first_not_of(' '), std::string::npos) << "row " << row;
        }
        // The closing line in plain colours, the cursor on the line after it.
        EXPECT_EQ(cursor, "0," + std::to_string(closing + 1) + "\n");
        // With -e the capture keeps colour sequences. Resets to the defaults are stripped below,
        // so a colour still in force from the picture would remain and break the comparison.
        const std::vector<std::string> styled = lines(tmux.run({"capture-pane", "-p", "-e"}).out);
        ASSERT_GT(styled.size(), closing);
        std::string plain = styled[closing];
        for (const std::string reset : {"\x1b[39m", "\x1b[49m", "\x1b[0m"}) {
            for (size_t at; (at = plain.find(reset)) != std::string::npos;)
                plain.erase(at, reset.size());
        }
        EXPECT_EQ(plain, kClosingLine);
        // Whatever lies below the closing line must be blank, which rules out remains of the
        // picture or a shell's messages.
        for (size_t row = closing + 1; row < screen.size(); ++row) {
            EXPECT_EQ(screen[row].find_first_not_of(' '), std::string::npos) << "row " << row;
        }
    }
}

}  // namespace
