// The engine against the menu's exact passes, end to end: the same line log, PNG and SVG, byte
// for byte, for the scenes and for random views and grids, at several thread counts.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "run_tool.h"
#include "tests/support/file_contents.h"
#include "tests/support/scratch_folder.h"

namespace {
struct Outputs {
    std::string lines, png, svg;
};

Outputs render(std::vector<std::string> args, const std::string& folder) {
    args.insert(args.end(),
                {"--lines", folder + "/l", "--png", folder + "/p", "--svg", folder + "/s"});
    const ToolRun run = runTool(args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.err.empty()) << run.err;
    return {readFile(folder + "/l"), readFile(folder + "/p"), readFile(folder + "/s")};
}

void expectEngineEqualsExact(const std::vector<std::string>& args,
                             const std::vector<const char*>& threadCounts = {"1", "2", "3", "8"}) {
    std::string joined;
    for (const auto& a : args) joined += a + " ";
    SCOPED_TRACE(joined);
    ScratchFolder folder;
    std::vector<std::string> exactArgs = args;
    exactArgs.push_back("--exact");
    const Outputs exact = render(exactArgs, folder.path());
    ASSERT_FALSE(exact.png.empty());
    for (const char* threads : threadCounts) {
        SCOPED_TRACE(std::string("--threads ") + threads);
        std::vector<std::string> engineArgs = args;
        engineArgs.insert(engineArgs.end(), {"--threads", threads});
        const Outputs engine = render(engineArgs, folder.path());
        EXPECT_TRUE(engine.lines == exact.lines) << "line logs differ";
        EXPECT_TRUE(engine.png == exact.png) << "PNGs differ";
        EXPECT_TRUE(engine.svg == exact.svg) << "SVGs differ";
    }
}

std::string number(double v) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", v);
    return buffer;
}
}  // namespace

TEST(EngineAgainstExact, SameOutputsForTheScenes) {
    for (const char* scene : {"a", "b", "c"}) expectEngineEqualsExact({scene});
    expectEngineEqualsExact({"c", "--colors", "256", "--size", "1000x700"});
    // Zoomed in and out, the fitted picture is the same for both.
    expectEngineEqualsExact({"a", "--zoom=2.5"});
    expectEngineEqualsExact({"b", "--zoom=0.64", "--size", "300x500"});
}

// A grid of a million points, which the tool shares among every thread asked for, at thread
// counts that split its blocks unevenly; the log and the SVG go out in chunks while it draws.
// (The engine's own tests walk grids too large to keep.)
TEST(EngineAgainstExact, SameOutputsForALargeGridOnManyThreads) {
    expectEngineEqualsExact({"c", "--x=-2,2,0.004", "--y=-2,2,0.0038"}, {"1", "2", "7"});
}

TEST(EngineAgainstExact, SameOutputsForRandomViewsAndGrids) {
    std::mt19937_64 random(20261222);
    std::uniform_real_distribution<double> angle(0.0, 360.0);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const char* surfaces[] = {"sincos", "normal", "mandelbrot"};
    for (int i = 0; i < 6; ++i) {
        const double xFirst = -3.0 + 2.0 * unit(random), xLast = 0.5 + 2.5 * unit(random);
        const double yFirst = -3.0 + 2.0 * unit(random), yLast = 0.5 + 2.5 * unit(random);
        const double xStep = 0.01 + 0.1 * unit(random), yStep = 0.01 + 0.1 * unit(random);
        const double distance = 20.0 + 2000.0 * unit(random);
        const int width = 16 + static_cast<int>(1200.0 * unit(random));
        const int height = 16 + static_cast<int>(900.0 * unit(random));
        expectEngineEqualsExact(
            {"--surface", surfaces[i % 3],
             "--x=" + number(xFirst) + "," + number(xLast) + "," + number(xStep),
             "--y=" + number(yFirst) + "," + number(yLast) + "," + number(yStep),
             "--view=" + number(angle(random)) + "," + number(angle(random)) + "," +
                 number(angle(random)) + "," + number(distance),
             "--size", std::to_string(width) + "x" + std::to_string(height), "--colors",
             i % 2 == 0 ? "16" : "256"});
    }
}
