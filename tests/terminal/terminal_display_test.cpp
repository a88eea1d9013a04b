// The terminal back end: the picture's layout and sampling, the choice of protocol, the bytes it
// writes to a pseudo-terminal (sixel read back pixel by pixel), and symbols as tmux shows them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "displays/terminal_display.h"
#include "encoders/sixel_image.h"
#include "raster/colormap.h"
#include "raster/palette.h"
#include "terminal/terminal_format.h"
#include "terminal/terminal_picture.h"
#include "tests/support/on_path.h"
#include "tests/support/pictures.h"
#include "tests/support/png_reader.h"
#include "tests/support/protocol_text.h"
#include "tests/support/pty_output.h"
#include "tests/support/rgb_image.h"
#include "tests/support/run_command.h"
#include "tests/support/sixel_decoder.h"

namespace {
const std::string kClosingLine = "All done! hit a key";

// --- Layout -------------------------------------------------------------------------------

TEST(TerminalLayout, ImagesScaleByWholeStepsWhenOneFitsAndShrinkOtherwise) {
    const struct {
        TerminalSize size;
        int width, height, columns, rows;
    } cases[] = {
        {{64, 26, 10, 20}, 640, 480, 64, 24},     // exactly once, two rows left below
        {{128, 50, 10, 20}, 1280, 960, 128, 48},  // exactly twice
        {{200, 52, 10, 20}, 1280, 960, 128, 48},  // wide: twice, not 2.08 times
        {{80, 24, 10, 20}, 586, 440, 59, 22},     // shrunk to the height left
        {{80, 24, 8, 16}, 469, 352, 59, 22},
        // Cells that do not divide the picture: the last column and row are covered in part,
        // and the image is still the screen's own size.
        {{110, 40, 6, 13}, 640, 480, 107, 37},
        {{100, 40, 7, 14}, 640, 480, 92, 35},
        {{80, 30, 9, 18}, 640, 480, 72, 27},
        {{70, 26, 10, 22}, 640, 480, 64, 22},
        // Never more than four times the screen, however large the terminal says it is.
        {{1000, 1000, 10, 20}, 2560, 1920, 256, 96},
        {{65535, 65535, 10, 20}, 2560, 1920, 256, 96},
        {{65535, 65535, 1, 1}, 2560, 1920, 2560, 1920},
        {{1, 3, 65535, 65535}, 2560, 1920, 1, 1},
        // Nor larger than the terminal shows: xterm's 1000 x 1000 pixels allow only once.
        {{216, 77, 6, 13, 1000, 1000}, 640, 480, 107, 37},
        {{216, 77, 6, 13, 1400, 1100}, 1280, 960, 214, 74},
        {{216, 77, 6, 13, 800, 480}, 640, 480, 107, 37},
        {{216, 77, 6, 13, 600, 600}, 600, 450, 100, 35},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size.columns) + "x" + std::to_string(c.size.rows) + " of " +
                     std::to_string(c.size.cellWidth) + "x" + std::to_string(c.size.cellHeight));
        for (const TerminalProtocol protocol :
             {TerminalProtocol::sixel, TerminalProtocol::kitty, TerminalProtocol::iterm}) {
            const PictureLayout layout =
                pictureLayout(c.size, protocol, 2, kScreenWidth, kScreenHeight);
            EXPECT_EQ(layout.width, c.width);
            EXPECT_EQ(layout.height, c.height);
            EXPECT_EQ(layout.columns, c.columns);
            EXPECT_EQ(layout.rows, c.rows);
            EXPECT_EQ(layout.reach, 0);
        }
    }
}

TEST(TerminalLayout, SymbolsKeepTheShapeAndLeaveTheRowsBelow) {
    const TerminalSize sizes[] = {{80, 24, 10, 20}, {100, 40, 10, 20}, {300, 80, 8, 16},
                                  {40, 60, 10, 20}, {20, 5, 9, 18},    {300, 200, 4, 8}};
    for (const TerminalSize& size : sizes) {
        SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
        const PictureLayout layout =
            pictureLayout(size, TerminalProtocol::symbols, 2, kScreenWidth, kScreenHeight);
        ASSERT_GE(layout.columns, 1);
        EXPECT_LE(layout.columns, size.columns);
        EXPECT_LE(layout.rows, size.rows - 2);
        // 4:3 in pixels, to within one cell either way.
        const double width = layout.columns * size.cellWidth;
        const double height = layout.rows * size.cellHeight;
        EXPECT_NEAR(width, height * 4 / 3, size.cellWidth + size.cellHeight * 4.0 / 3);
        // One side (nearly) fills the room.
        EXPECT_TRUE(layout.columns >= size.columns - 1 || layout.rows >= size.rows - 3);
        EXPECT_EQ(layout.width, layout.columns * 8);
        EXPECT_EQ(layout.height, layout.rows * 8);
        EXPECT_EQ(layout.reach, 1);
    }
}

TEST(TerminalLayout, SymbolsOfAHugeTerminalTakeAtMostTheLargestGrid) {
    const TerminalSize sizes[] = {{1000, 1000, 10, 20},
                                  {65535, 65535, 10, 20},
                                  {65535, 65535, 1, 1},
                                  {65535, 65535, 65535, 65535}};
    for (const TerminalSize& size : sizes) {
        SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows) + " of " +
                     std::to_string(size.cellWidth) + "x" + std::to_string(size.cellHeight));
        const PictureLayout layout =
            pictureLayout(size, TerminalProtocol::symbols, 2, kScreenWidth, kScreenHeight);
        EXPECT_GE(layout.columns, 1);
        EXPECT_LE(layout.columns, kMostSymbolColumns);
        EXPECT_GE(layout.rows, 1);
        EXPECT_LE(layout.rows, kMostSymbolRows);
    }
}

TEST(TerminalLayout, NoRoomGivesNoPicture) {
    for (const TerminalProtocol protocol : {TerminalProtocol::symbols, TerminalProtocol::sixel}) {
        EXPECT_EQ(pictureLayout({80, 2, 10, 20}, protocol, 2, kScreenWidth, kScreenHeight).columns,
                  0);
        EXPECT_EQ(pictureLayout({0, 24, 10, 20}, protocol, 2, kScreenWidth, kScreenHeight).columns,
                  0);
    }
}

// --- Sampling -----------------------------------------------------------------------------

TEST(TerminalSampling, WholeEnlargementRepeatsEveryPixel) {
    const Screen& screen = patternScreen();
    const std::vector<uint8_t> samples =
        samplePicture(screen.pixels, kScreenWidth, kScreenHeight, 1280, 960, 0);
    long wrong = 0;
    for (int y = 0; y < 960; ++y) {
        for (int x = 0; x < 1280; ++x) {
            wrong += samples[static_cast<size_t>(y * 1280 + x)] !=
                     screen.pixels[(y / 2) * kScreenWidth + x / 2];
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(TerminalSampling, ShrinkingLosesNoLine) {
    const Screen& screen = sceneAScreen();
    const struct { int width, height; } sizes[] = {{586, 440}, {472, 176}, {320, 240}, {101, 77}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
        const std::vector<uint8_t> samples =
            samplePicture(screen.pixels, kScreenWidth, kScreenHeight, s.width, s.height, 0);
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
    const std::vector<uint8_t> samples =
        samplePicture(screen.pixels, kScreenWidth, kScreenHeight, 640, 480, 1);
    auto at = [&](int x, int y) { return samples[static_cast<size_t>(y * 640 + x)]; };
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) EXPECT_EQ(at(320 + dx, 240 + dy), 9) << dx << "," << dy;
    }
    EXPECT_EQ(at(322, 240), 4);
    EXPECT_EQ(at(323, 240), 4);
    EXPECT_EQ(at(318, 240), 0);
    EXPECT_EQ(at(320, 238), 0);
}

// --- Protocol and colours -----------------------------------------------------------------

struct FormatCase {
    std::vector<std::string> environment;
    TerminalProtocol protocol;
    SymbolColors colors;
};

TerminalFormat choose(const std::vector<std::string>& environment, std::string& note) {
    std::vector<std::string> copy = environment;
    std::vector<char*> pointers;
    for (std::string& entry : copy) pointers.push_back(entry.data());
    pointers.push_back(nullptr);
    return chooseTerminalFormat(pointers.data(), nullptr, note);
}

TEST(TerminalFormat, FollowsTheTerminalAndTheSetting) {
    using P = TerminalProtocol;
    using C = SymbolColors;
    const FormatCase cases[] = {
        {{"TERM=xterm-kitty"}, P::kitty, C::direct},
        {{"TERM=xterm-256color", "TERM_PROGRAM=iTerm.app"}, P::iterm, C::direct},
        {{"TERM=mlterm"}, P::sixel, C::colors240},
        {{"TERM=foot"}, P::sixel, C::colors240},
        {{"TERM=xterm-256color"}, P::symbols, C::direct},
        {{"TERM=xterm"}, P::symbols, C::colors240},
        {{"TERM=linux"}, P::symbols, C::console},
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
        EXPECT_EQ(protocolName(format.protocol), std::string(protocolName(c.protocol)));
        EXPECT_EQ(static_cast<int>(format.colors), static_cast<int>(c.colors));
        EXPECT_EQ(note, "");
    }
}

TEST(TerminalFormat, UnknownSettingIsNotedAndTheChoiceIsAutomatic) {
    std::string note;
    const TerminalFormat format = choose({"TERM=mlterm", "SURFACES_TERMINAL=sixels"}, note);
    EXPECT_EQ(format.protocol, TerminalProtocol::sixel);
    EXPECT_NE(note.find("SURFACES_TERMINAL=sixels"), std::string::npos) << note;
    EXPECT_NE(note.find("sixel, kitty, iterm or symbols"), std::string::npos) << note;
}

// --- Symbols for the Linux console ----------------------------------------------------------

std::string consoleSymbols(const Screen& screen, const TerminalSize& size) {
    const PictureLayout layout =
        pictureLayout(size, TerminalProtocol::symbols, 2, kScreenWidth, kScreenHeight);
    return encodeTerminalPicture(screen.pixels, kScreenWidth, kScreenHeight,
                                 {TerminalProtocol::symbols, SymbolColors::console}, layout, size);
}

TEST(ConsoleSymbols, EachColourInTheConsolesOwnTerms) {
    // A flat screen of each colour: the eight dark ones as a background, the bright ones as a
    // full block in the bold (bright) form of their foreground.
    const char* const expected[kPaletteSize] = {
        "22;30;40m ", "22;34;44m ", "22;32;42m ", "22;36;46m ", "22;31;41m ", "22;35;45m ",
        "22;33;43m ", "22;37;47m ", "1;30;",      "1;34;",      "1;32;",      "1;36;",
        "1;31;",      "1;35;",      "1;33;",      "1;37;",
    };
    static Screen screen;
    for (int color = 0; color < kPaletteSize; ++color) {
        SCOPED_TRACE("colour " + std::to_string(color));
        std::memset(screen.pixels, color, sizeof screen.pixels);
        const std::string bytes = consoleSymbols(screen, {4, 5, 10, 20});
        EXPECT_EQ(bytes.compare(0, 2, "\x1b["), 0);
        EXPECT_EQ(bytes.compare(2, std::strlen(expected[color]), expected[color]), 0) << bytes;
        if (color >= 8) {
            EXPECT_NE(bytes.find("\u2588"), std::string::npos) << bytes;
        }
    }
}

TEST(ConsoleSymbols, SceneUsesOnlyConsoleColoursAndFontBlocks) {
    const std::string bytes = consoleSymbols(sceneAScreen(), {80, 24, 8, 16});
    const std::set<std::string> blocks = {" ",      "\u2588", "\u2580", "\u2584", "\u258C",
                                          "\u2590", "\u2591", "\u2592", "\u2593"};
    std::set<int> parameters;
    std::set<std::string> symbols;
    for (size_t at = 0; at < bytes.size();) {
        if (bytes[at] == '\x1b') {
            ASSERT_EQ(bytes[at + 1], '[');
            size_t end = at + 2;
            std::string number;
            for (; bytes[end] != 'm'; ++end) {
                if (bytes[end] == ';') {
                    parameters.insert(std::stoi(number));
                    number.clear();
                } else {
                    number += bytes[end];
                }
            }
            parameters.insert(std::stoi(number));
            at = end + 1;
        } else if (bytes[at] == '\n') {
            ++at;
        } else {
            const size_t length = static_cast<unsigned char>(bytes[at]) < 0x80 ? 1 : 3;
            symbols.insert(bytes.substr(at, length));
            at += length;
        }
    }
    for (const int p : parameters) {
        EXPECT_TRUE(p == 0 || p == 1 || p == 22 || (p >= 30 && p <= 37) || (p >= 40 && p <= 47))
            << "SGR " << p;
    }
    for (const std::string& symbol : symbols) {
        EXPECT_EQ(blocks.count(symbol), 1u) << "symbol " << symbol;
    }
    EXPECT_GT(symbols.size(), 2u) << "a scene of lines needs more than blank and full cells";
}

// --- The display on a pseudo-terminal -----------------------------------------------------

class TerminalDisplayTest : public testing::Test {
protected:
    void SetUp() override {
        setenv("TERM", "xterm-256color", 1);
        unsetenv("TMUX");
        unsetenv("SURFACES_TERMINAL");
    }
};

// The decoded sixel image in palette colours: the registers are in percent, which a terminal
// rounds back to levels near, not at, the palette's.
RgbImage inPaletteColors(RgbImage image) {
    for (size_t i = 0; i < image.rgb.size(); i += 3) {
        const PaletteColor& p = kPalette[nearestPaletteColor(&image.rgb[i])];
        image.rgb[i] = p.red;
        image.rgb[i + 1] = p.green;
        image.rgb[i + 2] = p.blue;
    }
    return image;
}

// The screen sampled as the display shrinks it, in palette colours.
RgbImage shrunkPicture(const Screen& screen, int width, int height) {
    const std::vector<uint8_t> samples =
        samplePicture(screen.pixels, kScreenWidth, kScreenHeight, width, height, 0);
    RgbImage image{width, height, {}};
    for (const uint8_t sample : samples) {
        image.rgb.push_back(kPalette[sample].red);
        image.rgb.push_back(kPalette[sample].green);
        image.rgb.push_back(kPalette[sample].blue);
    }
    return image;
}

TEST_F(TerminalDisplayTest, SixelReadsBackAsTheScreenAtEveryCellSize) {
    setenv("SURFACES_TERMINAL", "sixel", 1);
    const Screen& screen = patternScreen();
    // Cells that divide neither 640 nor 480, heights that are no multiple of six, and a terminal
    // too small for the screen, where the picture is shrunk. A terminal that does not tell the
    // largest sixel image it takes gets at most 1000 x 1000 pixels, so once even where twice
    // would fit.
    const struct {
        int columns, rows, cellWidth, cellHeight, width, height;
    } cases[] = {
        {64, 26, 10, 20, 640, 480},  {128, 50, 10, 20, 640, 480}, {110, 40, 6, 13, 640, 480},
        {220, 76, 6, 13, 640, 480},  {100, 40, 7, 14, 640, 480},  {80, 30, 9, 18, 640, 480},
        {70, 26, 10, 22, 640, 480},  {90, 38, 8, 15, 640, 480},   {80, 24, 10, 20, 586, 440},
        {100, 32, 11, 17, 640, 480},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows) + " cells of " +
                     std::to_string(c.cellWidth) + "x" + std::to_string(c.cellHeight));
        PtyOutput terminal(c.columns, c.rows, c.columns * c.cellWidth, c.rows * c.cellHeight);
        ASSERT_TRUE(terminal.ready());
        std::string reason;
        std::unique_ptr<Display> display = openTerminalDisplay(reason);
        if (display) {
            display->show(screen);
            std::printf("%s\n", kClosingLine.c_str());
        }
        const std::string bytes = terminal.finish();
        ASSERT_TRUE(display) << reason;

        // Cleared on entering the mode, then the image from the top-left corner with the 16
        // colours as its registers and its true size.
        const std::string start = "\x1b[H\x1b[2J\x1b[H\x1b[J\x1bP0;1;0q\"1;1;" +
                                  std::to_string(c.width) + ";" + std::to_string(c.height) +
                                  "#0;2;0;0;0#1;2;0;0;67#2;2;0;67;0";
        ASSERT_EQ(bytes.compare(0, start.size(), start), 0) << escaped(bytes);
        const SixelPicture picture = decodeSixel(bytes);
        ASSERT_EQ(picture.error, "");
        EXPECT_EQ(picture.unpainted, 0);
        const RgbImage expected = c.width == 640 * (c.width / 640)
                                      ? expectedPicture(screen, c.width / 640, c.width, c.height)
                                      : shrunkPicture(screen, c.width, c.height);
        EXPECT_EQ(compareImages(inPaletteColors(picture.image), expected), "");
        // Then the cursor under the cells the picture covers, where the closing line goes.
        const int rows = (c.height + c.cellHeight - 1) / c.cellHeight;
        const std::string end =
            "\x1b\\\x1b[" + std::to_string(rows + 1) + ";1H" + kClosingLine + "\n";
        ASSERT_GE(bytes.size(), end.size());
        EXPECT_EQ(bytes.substr(bytes.size() - end.size()), end);
    }
}

// Runs the display with the protocol forced on a terminal of 64 x 26 cells of 10 x 20 pixels,
// where the picture fits exactly once; returns what it wrote.
std::string showForced(const char* protocol, const Screen& screen, std::string& reason) {
    setenv("SURFACES_TERMINAL", protocol, 1);
    PtyOutput terminal(64, 26, 640, 520);
    std::unique_ptr<Display> display = openTerminalDisplay(reason);
    if (display) display->show(screen);
    return display ? terminal.finish() : "";
}

TEST_F(TerminalDisplayTest, KittyCarriesTheScreenInItsExactColours) {
    const Screen& screen = sceneAScreen();
    std::string reason;
    const std::string bytes = showForced("kitty", screen, reason);
    ASSERT_NE(bytes, "") << reason;
    // No cell count: kitty shows the image at its own size rather than fitting it to cells.
    const std::string start = "\x1b[H\x1b[2J\x1b[H\x1b[J\x1b_Ga=T,f=24,o=z,s=640,v=480,q=2,m=1;";
    ASSERT_EQ(bytes.compare(0, start.size(), start), 0) << escaped(bytes);
    // The image travels as base64 of zlib-compressed RGB in chunks: ESC _ G [keys] ; data ESC \.
    std::string deflated;
    size_t chunks = 0;
    for (size_t at = bytes.find("\x1b_G"); at != std::string::npos;
         at = bytes.find("\x1b_G", at + 1)) {
        const size_t end = bytes.find("\x1b\\", at);
        ASSERT_NE(end, std::string::npos);
        const size_t data = bytes.find(';', at);
        ASSERT_LT(data, end);
        EXPECT_LE(end - data - 1, 4096u) << "chunk " << chunks;
        const bool last = bytes.find("\x1b_G", end) == std::string::npos;
        EXPECT_EQ(bytes.substr(data - 3, 3), last ? "m=0" : "m=1") << "chunk " << chunks;
        deflated += decodeBase64(bytes.substr(data + 1, end - data - 1));
        ++chunks;
    }
    // A picture of lines on black: a small part of the 1.2 MB its plain base64 would take.
    EXPECT_LT(bytes.size(), 100u * 1000u);
    const std::string rgb = inflateZlib(deflated);
    ASSERT_EQ(rgb.size(), 640u * 480u * 3u);
    RgbImage image{640, 480, std::vector<uint8_t>(rgb.begin(), rgb.end())};
    EXPECT_EQ(compareImages(image, expectedPicture(screen, 1, 640, 480)), "");
    EXPECT_EQ(bytes.substr(bytes.size() - 7), "\x1b[25;1H");
}

TEST_F(TerminalDisplayTest, ITermGetsThePngOfTheScreenAtItsSize) {
    const Screen& screen = patternScreen();
    std::string reason;
    const std::string bytes = showForced("iterm", screen, reason);
    ASSERT_NE(bytes, "") << reason;
    const std::string start = "\x1b[H\x1b[2J\x1b[H\x1b[J\x1b]1337;File=inline=1;size=";
    ASSERT_EQ(bytes.compare(0, start.size(), start), 0) << escaped(bytes);
    const size_t colon = bytes.find(':', start.size());
    const size_t bell = bytes.find('\a', start.size());
    ASSERT_NE(colon, std::string::npos);
    ASSERT_NE(bell, std::string::npos);
    const std::string png = decodeBase64(bytes.substr(colon + 1, bell - colon - 1));
    EXPECT_EQ(bytes.substr(start.size(), colon - start.size()),
              std::to_string(png.size()) + ";width=640px;height=480px;preserveAspectRatio=0");
    // libpng reads it back as the screen: its palette is ours and every index is the pixel's.
    const DecodedPng decoded = decodePng(png);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    ASSERT_EQ(decoded.width, 640u);
    ASSERT_EQ(decoded.height, 480u);
    ASSERT_GE(decoded.palette.size(), 16u);
    for (int i = 0; i < kPaletteSize; ++i) {
        EXPECT_EQ(decoded.palette[static_cast<size_t>(i)],
                  static_cast<uint32_t>(kPalette[i].red << 16 | kPalette[i].green << 8 |
                                        kPalette[i].blue));
    }
    EXPECT_TRUE(std::equal(decoded.indices.begin(), decoded.indices.end(), screen.pixels));
    EXPECT_EQ(bytes.substr(bell + 1), "\x1b[25;1H");
}

TEST_F(TerminalDisplayTest, ImagesOfAHugeTerminalStayAtFourTimesTheScreen) {
    for (const char* protocol : {"sixel", "kitty", "iterm"}) {
        SCOPED_TRACE(protocol);
        setenv("SURFACES_TERMINAL", protocol, 1);
        PtyOutput terminal(65535, 65535, 65535, 65535);
        std::string reason;
        std::unique_ptr<Display> display = openTerminalDisplay(reason);
        if (display) display->show(patternScreen());
        const std::string bytes = terminal.finish();
        ASSERT_TRUE(display) << reason;
        // Four times the screen in RGB and base64 is about 20 MB; the sixels and the PNG far less.
        EXPECT_LT(bytes.size(), 21u * 1000 * 1000);
        EXPECT_GT(bytes.size(), 1000u);
    }
}

// Memory that runs out while the picture is made: the display gives up drawing with one line on
// standard error, and the program goes on. In a child with its address space limited.
TEST_F(TerminalDisplayTest, RunningOutOfMemoryLeavesTheTerminalWithANote) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
#else
    const Screen& screen = patternScreen();
    int errors[2];
    ASSERT_EQ(pipe(errors), 0);
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        setenv("SURFACES_TERMINAL", "kitty", 1);
        int master = -1;
        int slave = -1;
        winsize size{65535, 65535, 65535, 65535};
        if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) _exit(3);
        fcntl(master, F_SETFL, O_NONBLOCK);
        dup2(slave, STDOUT_FILENO);
        dup2(errors[1], STDERR_FILENO);
        // Room for what the display needs to start, not for four times the screen in RGB.
        long pages = 0;
        std::FILE* statm = std::fopen("/proc/self/statm", "r");
        if (statm == nullptr || std::fscanf(statm, "%ld", &pages) != 1) _exit(4);
        std::fclose(statm);
        const rlim_t limit = static_cast<rlim_t>(pages) * 4096 + 8u * 1024 * 1024;
        const rlimit address{limit, limit};
        if (setrlimit(RLIMIT_AS, &address) != 0) _exit(5);
        std::string reason;
        std::unique_ptr<Display> display = openTerminalDisplay(reason);
        if (!display) _exit(6);
        display->show(screen);
        display->show(screen);  // and no second try
        _exit(0);
    }
    close(errors[1]);
    std::string said;
    char buffer[512];
    for (ssize_t n; (n = read(errors[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<size_t>(n));
    close(errors[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(said,
              "the terminal cannot show the screen (out of memory for its picture); using "
              "off-screen drawing instead\n");
#endif
}

TEST_F(TerminalDisplayTest, PrintsOnlyWhenTheScreenChanged) {
    Screen screen{};
    PtyOutput terminal(80, 24, 0, 0);
    ASSERT_TRUE(terminal.ready());
    std::string reason;
    std::unique_ptr<Display> display = openTerminalDisplay(reason);
    auto step = [&](const Screen& s) { display->show(s); };
    if (display) {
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
        std::fflush(stdout);
        const int saved = dup(STDOUT_FILENO);
        const int file = open("/dev/null", O_WRONLY);
        dup2(file, STDOUT_FILENO);
        const bool opened = openTerminalDisplay(reason) != nullptr;
        dup2(saved, STDOUT_FILENO);
        close(saved);
        close(file);
        EXPECT_FALSE(opened);
        EXPECT_EQ(reason, "standard output is not a terminal");
    }
    {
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
        testing::internal::CaptureStderr();
        PtyOutput terminal(80, 24, 0, 0);
        std::string reason;
        std::unique_ptr<Display> display = openTerminalDisplay(reason);
        if (display) display->note("the window cannot show the screen");
        const std::string beforeShow = testing::internal::GetCapturedStderr();
        testing::internal::CaptureStderr();
        if (display) display->show(screen);
        if (display) display->show(screen);
        const std::string bytes = terminal.finish();
        const std::string afterShow = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(display) << reason;
        EXPECT_EQ(beforeShow, "");
        EXPECT_EQ(afterShow, unknown + "the window cannot show the screen\n");
        if (drawn) {
            // Two rows for the notes besides the closing line and the cursor's line.
            const int rows = pictureLayout({80, 24, 10, 20}, TerminalProtocol::symbols, 4,
                                           kScreenWidth, kScreenHeight)
                                 .rows;
            const std::string end = "\x1b[" + std::to_string(rows + 1) + ";1H";
            ASSERT_GE(bytes.size(), end.size());
            EXPECT_EQ(bytes.substr(bytes.size() - end.size()), end);
        } else {
            EXPECT_EQ(bytes, "\x1b[H\x1b[2J");
        }
    }
}

// --- Symbols under tmux -------------------------------------------------------------------

// A tmux server of the test's own, on its own socket, killed when the test ends.
class TmuxServer {
public:
    TmuxServer()
        : socket_("surfaces-display-" + std::to_string(getpid()) + "-" +
                  std::to_string(++created_)) {}
    ~TmuxServer() { run({"kill-server"}); }
    CommandResult run(std::vector<std::string> args) const {
        args.insert(args.begin(), {"tmux", "-L", socket_, "-f", "/dev/null"});
        return runCommand(args);
    }

private:
    static inline int created_ = 0;  // a server being killed must not be met by the next one
    std::string socket_;
};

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
        ASSERT_EQ(tmux.run({"new-session", "-d", "-x", std::to_string(pane.columns), "-y",
                            std::to_string(pane.rows), command})
                      .status,
                  0);
        std::vector<std::string> screen;
        size_t closing = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            screen = textLines(tmux.run({"capture-pane", "-p"}).out);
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
        EXPECT_LE(closing + 2, static_cast<size_t>(pane.rows));
        for (size_t row = 0; row < closing; ++row) {
            EXPECT_TRUE(onlyBlockSymbols(screen[row])) << "row " << row << ": " << screen[row];
            EXPECT_NE(screen[row].find_first_not_of(' '), std::string::npos) << "row " << row;
        }
        // The closing line in plain colours, the cursor on the line after it.
        EXPECT_EQ(cursor, "0," + std::to_string(closing + 1) + "\n");
        const std::vector<std::string> styled =
            textLines(tmux.run({"capture-pane", "-p", "-e"}).out);
        ASSERT_GT(styled.size(), closing);
        std::string plain = styled[closing];
        for (const std::string reset : {"\x1b[39m", "\x1b[49m", "\x1b[0m"}) {
            for (size_t at; (at = plain.find(reset)) != std::string::npos;)
                plain.erase(at, reset.size());
        }
        EXPECT_EQ(plain, kClosingLine);
        for (size_t row = closing + 1; row < screen.size(); ++row) {
            EXPECT_EQ(screen[row].find_first_not_of(' '), std::string::npos) << "row " << row;
        }
    }
}

}  // namespace
