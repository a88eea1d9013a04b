// The run loop with a scripted screen: one frame for each batch of events however long, saves of
// the picture on show, the view it ends with, and coarser frames while the view changes.
#include "viewer/run_viewer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <deque>
#include <limits>
#include <string>
#include <vector>

#include "font/font_file.h"
#include "font/glyph_cache.h"
#include "font/text_panel.h"
#include "scene/scenes.h"
#include "surface/function_surface.h"
#include "tests/support/file_contents.h"
#include "tests/support/png_reader.h"
#include "tests/support/scratch_folder.h"
#include "viewer/frame.h"
#include "viewer/view_controls.h"

namespace {
// Every frame from the full grid, however long it takes, for pictures compared exactly.
const FramePacing kFullFrames{std::numeric_limits<double>::infinity(), 150};

CanvasEvent character(char c) {
    CanvasEvent e;
    e.key.name = console::KeyName::character;
    e.key.character = static_cast<unsigned char>(c);
    return e;
}
CanvasEvent right() {
    CanvasEvent e;
    e.key.name = console::KeyName::right;
    return e;
}

// Hands out the batches one at a time, then the end of the input; notes what was shown.
class ScriptedScreen final : public ViewerScreen {
public:
    explicit ScriptedScreen(std::deque<std::vector<CanvasEvent>> batches)
        : batches_(std::move(batches)) {}

    int width() const override { return 320; }
    int height() const override { return 200; }
    // An empty batch is a wait that ran out of time when there was a limit.
    void waitEvents(std::vector<CanvasEvent>& events, int timeoutMs) override {
        timeouts.push_back(timeoutMs);
        if (batches_.empty()) {
            CanvasEvent end;
            end.kind = CanvasEvent::Kind::endOfInput;
            events.push_back(end);
            return;
        }
        events = batches_.front();
        batches_.pop_front();
    }
    void show(const Canvas& canvas, const std::string& status) override {
        statuses.push_back(status);
        pictures.push_back(canvas.pixels);
    }
    void present() override { statuses.push_back("present"); }
    void say(const std::string& line, bool problem) override {
        said.push_back((problem ? "! " : "") + line);
    }

    std::vector<std::string> statuses;
    std::vector<std::vector<uint8_t>> pictures;
    std::vector<std::string> said;
    std::vector<int> timeouts;

private:
    std::deque<std::vector<CanvasEvent>> batches_;
};

class RunViewer : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(getcwd(previous_, sizeof previous_), nullptr);
        ASSERT_EQ(chdir(folder_.path().c_str()), 0);
    }
    void TearDown() override { ASSERT_EQ(chdir(previous_), 0); }

    const FunctionSurface rows_{sineCosineScene.surface};
    const KeptMesh mesh_ =
        keepSampled(SampledSurface{&rows_, sineCosineScene.xRange, sineCosineScene.yRange});
    const ViewState start_{45, 210, 15, 100};
    ScratchFolder folder_;
    char previous_[4096];
};

TEST_F(RunViewer, EachBatchIsOneFrameOfItsNewestView) {
    ScriptedScreen screen({std::vector<CanvasEvent>(30, right()), {}, {right(), right()}});
    const ViewerEnd end = runViewer(mesh_, start_, screen, {}, 16, kFullFrames);
    EXPECT_EQ(screen.statuses,
              (std::vector<std::string>{"surfaces-view --view=45,210,15,100 320x200",
                                        "surfaces-view --view=45,210,165,100 320x200",
                                        "surfaces-view --view=45,210,175,100 320x200"}));
    EXPECT_EQ(end.view, (ViewState{45, 210, 175, 100}));
    EXPECT_EQ(end.width, 320);
    EXPECT_EQ(end.height, 200);
}

TEST_F(RunViewer, SavesThePictureOfItsMomentUnderFreshNames) {
    ScriptedScreen screen({{right(), character('s'), right(), character('s'), character('S')}});
    runViewer(mesh_, start_, screen, {}, 16, kFullFrames);
    ASSERT_EQ(screen.pictures.size(), 3u);
    EXPECT_EQ(screen.said,
              (std::vector<std::string>{"saved surfaces-view-1.png", "saved surfaces-view-2.png",
                                        "saved surfaces-view-2.svg"}));
    // The drawing is of the picture last drawn, under the number of its PNG: the same segments
    // the render tool draws.
    EXPECT_TRUE(readFile("surfaces-view-2.svg") ==
                drawSvgFrame(mesh_, ViewState{45, 210, 25, 100}, 320, 200));
    for (int i = 1; i <= 2; ++i) {
        const DecodedPng saved = decodePng(readFile("surfaces-view-" + std::to_string(i) + ".png"));
        ASSERT_TRUE(saved.ok) << saved.error;
        EXPECT_EQ(saved.width, 320u);
        EXPECT_EQ(saved.height, 200u);
        EXPECT_TRUE(saved.indices == screen.pictures[static_cast<size_t>(i)]) << i;
    }
    Canvas expected;
    drawFrame(mesh_, {45, 210, 20, 100}, 320, 200, expected);
    EXPECT_TRUE(expected.pixels == screen.pictures[1]);
}

// /proc takes no new files, not even from root.
TEST_F(RunViewer, AFailedSaveIsReportedAndTheViewerGoesOn) {
    ASSERT_EQ(chdir("/proc"), 0);
    ScriptedScreen screen({{character('s')}, {right()}});
    runViewer(mesh_, start_, screen, {}, 16, kFullFrames);
    ASSERT_EQ(screen.said.size(), 1u);
    EXPECT_EQ(
        screen.said[0].rfind("! surfaces-view: cannot save the picture: surfaces-view-1.png: ", 0),
        0u)
        << screen.said[0];
    EXPECT_EQ(screen.statuses.size(), 2u);
}

// With no time for a frame, the view turns on a coarser grid, and the full grid comes once the
// view rests or the viewer ends (the picture left on show is the full grid's); the status is the
// view's either way.
TEST_F(RunViewer, TurnsOnACoarserGridAndDrawsTheFullOneAtRest) {
    ScriptedScreen screen({{right()}, {}, {right(), right()}});
    runViewer(mesh_, start_, screen, {}, 16, FramePacing{0.0, 150});
    const std::string coarse = " (coarse while turning)";
    EXPECT_EQ(screen.statuses,
              (std::vector<std::string>{"surfaces-view --view=45,210,15,100 320x200",
                                        "surfaces-view --view=45,210,20,100 320x200" + coarse,
                                        "surfaces-view --view=45,210,20,100 320x200",
                                        "surfaces-view --view=45,210,30,100 320x200" + coarse,
                                        "surfaces-view --view=45,210,30,100 320x200"}));
    EXPECT_EQ(screen.timeouts, (std::vector<int>{-1, 150, -1, 150}));
    ASSERT_EQ(screen.pictures.size(), 5u);
    Canvas full;
    drawFrame(mesh_, start_, 320, 200, full);
    EXPECT_TRUE(screen.pictures[0] == full.pixels) << "the first picture is the full grid's";
    drawFrame(mesh_, {45, 210, 20, 100}, 320, 200, full);
    EXPECT_FALSE(screen.pictures[1] == full.pixels) << "turning draws a coarser grid";
    EXPECT_TRUE(screen.pictures[2] == full.pixels) << "at rest the full grid";
    drawFrame(mesh_, {45, 210, 30, 100}, 320, 200, full);
    EXPECT_TRUE(screen.pictures[4] == full.pixels) << "at the end the full grid";
}

TEST_F(RunViewer, SavesTheFullGridsPictureAfterACoarseFrame) {
    ScriptedScreen screen({{right(), character('s')}});
    runViewer(mesh_, start_, screen, {}, 16, FramePacing{0.0, 150});
    ASSERT_EQ(screen.pictures.size(), 3u);
    Canvas full;
    drawFrame(mesh_, {45, 210, 20, 100}, 320, 200, full);
    EXPECT_TRUE(screen.pictures[2] == full.pixels);
    const DecodedPng saved = decodePng(readFile("surfaces-view-1.png"));
    ASSERT_TRUE(saved.ok) << saved.error;
    EXPECT_TRUE(saved.indices == full.pixels);
}

// The list of keys lies over the picture on show only inside its box, and goes with the next
// key; the pictures saved are the plot's, byte for byte as without it.
TEST_F(RunViewer, TheListOfKeysIsOnlyOverThePictureOnShow) {
    std::string path, error;
    std::unique_ptr<GlyphCache> cache;
    if (findFontFile(path, error)) cache = GlyphCache::open(path, error);
    ASSERT_NE(cache, nullptr) << "no font through fontconfig (fonts-dejavu-core): " << error;
    PanelBox box;
    const KeyListDrawing keyList = [&](CanvasView canvas, uint8_t ink, uint8_t paper,
                                       std::string&) {
        box = drawTextPanel(canvas, *cache,
                            std::vector<std::string>(kKeyList, kKeyList + kKeyListLines), 0, ink,
                            paper);
        return true;
    };
    ScriptedScreen listed({{character('?')}, {character('s')}, {character('?')}, {character('S')}});
    runViewer(mesh_, start_, listed, {}, 16, kFullFrames, nullptr, keyList);
    const std::string png = readFile("surfaces-view-1.png");
    const std::string svg = readFile("surfaces-view-1.svg");
    // The frame, with the list, without it (s takes it away), with it, without it (S).
    ASSERT_EQ(listed.pictures.size(), 5u);

    ScratchFolder plainFolder;
    ASSERT_EQ(chdir(plainFolder.path().c_str()), 0);
    ScriptedScreen plain({{character('s')}, {character('S')}});
    runViewer(mesh_, start_, plain, {}, 16, kFullFrames, nullptr, keyList);
    EXPECT_TRUE(readFile("surfaces-view-1.png") == png) << "the PNG saved with the list up";
    EXPECT_TRUE(readFile("surfaces-view-1.svg") == svg) << "the SVG saved with the list up";
    ASSERT_EQ(chdir(folder_.path().c_str()), 0);

    const std::vector<uint8_t>& frame = listed.pictures[0];
    EXPECT_TRUE(listed.pictures[2] == frame) << "the key after ? takes the list away";
    EXPECT_TRUE(listed.pictures[3] == listed.pictures[1]);
    EXPECT_TRUE(listed.pictures[4] == frame);
    ASSERT_GT(box.width, 100);
    ASSERT_GT(box.height, 100);
    int inked = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            const size_t i = static_cast<size_t>(y * 320 + x);
            const bool inBox = x >= box.left && x < box.left + box.width && y >= box.top &&
                               y < box.top + box.height;
            if (!inBox) {
                ASSERT_EQ(listed.pictures[1][i], frame[i]) << x << "," << y << " is outside";
            } else {
                EXPECT_TRUE(listed.pictures[1][i] == 0 || listed.pictures[1][i] == 15);
                inked += listed.pictures[1][i] == 15;
            }
        }
    }
    EXPECT_GT(inked, 500) << "the list's letters, white on black";
    EXPECT_EQ(listed.statuses[1], listed.statuses[0]) << "the status stays the view's";
}

// Without a font the list is not there: one line says so, the picture stays the plot.
TEST_F(RunViewer, WithoutAFontTheListOfKeysIsSaidOnceAndNotShown) {
    int asked = 0;
    const KeyListDrawing noFont = [&](CanvasView, uint8_t, uint8_t, std::string& why) {
        ++asked;
        why = "no font file";
        return false;
    };
    ScriptedScreen screen({{character('?')}, {character('?')}, {character('?')}});
    runViewer(mesh_, start_, screen, {}, 16, kFullFrames, nullptr, noFont);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(screen.said,
              (std::vector<std::string>{"! surfaces-view: no list of keys: no font file"}));
    for (const std::vector<uint8_t>& picture : screen.pictures) {
        EXPECT_TRUE(picture == screen.pictures[0]);
    }
    // And with no drawing at all, ? shows the plot as it is.
    ScriptedScreen bare({{character('?')}, {character('?')}});
    runViewer(mesh_, start_, bare, {}, 16, kFullFrames);
    EXPECT_TRUE(bare.said.empty());
    for (const std::vector<uint8_t>& picture : bare.pictures) {
        EXPECT_TRUE(picture == bare.pictures[0]);
    }
}

// A frame, of the full grid or a coarser one, is the same picture on any number of threads.
TEST(FrameGridsTest, DrawTheSamePictureOnAnyNumberOfThreads) {
    const FunctionSurface rows(mandelbrotScene.surface);
    const KeptMesh mesh =
        keepSampled(SampledSurface{&rows, mandelbrotScene.xRange, mandelbrotScene.yRange});
    const ViewState view{30, 200, 75, 1000};
    for (const size_t stride : {size_t{1}, size_t{3}}) {
        const KeptMesh grid = coarseMesh(mesh, stride);
        Canvas one;
        drawFrame(grid, view, 900, 500, one, EngineOptions{1});
        for (const int threads : {2, 7}) {
            Canvas many;
            drawFrame(grid, view, 900, 500, many, EngineOptions{threads});
            EXPECT_TRUE(many.pixels == one.pixels) << "stride " << stride << ", " << threads;
        }
    }
}

// Every stride-th row and column of a matrix, the last ones included, draw as the matrix of just
// those heights does: its vertices stand where the finer matrix's do.
TEST(CoarseMesh, IsTheMatrixOfEveryStridethRowAndColumn) {
    HeightMatrix fine;
    fine.columns = 9;
    fine.rows = 7;
    fine.xFirst = -1.5;
    fine.xLast = 2.0;
    fine.yFirst = 0.25;
    fine.yLast = -3.0;
    for (int k = 0; k < fine.rows; ++k) {
        for (int j = 0; j < fine.columns; ++j) fine.heights.push_back(std::sin(j * 0.7 + k * 1.3));
    }
    // Stride 2 keeps columns 0 2 4 6 8 and rows 6 4 2 0, as drawn from the last.
    HeightMatrix picked = fine;
    picked.columns = 5;
    picked.rows = 4;
    picked.heights.clear();
    for (int k = 0; k < fine.rows; k += 2) {
        for (int j = 0; j < fine.columns; j += 2) {
            picked.heights.push_back(fine.heights[static_cast<size_t>(k * 9 + j)]);
        }
    }
    const KeptMesh coarse = coarseMesh(keepMatrix(fine), 2);
    EXPECT_EQ(meshPoints(coarse), 20u);
    for (const double azimuth : {15.0, 100.0, 230.0}) {
        const ViewState view{40, 200, azimuth, 30};
        Canvas ofCoarse, ofPicked;
        ASSERT_TRUE(drawFrame(coarse, view, 160, 120, ofCoarse));
        ASSERT_TRUE(drawFrame(keepMatrix(picked), view, 160, 120, ofPicked));
        EXPECT_TRUE(ofCoarse.pixels == ofPicked.pixels) << azimuth;
    }
}

// A sampled mesh keeps its first and last rows and columns, the unmeasured column past the
// last x among them, and stride 1 is the mesh itself.
TEST(CoarseMesh, KeepsTheEdgesOfASampledMesh) {
    const FunctionSurface rows(mandelbrotScene.surface);
    const KeptMesh mesh =
        keepSampled(SampledSurface{&rows, mandelbrotScene.xRange, mandelbrotScene.yRange});
    const ViewState view{mandelbrotScene.elevation, mandelbrotScene.roll, mandelbrotScene.azimuth,
                         mandelbrotScene.distance};
    Canvas full, same;
    drawFrame(mesh, view, 320, 240, full);
    drawFrame(coarseMesh(mesh, 1), view, 320, 240, same);
    EXPECT_TRUE(full.pixels == same.pixels);
    for (const size_t stride : {size_t{2}, size_t{7}, size_t{100}}) {
        const KeptMesh coarse = coarseMesh(mesh, stride);
        ASSERT_GE(coarse.xs.size(), 3u);
        EXPECT_EQ(coarse.xs.front(), mesh.xs.front());
        EXPECT_EQ(coarse.xs.back(), mesh.xs.back());
        EXPECT_EQ(coarse.xs[coarse.measuredColumns - 1], mesh.xs[mesh.measuredColumns - 1]);
        EXPECT_EQ(coarse.measuredColumns, coarse.xs.size() - 1);
        const auto yOf = [](const KeptMesh& m, const DrawnRow& r) { return m.vertexRows[r.own].y; };
        EXPECT_EQ(yOf(coarse, coarse.drawnRows.front()), yOf(mesh, mesh.drawnRows.front()));
        EXPECT_EQ(yOf(coarse, coarse.drawnRows.back()), yOf(mesh, mesh.drawnRows.back()));
        for (size_t r = 1; r < coarse.drawnRows.size(); ++r) {
            EXPECT_EQ(coarse.drawnRows[r].above,
                      static_cast<ptrdiff_t>(coarse.drawnRows[r - 1].own));
        }
        EXPECT_LE(meshPoints(coarse),
                  meshPoints(mesh) / (stride * stride) + 2 * meshPoints(mesh) / stride);
        Canvas picture;
        EXPECT_TRUE(drawFrame(coarse, view, 320, 240, picture));
    }
}

}  // namespace
