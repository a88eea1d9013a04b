// The run loop with a scripted screen: one frame for each batch of events however long, saves of
// the picture on show, and the view it ends with.
#include "viewer/run_viewer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <string>
#include <vector>

#include "scene/scenes.h"
#include "surface/function_surface.h"
#include "tests/support/file_contents.h"
#include "tests/support/png_reader.h"
#include "tests/support/scratch_folder.h"
#include "viewer/frame.h"

namespace {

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
    void waitEvents(std::vector<CanvasEvent>& events) override {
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
    const ViewerEnd end = runViewer(mesh_, start_, screen);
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
    runViewer(mesh_, start_, screen);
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
    runViewer(mesh_, start_, screen);
    ASSERT_EQ(screen.said.size(), 1u);
    EXPECT_EQ(
        screen.said[0].rfind("! surfaces-view: cannot save the picture: surfaces-view-1.png: ", 0),
        0u)
        << screen.said[0];
    EXPECT_EQ(screen.statuses.size(), 2u);
}

}  // namespace
