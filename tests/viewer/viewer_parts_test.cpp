// The viewer's command line, the numbers of its status line, the render command it prints, its
// fresh file names and its frames.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "device/canvas_device.h"
#include "raster/canvas.h"
#include "scene/scenes.h"
#include "surface/function_surface.h"
#include "tests/support/child_process.h"
#include "tests/support/file_contents.h"
#include "tests/support/scratch_folder.h"
#include "viewer/frame.h"
#include "viewer/picture_file.h"
#include "viewer/render_command.h"
#include "viewer/view_controls.h"
#include "viewer/view_state.h"
#include "viewer/viewer_options.h"

#include <unistd.h>

namespace {

// The ASSERT inside returns from this helper only, not from the calling test, so a file that
// cannot be opened is recorded as a failure while the caller runs on. Opening with "wb" empties an
// existing file first.
void writeFileForTest(const char* path, const std::string& bytes) {
    std::FILE* f = std::fopen(path, "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

TEST(ViewState, NumbersReadBackAsTheSameDoubles) {
    EXPECT_EQ(viewArgument({80, 190, 230, 1314.15}), "--view=80,190,230,1314.15");
    // 100 * 1.1 is not 110 in doubles but the next value up, so printing plain 110 would read back
    // as a different view.
    EXPECT_EQ(viewArgument({-5, 0, 725, 100 * 1.1}), "--view=-5,0,725,110.00000000000001");
    // The fixed seed repeats the same values on each run, so a failure can be reproduced.
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> any(-1e6, 1e6);
    for (int i = 0; i < 10000; ++i) {
        // Even i draws a number up to a million either side of zero. Odd i takes 100 times a power
        // of 1.1, from 1.1^-149 at i = 1 to 1.1^149 at i = 299, which spans roughly 0.00007 to 147
        // million.
        const double value = i % 2 == 0 ? any(random) : 100 * std::pow(1.1, i % 300 - 150);
        const std::string text = shortestText(value);
        double back = 0;
        // from_chars leaves back at 0 when it cannot read the text, so an unreadable text fails
        // the exact comparison below for every value but zero.
        std::from_chars(text.data(), text.data() + text.size(), back);
        ASSERT_EQ(back, value) << text;
    }
}

struct OptionCase {
    std::vector<std::string> args;
    bool ok;
    std::string expected;  // the surface arguments kept, or a piece of the error
    // The size expected when a row gives none. It is compared only for rows that are accepted.
    int width = 640, height = 480;
};

// The list of keys over the picture names the keys of --help, every one of them, in its order.
TEST(ViewerOptions, TheListOfKeysNamesTheKeysOfTheHelp) {
    const std::string help = kViewerHelp;
    const size_t start = help.find("\nKeys:\n");
    ASSERT_NE(start, std::string::npos);
    // The search starts one past the newline that opens the match, and the first blank line after
    // the heading bounds the section.
    const size_t end = help.find("\n\n", start + 1);
    std::vector<std::string> helpKeys;
    // start + 1 is the K of the heading, so the next newline ends the heading and the character
    // after it begins the first row.
    size_t at = help.find('\n', start + 1) + 1;
    while (at < end) {
        const size_t next = help.find('\n', at);
        const std::string line = help.substr(at, next - at);
        // A key's row starts two spaces in; its description follows after two spaces or more.
        if (line.rfind("  ", 0) == 0 && line[2] != ' ') {
            // The name runs from the indent to the next pair of spaces, so a single space inside a
            // name stays part of it. A row without such a pair gives its whole remainder, since
            // substr stops at the end of the line.
            helpKeys.push_back(line.substr(2, line.find("  ", 2) - 2));
        }
        at = next + 1;
    }
    std::vector<std::string> listed;
    for (int i = 0; i < kKeyListLines; ++i) {
        const std::string line = kKeyList[i];
        ASSERT_NE(line.find(": "), std::string::npos) << line;
        listed.push_back(line.substr(0, line.find(": ")));
    }
    // Comparing whole vectors catches a missing key, an extra one and a changed order alike.
    EXPECT_EQ(listed, helpKeys);
}

TEST(ViewerOptions, TakesTheRenderToolsSurfaceOptions) {
    // Accepted rows show what is kept for the surface: --view, --size and --zoom are taken out,
    // while the rest stay in the order and spelling given, so "--colors 256" and "--colors=16" are
    // not brought to one form.
    const OptionCase cases[] = {
        {{"c"}, true, "c"},
        {{"b", "--view=30,0,60,100"}, true, "b"},
        {{"b", "--view", "30,0,60,100", "--x=-1,1,0.1"}, true, "b --x=-1,1,0.1"},
        {{"a", "--size", "800x600"}, true, "a", 800, 600},
        {{"--size=1920x1080", "a"}, true, "a", 1920, 1080},
        {{"--surface", "sincos", "--x=-3,3,0.1", "--y=-3,3,0.1", "--view=45,210,15,100"},
         true,
         "--surface sincos --x=-3,3,0.1 --y=-3,3,0.1"},
        {{"a", "--colors", "256"}, true, "a --colors 256"},
        {{"a", "--colors=16"}, true, "a --colors=16"},
        {{"a", "--colors", "8"}, false, "--colors: 8 is neither 16 nor 256"},
        {{"a", "--png", "x.png"}, false, "--png: not an option of the viewer"},
        {{"a", "--lines=-"}, false, "--lines: not an option of the viewer"},
        {{"a", "--size", "800"}, false, "--size: expected WIDTHxHEIGHT"},
        {{"a", "--size", "0x10"}, false, "--size: 0 is not a whole number from 16 to 16384"},
        // One size rule with the render tool, which would refuse the printed command.
        {{"a", "--size", "10x10"}, false, "--size: 10 is not a whole number from 16 to 16384"},
        {{"a", "--size", "16x16"}, true, "a", 16, 16},
        {{"a", "--zoom", "2", "--size=800x600"}, true, "a", 800, 600},
        {{"a", "--zoom=0"}, false, "--zoom: 0 is not from 0.01 to"},
        {{"a", "--exact"}, false, "--exact: not an option of the viewer"},
        {{"a", "--svg=x.svg"}, false, "--svg: not an option of the viewer"},
        {{"a", "--surface", "--view"}, false, "--surface: --view is an option, not a value"},
        {{"a", "--version=1"}, false, "--version: takes no value"},
        {{"a", "--size"}, false, "--size: needs a value"},
        {{"a", "--size=1x1", "--size=2x2"}, false, "--size: given twice"},
        {{"d"}, false, "unknown scene"},
        {{"a", "--view=1,2,3"}, false, "--view: expected"},
        {{"--surface", "sincos"}, false, "required when no scene letter"},
    };
    for (const OptionCase& c : cases) {
        // Fresh options for each row, so a size set by one row cannot pass for the default in the
        // next.
        ViewerOptions options;
        std::string error;
        const std::string label = testing::PrintToString(c.args);
        ASSERT_EQ(parseViewerOptions(c.args, options, error), c.ok) << label << ": " << error;
        if (!c.ok) {
            EXPECT_NE(error.find(c.expected), std::string::npos) << label << ": " << error;
            continue;
        }
        std::string kept;
        // Joins the kept arguments with single spaces, so {"b", "--x=-1,1,0.1"} becomes "b
        // --x=-1,1,0.1".
        for (const auto& a : options.surfaceArgs) kept += (kept.empty() ? "" : " ") + a;
        EXPECT_EQ(kept, c.expected) << label;
        EXPECT_EQ(options.width, c.width) << label;
        EXPECT_EQ(options.height, c.height) << label;
    }
    ViewerOptions options;
    std::string error;
    ASSERT_TRUE(parseViewerOptions({"b", "--view=30,0,61,100"}, options, error));
    EXPECT_EQ(options.render.scene.surface, normalProductScene.surface);
    // The third number of --view is the azimuth; 61 shows that it was read from the argument.
    EXPECT_EQ(options.render.scene.azimuth, 61.0);
    // --version is accepted alone, with no scene letter or surface beside it.
    ASSERT_TRUE(parseViewerOptions({"--version"}, options, error));
    EXPECT_TRUE(options.version);
    ViewerOptions zoomed;
    ASSERT_TRUE(parseViewerOptions({"a", "--zoom=1.6"}, zoomed, error)) << error;
    EXPECT_EQ(zoomed.render.zoom, 1.6);
}

// The shell reads the printed command back as the very arguments.
TEST(RenderCommand, TheShellReadsBackTheArguments) {
    // These arguments hold what a shell would otherwise act on: a space, a dollar sign and both
    // kinds of quote.
    const std::vector<std::string> args{"--surface", "sincos", "--x=-3,3,0.1",
                                        "--y=-3, 3,0.1 $HOME'\"", "it's"};
    const std::string command =
        renderCommand(args, {45, 210, 15, 110.00000000000001}, 800, 600, "my picture.png");
    ChildRequest request;
    request.program = "bash";
    request.searchPath = true;
    // A shell function stands in for the tool and prints each argument on its own line, so a badly
    // quoted argument would show as split, joined or expanded. The function's name has a hyphen,
    // which bash accepts but a plain POSIX shell need not.
    request.args = {"-c", "surfaces-render() { printf '%s\\n' \"$@\"; }; " + command};
    const ChildResult result = runChild(request);
    ASSERT_EQ(result.exitStatus(), 0) << result.err;
    EXPECT_EQ(result.out,
              "--surface\nsincos\n--x=-3,3,0.1\n--y=-3, 3,0.1 $HOME'\"\nit's\n"
              "--view=45,210,15,110.00000000000001\n--size\n800x600\n--png\nmy picture.png\n");
    // At 640x480 and with no zoom given, the command carries neither --size nor --zoom.
    EXPECT_EQ(renderCommand({"c"}, {80, 190, 230, 1314.15}, 640, 480, "v.png"),
              "surfaces-render c --view=80,190,230,1314.15 --png v.png");
    EXPECT_EQ(renderCommand({"c"}, {80, 190, 230, 1314.15, 1.25}, 640, 480, "v.png"),
              "surfaces-render c --view=80,190,230,1314.15 --zoom=1.25 --png v.png");
}

// Runs each test inside a scratch folder, so that relative names such as shot-1.png land there.
// The working directory belongs to the whole process, so TearDown must restore it; that happens
// before folder_ is destroyed.
class PictureFileInAFolder : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(getcwd(previous_, sizeof previous_), nullptr);
        ASSERT_EQ(chdir(folder_.path().c_str()), 0);
    }
    void TearDown() override { ASSERT_EQ(chdir(previous_), 0); }
    ScratchFolder folder_;
    char previous_[4096];
};

TEST_F(PictureFileInAFolder, SavingNeverOverwritesAFile) {
    writeFileForTest("shot-1.png", "mine");
    writeFileForTest("shot-3.png", "also mine");
    std::string name, error;
    // Names 1 and 3 are taken, so the first save fills the gap at 2 and the second has to pass
    // over 3 to reach 4.
    ASSERT_TRUE(saveNewFile("shot", "png", "first", name, error)) << error;
    EXPECT_EQ(name, "shot-2.png");
    ASSERT_TRUE(saveNewFile("shot", "png", "second", name, error)) << error;
    EXPECT_EQ(name, "shot-4.png");
    EXPECT_EQ(readFile("shot-1.png"), "mine");
    EXPECT_EQ(readFile("shot-2.png"), "first");
    EXPECT_EQ(readFile("shot-3.png"), "also mine");
    EXPECT_EQ(readFile("shot-4.png"), "second");
    // A dangling link holds its name too: O_EXCL does not follow it.
    ASSERT_EQ(symlink("nowhere", "shot-5.png"), 0);
    ASSERT_TRUE(saveNewFile("shot", "png", "third", name, error)) << error;
    EXPECT_EQ(name, "shot-6.png");
    // Had the save followed the link, this file would now hold "third".
    EXPECT_EQ(readFile("nowhere"), "");
}

TEST(PictureFile, AFolderThatCannotBeWrittenIsReported) {
    std::string name, error;
    EXPECT_FALSE(saveNewFile("/nonexistent-folder/shot", "png", "x", name, error));
    // The error must name the first file tried and carry the system's own reason.
    EXPECT_NE(error.find("/nonexistent-folder/shot-1.png: No such file or directory"),
              std::string::npos)
        << error;
}

// A frame is the measuring and drawing passes' picture at the frame's own size, in 16 colours and
// in 256 (the limit 255, the colour numbers kept whole).
TEST(Frame, EqualsThePassesAtAnySize) {
    const SceneDefinition* scenes[] = {&sineCosineScene, &normalProductScene, &mandelbrotScene};
    // Besides usual sizes, a single pixel, whose last column and row are both 0, and an odd, wide
    // shape.
    const int sizes[][2] = {{640, 480}, {1, 1}, {333, 97}, {1920, 1080}};
    for (const SceneDefinition* scene : scenes) {
        const FunctionSurface rows(scene->surface);
        // Sampled once per scene and reused for each size and colour count, so drawing a frame
        // must not depend on what an earlier one left in the mesh.
        const KeptMesh mesh = keepSampled(SampledSurface{&rows, scene->xRange, scene->yRange});
        for (const auto& size : sizes) {
            // Each number differs from the scene's own, so a frame that ignored the view would
            // show. Adding 370 turns the azimuth by more than a full circle.
            const ViewState view{scene->elevation + 15, scene->roll - 5, scene->azimuth + 370,
                                 scene->distance * 1.1};
            for (const int colors : {16, 256}) {
                Canvas frame;
                // The canvas starts without a size; drawFrame has to give it one, which the next
                // two checks confirm.
                drawFrame(mesh, view, size[0], size[1], frame, {}, colors);
                ASSERT_EQ(frame.width, size[0]);
                ASSERT_EQ(frame.height, size[1]);
                Canvas expected(size[0], size[1]);
                // plotScene takes its viewpoint from the scene, so the view's four numbers are
                // written into a copy and the shared definition stays unchanged.
                SceneDefinition turned = *scene;
                turned.elevation = view.elevation;
                turned.roll = view.roll;
                turned.azimuth = view.azimuth;
                turned.distance = view.distance;
                const uint8_t mask = colors == 256 ? 0xFF : 0x0F;
                CanvasDevice device(expected, mask);
                // plotScene takes the last column and row rather than the size: 640x480 becomes
                // 639 and 479.
                plotScene(turned, static_cast<int16_t>(size[0] - 1),
                          static_cast<int16_t>(size[1] - 1), mask, device);
                EXPECT_TRUE(frame.pixels == expected.pixels)
                    << size[0] << "x" << size[1] << " in " << colors << " colours";
            }
        }
    }
}

}  // namespace
