// The render tool's own surfaces: formulas, height files and their holes, and the default view.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "run_tool.h"
#include "tests/support/scratch_folder.h"
#include "tool_checks.h"

namespace {
std::string writeText(const ScratchFolder& folder, const std::string& name,
                      const std::string& text) {
    const std::string path = folder.file(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

const std::vector<std::string> kSceneAGrid = {"--x=-2,2,0.05", "--y=-2,2,0.05",
                                              "--view=45,210,15,100"};
// A formula or a data file drawn bare, in the data's units and the 16 colours, as the scenes.
ToolRun runBare(std::vector<std::string> args, const std::string& stdoutPath = "",
                const std::string& stdinPath = "/dev/null") {
    args.insert(args.end(), {"--no-axes", "--aspect=data", "--colors=16"});
    return runTool(args, stdoutPath, stdinPath);
}
}  // namespace

TEST(RenderFormula, DrawsTheSameAsTheBuiltInFunction) {
    const std::string sceneA = runTool({"a"}).out;
    ASSERT_FALSE(sceneA.empty());
    // The formula takes the same sine and cosine in the same order, so every double agrees.
    for (const char* formula : {"sin(x)*cos(y)", "sincos(x, y)", "sin(x) * cos(y) + 0"}) {
        SCOPED_TRACE(formula);
        std::vector<std::string> args{"--surface", formula};
        args.insert(args.end(), kSceneAGrid.begin(), kSceneAGrid.end());
        const ToolRun run = runBare(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, sceneA);
    }
    // With a scene letter the formula replaces only the function.
    EXPECT_EQ(runTool({"a", "--surface", "sin(x)*cos(y)"}).out, sceneA);
    EXPECT_EQ(runTool({"c", "--surface", "mandelbrot(x,y)", "--x=-2,2,0.05", "--y=-2,2,0.05"}).out,
              runTool({"c", "--x=-2,2,0.05", "--y=-2,2,0.05"}).out);
}

TEST(RenderFormula, LeavesOutEverySegmentAtAHole) {
    // x walks -2, -1, 0, 1 and the drawing pass reaches 2; log is a hole at x <= 0. Each of the
    // four rows keeps the row segment from 1 to 2 and the column segments at 1 and 2.
    const ToolRun run =
        runBare({"--surface", "log(x) + y", "--x=-2,2,1", "--y=-2,2,1", "--view=30,200,30,100"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(lineCount(run.out), 12u) << run.out;

    // Every point a hole: nothing to measure, nothing drawn, and no error.
    const ToolRun none = runBare({"--surface", "sqrt(-1 - x^2)"});
    EXPECT_EQ(none.status, 0) << none.err;
    EXPECT_TRUE(none.out.empty());
}

TEST(RenderFormula, LoadsTheFormulaReaderOnlyForAFormula) {
    // The loader names every library it maps: a scene, a data file or a bad option maps no
    // muparser, which a formula, good or bad, loads when it is read.
    const auto mapsMuparser = [](std::vector<std::string> args) {
        std::vector<std::string> argv{"env", "LD_DEBUG=files", SURFACES_RENDER};
        argv.insert(argv.end(), args.begin(), args.end());
        const ToolRun run = runCommandLine(argv);
        return run.err.find("libmuparser") != std::string::npos;
    };
    EXPECT_FALSE(mapsMuparser({"c", "--x=-2,2,0.5", "--y=-2,2,0.5"}));
    EXPECT_FALSE(mapsMuparser({"--version"}));
    EXPECT_FALSE(mapsMuparser({"c", "--no-such-option"}));
    EXPECT_TRUE(mapsMuparser({"--surface", "x * y", "--x=-2,2,0.5", "--y=-2,2,0.5"}));
    EXPECT_TRUE(mapsMuparser({"--surface", "x * "}));
}

TEST(RenderFormula, HasDefaultsForTheGridAndTheView) {
    const ToolRun run = runBare({"--surface", "x*y"});
    EXPECT_EQ(run.status, 0) << run.err;
    // The default grid is -2 to 2 by 0.05 on both axes: 80 x 80 cells.
    EXPECT_EQ(lineCount(run.out), 12800u);
    EXPECT_EQ(run.out, runBare({"--surface", "x*y", "--x=-2,2,0.05", "--y=-2,2,0.05"}).out);
    // The whole picture is used: the box fit maps the measured extremes onto the edges, and the
    // drawing pass reaches a step beyond them.
    int minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (const auto& s : parseLog(run.out)) {
        minX = std::min({minX, s[1], s[3]});
        maxX = std::max({maxX, s[1], s[3]});
        minY = std::min({minY, s[2], s[4]});
        maxY = std::max({maxY, s[2], s[4]});
    }
    EXPECT_LE(minX, 0);
    EXPECT_GE(maxX, 639);
    EXPECT_LE(minY, 0);
    EXPECT_GE(maxY, 479);
}

TEST(RenderData, ReadsBlankOrCommaSeparatedRowsWithCommentsAndHoles) {
    ScratchFolder folder;
    const std::string view = "--view=30,200,30,100";
    const std::string spaced =
        writeText(folder, "spaced.txt", "# heights\n1 2 3\n\n4 5 6  # middle\n7 8 9\n");
    const std::string commas = writeText(folder, "commas.csv", "1,2,3\r\n4, 5 ,6\r\n7,8,9\r\n");
    const ToolRun a = runBare({"--data", spaced, "--format=matrix", view});
    EXPECT_EQ(a.status, 0) << a.err;
    // A 3 x 3 matrix: two row segments a row and two column segments between rows.
    EXPECT_EQ(lineCount(a.out), 12u);
    EXPECT_EQ(runBare({"--data", commas, view}).out, a.out);
    // Standard input is read the same way.
    EXPECT_EQ(runBare({"--data", "-", "--format=matrix", view}, "", spaced).out, a.out);
    // Three columns with a blank line between rows look like x y z points: the blocks differ.
    expectOneErrorLine(runTool({"--data", spaced, view}),
                       "spaced.txt:4: a scan line of 2 points, but the first has 1");

    // An empty field, "nan" or an infinity in the middle is a hole: its four segments go.
    for (const char* middle : {"4,,6", "4,nan,6", "4,-inf,6", "4 NaN 6"}) {
        SCOPED_TRACE(middle);
        const std::string holed =
            writeText(folder, "holed.txt", std::string("1,2,3\n") + middle + "\n7,8,9\n");
        const ToolRun run = runBare({"--data", holed, view});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(lineCount(run.out), 8u) << run.out;
    }
}

TEST(RenderData, PlacesColumnsAndRowsBetweenTheGivenCoordinates) {
    ScratchFolder folder;
    const std::string file = writeText(folder, "m.txt", "0 1 0\n1 2 1\n0 1 0\n0 0 0\n");
    const std::string view = "--view=30,200,30,100";
    const ToolRun numbered = runBare({"--data", file, view});
    EXPECT_EQ(numbered.status, 0) << numbered.err;
    // By default the columns stand at 0, 1, 2 and the rows at 0 to 3.
    EXPECT_EQ(runBare({"--data", file, "--x=0,2", "--y=0,3", view}).out, numbered.out);
    const ToolRun placed = runBare({"--data", file, "--x=-1,1", "--y=10,0", view});
    EXPECT_EQ(placed.status, 0) << placed.err;
    EXPECT_EQ(lineCount(placed.out), lineCount(numbered.out));
    EXPECT_NE(placed.out, numbered.out);
}

TEST(RenderData, RefusesABadFileNamingTheLine) {
    struct Case {
        std::string text;
        std::string mention;
    };
    const Case cases[] = {
        {"1 2 3\n4 5\n", "bad.txt:2: 2 values, but the rows above have 3"},
        {"# top\n1 2\n\n3 4 5\n", "bad.txt:4: 3 values"},
        {"1 2\n3 x\n", "bad.txt:2: x is not a number"},
        {"1 2\n3 0x10\n", "bad.txt:2: 0x10 is not a number"},
        {"1,2\n3;4\n", "bad.txt:2: '3;4' is not a number"},
        {"1 2\n1e999 3\n", "bad.txt:2: 1e999 is out of the range of a double"},
        {"1 \x1b[2J 2\n", "bad.txt:1: ''$'\\033''[2J' is not a number"},
        {"", "bad.txt: no heights"},
        {"# only a comment\n\n   \n", "bad.txt: no heights"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mention);
        ScratchFolder folder;
        const std::string file = writeText(folder, "bad.txt", c.text);
        const std::string png = folder.file("out.png");
        const ToolRun run = runBare({"--png", png, "--data", file});
        expectOneErrorLine(run, c.mention);
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"bad.txt"});
    }
}

TEST(RenderData, ReadsTinyNumbersAsZero) {
    ScratchFolder folder;
    const std::string view = "--view=30,200,30,100";
    const std::string tiny = writeText(folder, "tiny.txt", "1e-400 1\n+2 3\n");
    const std::string plain = writeText(folder, "plain.txt", "0 1\n2 3\n");
    const ToolRun run = runBare({"--data", tiny, view});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, runBare({"--data", plain, view}).out);
}

TEST(RenderSurfaces, DrawTheSameAtAnyNumberOfThreads) {
    ScratchFolder folder;
    std::string rows;
    for (int k = 0; k < 150; ++k) {
        for (int j = 0; j < 120; ++j)
            rows += std::to_string((j * k) % 17 - 8) + (j < 119 ? " " : "\n");
    }
    const std::string file = writeText(folder, "big.txt", rows);
    const std::vector<std::vector<std::string>> runs = {
        {"--surface", "sin(3*x) * cos(2*y) + (x > 1 ? ln(x - 1) : 0)", "--x=-2,2,0.01",
         "--y=-2,2,0.013"},
        {"--data", file, "--x=-1,1", "--y=-1,1"},
    };
    for (const auto& args : runs) {
        SCOPED_TRACE(args[1]);
        std::vector<std::string> one = args;
        one.insert(one.end(), {"--threads", "1"});
        const ToolRun reference = runBare(one);
        ASSERT_EQ(reference.status, 0) << reference.err;
        ASSERT_FALSE(reference.out.empty());
        for (const char* threads : {"2", "5", "16"}) {
            std::vector<std::string> many = args;
            many.insert(many.end(), {"--threads", threads});
            EXPECT_TRUE(runBare(many).out == reference.out) << "--threads " << threads;
        }
    }
}
