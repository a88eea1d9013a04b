// The render tool from the outside: its outputs, and its refusals of bad arguments and of
// unwritable files, each with one line on standard error, exit status 2 and no file left.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "raster/canvas.h"
#include "raster/line.h"
#include "run_tool.h"
#include "tests/support/file_contents.h"
#include "tests/support/png_reader.h"
#include "tests/support/scratch_folder.h"
#include "tool_checks.h"

TEST(RenderTool, RefusesBadArgumentsWithoutWritingAnything) {
    struct Case {
        std::vector<std::string> args;
        std::string mention;  // the argument named in the message
    };
    const Case cases[] = {
        {{"d"}, "d: unknown scene"},
        {{"A"}, "A: unknown scene"},
        {{"a", "b"}, "b: unexpected argument"},
        {{"a", "--frob"}, "--frob"},
        {{"a", "--x"}, "--x: needs a value"},
        {{"a", "--lines="}, "--lines: empty file name"},
        {{"a", "--x=1,2"}, "--x"},
        {{"a", "--x=1,2,3,4"}, "--x"},
        {{"a", "--x=1,,0.1"}, "--x"},
        {{"a", "--x=1,2,abc"}, "abc is not a number"},
        {{"a", "--x= 1,2,0.1"}, "--x"},
        {{"a", "--x=1,2,0.1x"}, "0.1x is not a number"},
        {{"a", "--x=0x1p-4,2,0.1"}, "0x1p-4 is not a number"},
        {{"a", "--y=-inf,2,0.1"}, "not a finite number"},
        {{"a", "--view=1,2,3,nan"}, "--view"},
        {{"a", "--view=1,2,3,1e999"}, "out of the range"},
        {{"a", "--view=1,2,3"}, "--view"},
        {{"a", "--x=-2,2,0"}, "--x"},
        {{"a", "--y=-2,2,-0.05"}, "--y"},
        {{"a", "--x=1e17,1.0000000000000006e17,1"}, "would never end"},
        {{"a", "--x=1,1.0000000000000007,1.1102230246251565e-16"}, "would never end"},
        {{"a", "--x=-2,2,0.0001", "--y=-2,2,0.0001"}, "100000000"},
        {{"a", "--x=0,1,1e-9"}, "100000000"},
        {{"a", "--surface", "cosh"}, "--surface"},
        {{"a", "--x=-2,2,0.1", "--x=-2,2,0.1"}, "--x: given twice"},
        {{"a", "--png", "-"}, "--png"},
        {{"--surface", "sincos", "--x=-2,2,0.05", "--y=-2,2,0.05"}, "--view"},
        {{"--x=-2,2,0.05", "--y=-2,2,0.05", "--view=1,2,3,4"}, "--surface"},
        {{"a", "--view=1,2,3,-1e400"}, "-1e400 is out of the range"},
        {{"a", "--frob\x1b[31m"}, "unknown option"},
        {{"a", "---x"}, "---x: unknown option"},
        {{"---x", "a"}, "---x: unknown option"},
        {{"a", "--exact=maybe"}, "--exact: takes no value, got maybe"},
        {{"a\nb"}, "$'\\n'"},
        {{"a", "--size", "640"}, "--size: expected WIDTHxHEIGHT"},
        {{"a", "--size", "15x480"}, "--size: 15 is not a whole number from 16 to 16384"},
        {{"a", "--size", "640x16385"}, "16385"},
        {{"a", "--size", "640x-480"}, "--size"},
        {{"a", "--colors", "8"}, "--colors: 8 is neither 16 nor 256"},
        {{"a", "--threads", "0"}, "--threads"},
        {{"a", "--threads", "2", "--threads", "3"}, "--threads: given twice"},
        {{"a", "--svg", "-"}, "--svg"},
        {{"--surface", "sin(x"}, "missing parenthesis at character 6 (the end)"},
        {{"--surface", "x+*y"}, "'x+*y': unexpected operator at character 3"},
        {{"--surface", "foo(x)*y"}, "unknown function foo at character 1"},
        {{"--surface", "x**2"}, "'x**2': ** is no operator here: write ^ for a power (x^2)"},
        {{"--surface", "r * x"}, "unknown name r: the variables are x and y at character 1"},
        {{"a", "--colours=256"}, "--colours: unknown option (did you mean --colors?)"},
        {{"--dat", "f"}, "--dat: unknown option (did you mean --data?)"},
        {{"--surface", "x,y"}, "not a list"},
        {{"--surface", ""}, "the formula is empty"},
        {{"--surface", "x\ny"}, "$'\\n'"},
        {{"--surface", "x*y", "--x=-2,2"}, "--x: expected FIRST,LAST,STEP"},
        {{"a", "--exact", "--surface", "x*y"}, "--exact: only for the built-in surfaces"},
        {{"--data", "-", "--surface", "x"}, "--data: cannot be combined"},
        {{"c", "--data", "-"}, "--data: cannot be combined"},
        {{"--data", "/no/such/file"}, "--data: /no/such/file: No such file or directory"},
        {{"--data", "/"}, "--data: /: Is a directory"},
        {{"--data", "-", "--x=0,1,0.1"}, "--x: expected FIRST,LAST (with --data)"},
        {{"--data", "-", "--exact"}, "--exact"},
        // An option where a value belongs is a forgotten value, not a file named like it.
        {{"a", "--png", "--svg"},
         "--png: --svg is an option, not a value (for a file of that name write ./--svg)"},
        {{"a", "--lines", "-h"}, "--lines: -h is an option"},
        {{"--surface", "--x=-1,1,0.1"}, "to mean it as the value write --surface=--x=-1,1,0.1"},
        {{"a", "--view", "--zoom=2"}, "--view: --zoom=2 is an option"},
        // Flags take no value.
        {{"a", "--exact=false"}, "--exact: takes no value, got false"},
        {{"a", "--help=1"}, "--help: takes no value, got 1"},
        {{"a", "--version="}, "--version: takes no value"},
        // A range that walks no point would draw an empty picture.
        {{"a", "--x=1,0,0.1"}, "--x=1,0,0.1: the walk reaches no point"},
        {{"a", "--y=2,2,0.1"}, "--y=2,2,0.1: the walk reaches no point"},
        {{"a", "--zoom=0"},
         "--zoom: 0 is not from 0.01 to 51.27856025039124 (for a picture of 640x480)"},
        {{"a", "--zoom", "60"}, "--zoom: 60 is not from"},
        {{"a", "--size", "16384x100", "--zoom=2.5"},
         "to 2.0000610388817677 (for a picture of 16384x100)"},
        {{"a", "--zoom=x"}, "--zoom: x is not a number"},
        {{"a", "--zoom=2", "--zoom=2"}, "--zoom: given twice"},
        // Invisible and direction-changing characters are quoted as controls are.
        {{"a\u202Eb"}, "'a'$'\\342'''$'\\200'''$'\\256''b': unknown scene"},
        {{"--surface", "x\u200B"}, "'x'$'\\342'''$'\\200'''$'\\213''"},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        ScratchFolder folder;
        // Outputs are asked for in front, so that a refused run could leave them behind.
        std::vector<std::string> args;
        const auto mentions = [&](const std::string& option) {
            return std::any_of(c.args.begin(), c.args.end(),
                               [&](const std::string& a) { return a.rfind(option, 0) == 0; });
        };
        if (!mentions("--png")) args.insert(args.end(), {"--png", folder.file("out.png")});
        if (!mentions("--lines")) args.insert(args.end(), {"--lines", folder.file("out.lines")});
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ToolRun run = runTool(args);
        expectOneErrorLine(run, c.mention);
        EXPECT_TRUE(run.out.empty());
        EXPECT_TRUE(folder.entries().empty());
    }
}

// However long the input, the message echoes a short piece of it on one short line.
TEST(RenderTool, EchoesAShortPieceOfALongInput) {
    const std::string formula = "x*y+" + std::string(130000, '(');
    const ToolRun run = runTool({"--surface", formula});
    expectOneErrorLine(run,
                       "--surface: '"
                       "x*y+(((");
    EXPECT_NE(run.err.find("\u2026"), std::string::npos) << run.err.substr(0, 400);
    EXPECT_LT(run.err.size(), 300u) << run.err.substr(0, 400);
    const ToolRun scene = runTool({std::string(5000, 'q')});
    expectOneErrorLine(scene, "\u2026: unknown scene");
    EXPECT_LT(scene.err.size(), 300u);
}

TEST(RenderTool, WriteErrorsNameTheFileAndLeaveNothingBehind) {
    ScratchFolder folder;
    const std::string missing = folder.file("no-such-folder/out.lines");
    expectOneErrorLine(runTool({"a", "--lines", missing}), missing + ": No such file or directory");

    const std::string missingPng = folder.file("no-such-folder/out.png");
    expectOneErrorLine(runTool({"a", "--png", missingPng}), missingPng + ": No such file");

    // A folder in the way of the output: the temporary file must not stay behind.
    const std::string inTheWay = folder.file("taken");
    std::filesystem::create_directory(inTheWay);
    expectOneErrorLine(runTool({"a", "--lines", inTheWay}), inTheWay + ": ");
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"taken"});
    EXPECT_TRUE(std::filesystem::is_empty(inTheWay));

    expectOneErrorLine(runTool({"a"}, "/dev/full"), "standard output: No space left on device");

    // A name with a newline or an escape in it is quoted: the message stays one harmless line.
    const std::string odd = folder.file("no-such-folder/odd\n\x1b[2Jname.svg");
    const ToolRun run = runTool({"a", "--svg", odd});
    expectOneErrorLine(run, "$'\\n'");
    EXPECT_NE(run.err.find("$'\\033'"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(": No such file or directory"), std::string::npos) << run.err;
}

TEST(RenderTool, HelpDescribesTheOptions) {
    const ToolRun run = runTool({"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.err.empty());
    for (const char* word :
         {"Usage: surfaces-render", "--lines", "--png", "--svg", "--surface", "--data",
          "--x=", "--y=", "--view=", "--size", "--colors", "--threads", "--exact", "--version",
          "sincos", "normal", "mandelbrot", "100000000", "elevation 30, roll 200 and azimuth 30"}) {
        EXPECT_NE(run.out.find(word), std::string::npos) << word;
    }
    EXPECT_EQ(runTool({"a", "-h"}).out, run.out);
}

TEST(RenderTool, HelpAndVersionReportAFullStandardOutput) {
    for (const char* option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        expectOneErrorLine(runTool({option}, "/dev/full"),
                           "standard output: No space left on device");
    }
    const ToolRun version = runTool({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("surfaces-render ", 0), 0u) << version.out;
    EXPECT_EQ(lineCount(version.out), 1u);
}

TEST(RenderTool, WritesTheLineLogToStandardOutputOrAFile) {
    const ToolRun toStdout = runTool({"a"});
    EXPECT_EQ(toStdout.status, 0);
    EXPECT_TRUE(toStdout.err.empty());
    EXPECT_EQ(lineCount(toStdout.out), 12800u);

    ScratchFolder folder;
    const ToolRun toFile = runTool({"a", "--lines", folder.file("a.lines")});
    EXPECT_EQ(toFile.status, 0);
    EXPECT_TRUE(toFile.out.empty());
    EXPECT_EQ(readFile(folder.file("a.lines")), toStdout.out);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"a.lines"});

    // "colour x1 y1 x2 y2": five decimal integers, single spaces.
    const std::string first = toStdout.out.substr(0, toStdout.out.find('\n'));
    EXPECT_EQ(std::count(first.begin(), first.end(), ' '), 4) << first;
    EXPECT_EQ(first.find_first_not_of("-0123456789 "), std::string::npos) << first;
}

TEST(RenderTool, OptionsReplaceSingleValuesOfAScene) {
    const std::string sceneA = runTool({"a"}).out;
    // The same values given in full, in other spellings of the same doubles.
    const ToolRun spelled = runTool({"--surface=sincos", "--x=-2,2,0.050000000000000003", "--y",
                                     "-2.0,+2,5e-2", "--view=4.5e1,210,15,100.0"});
    EXPECT_EQ(spelled.status, 0) << spelled.err;
    EXPECT_EQ(spelled.out, sceneA);

    const ToolRun coarser = runTool({"a", "--x=-2,2,0.1"});
    EXPECT_EQ(coarser.status, 0) << coarser.err;
    EXPECT_EQ(lineCount(coarser.out), 2u * 40u * 80u);

    const ToolRun otherSurface = runTool({"c", "--surface", "sincos", "--x=-2,2,0.05"});
    EXPECT_EQ(otherSurface.status, 0) << otherSurface.err;
    EXPECT_EQ(lineCount(otherSurface.out), 2u * 80u * 321u);

    // A number too small for a double is its nearest double, zero.
    const ToolRun tiny = runTool({"a", "--x=-2,2,0.05", "--view=45,1e-400,15,100"});
    EXPECT_EQ(tiny.status, 0) << tiny.err;
    EXPECT_EQ(tiny.out, runTool({"a", "--view=45,0,15,100"}).out);

    // A flat surface cannot be fitted: nothing is drawn, which is no error.
    const ToolRun nothing = runTool({"a", "--x=0,0.01,0.05", "--y=0,0.01,0.05"});
    EXPECT_EQ(nothing.status, 0) << nothing.err;
    EXPECT_TRUE(nothing.out.empty());
}

// A framed plot's canvas is drawn in the surface's own colour numbers and moved to the table's
// once; the other outputs take the segments' colours moved instead. The picture, alone or beside a
// line log and an SVG, must be the logged lines drawn one by one: with 256 and 16 colours, on a
// dark and a light background, zoomed, on one thread, from a kept grid, a grid too large to keep
// and a matrix with holes (the box without texts, which are drawn over the lines).
TEST(RenderTool, AFramedPictureIsItsLoggedLinesDrawnInOrder) {
    ScratchFolder folder;
    const std::string matrix = folder.file("holes.txt");
    {
        std::string text;
        for (int k = 0; k < 300; ++k) {
            for (int j = 0; j < 400; ++j) {
                text += (k / 20 + j / 30) % 7 == 3 ? "nan " : std::to_string((k * j) % 97) + " ";
            }
            text += "\n";
        }
        std::ofstream(matrix) << text;
    }
    const std::string surface = "sin(x)*cos(y)";
    const std::vector<std::vector<std::string>> cases = {
        {"--surface", surface, "--x=-3,3,0.01", "--y=-3,3,0.01"},
        {"--surface", surface, "--x=-3,3,0.01", "--y=-3,3,0.01", "--colors", "16"},
        {"--surface", surface, "--x=-3,3,0.01", "--y=-3,3,0.01", "--background", "white",
         "--colormap", "gray", "--zoom", "1.7"},
        {"--surface", surface, "--x=-3,3,0.01", "--y=-3,3,0.01", "--threads", "1"},
        {"--surface", surface, "--x=-3,3,0.003", "--y=-3,3,0.0025", "--colors", "16",
         "--background", "#204060"},
        {"--data", matrix, "--view=50,190,60,3000", "--size", "500x420"},
    };
    for (auto args : cases) {
        std::string joined;
        for (const auto& a : args) joined += a + " ";
        SCOPED_TRACE(joined);
        args.push_back("--no-axes");
        std::vector<std::string> alone = args;
        alone.insert(alone.end(), {"--png", folder.file("alone.png")});
        std::vector<std::string> beside = args;
        beside.insert(beside.end(),
                      {"--png", folder.file("beside.png"), "--lines", folder.file("beside.lines"),
                       "--svg", folder.file("beside.svg")});
        const ToolRun one = runTool(alone);
        const ToolRun all = runTool(beside);
        ASSERT_EQ(one.status, 0) << one.err;
        ASSERT_EQ(all.status, 0) << all.err;
        const std::string picture = readFile(folder.file("alone.png"));
        EXPECT_TRUE(picture == readFile(folder.file("beside.png")));

        const DecodedPng png = decodePng(picture);
        ASSERT_TRUE(png.ok) << png.error;
        Canvas drawn(static_cast<int>(png.width), static_cast<int>(png.height));
        std::istringstream lines(readFile(folder.file("beside.lines")));
        int color = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        size_t count = 0;
        while (lines >> color >> x1 >> y1 >> x2 >> y2) {
            rasterizeLine(drawn.view(), static_cast<int16_t>(x1), static_cast<int16_t>(y1),
                          static_cast<int16_t>(x2), static_cast<int16_t>(y2),
                          static_cast<uint8_t>(color & 0xFF));
            ++count;
        }
        EXPECT_GT(count, 100000u);
        EXPECT_TRUE(png.indices == drawn.pixels) << "the picture is not its logged lines";
    }
}
