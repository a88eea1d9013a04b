// The run loop. A frame is drawn only between batches of events, so however fast events come,
// the picture is at most one frame behind the newest view.
#include "viewer/run_viewer.h"

#include "raster/png.h"
#include "viewer/frame.h"
#include "viewer/picture_file.h"
#include "viewer/view_controls.h"

namespace {
constexpr const char* kSaveStem = "surfaces-view";
constexpr const char* kCoarseStatus = " (coarse while turning)";

// The number of the last picture saved and what it shows: a picture of the same view in the
// other format takes the same number.
struct LastSave {
    int number = 0;
    ViewState view{};
    int width = 0;
    int height = 0;
};

void save(const std::string& extension, const std::string& bytes, const ViewerEnd& shown,
          LastSave& last, ViewerScreen& screen) {
    const bool sameView = last.number > 0 && last.view == shown.view && last.width == shown.width &&
                          last.height == shown.height;
    int number = sameView ? last.number : 0;
    std::string name, error;
    if (savePictureFile(kSaveStem, extension, {"png", "svg"}, bytes, number, name, error)) {
        last = {number, shown.view, shown.width, shown.height};
        screen.say("saved " + name, false);
    } else {
        screen.say("surfaces-view: cannot save the picture: " + error, true);
    }
}

std::string pngOf(const Canvas& canvas, const FrameColors& palette) {
    if (palette.count == kPaletteSize && palette.palette == kPalette) {
        return encodePng(canvas.pixels.data(), canvas.width, canvas.height, canvas.width);
    }
    return encodePalettePng(canvas.pixels.data(), canvas.width, canvas.height, canvas.width,
                            palette.palette, palette.count);
}
}  // namespace

std::string statusLine(const ViewState& view, int width, int height) {
    const std::string zoom = zoomArgument(view);
    return "surfaces-view " + viewArgument(view) + (zoom.empty() ? "" : " " + zoom) +
           opaqueArguments(view) + " " + std::to_string(width) + "x" + std::to_string(height);
}

ViewerEnd runViewer(const KeptMesh& mesh, const ViewState& start, ViewerScreen& screen,
                    const EngineOptions& options, int colors, const FramePacing& pacing,
                    const PlotFrame* frame, const KeyListDrawing& keyList) {
    const FrameColors palette = frame != nullptr
                                    ? FrameColors{frame->plot.colors.table.data(),
                                                  static_cast<int>(frame->plot.colors.table.size())}
                                    : frameColors(colors);
    ViewerState state;
    state.start = start;
    state.view = start;
    state.width = screen.width();
    state.height = screen.height();
    fitZoom(state);
    FrameGrids grids(mesh, pacing);
    Canvas canvas;
    ViewerEnd end{start, state.width, state.height};
    bool drawn = false;
    LastSave lastSave;
    bool coarse = false;  // the picture on show is of a coarser grid
    // The list of keys goes over a copy, so that `canvas` stays the plot that saves write.
    Canvas listed;
    bool listWanted = false;
    bool listFailed = false;
    std::string status;
    const auto ink = static_cast<uint8_t>(frame != nullptr ? frame->plot.colors.frame.foreground
                                                           : palette.count - 1);
    auto display = [&] {
        if (listWanted && keyList && !listFailed) {
            listed = canvas;
            std::string error;
            if (keyList(listed.view(), ink, 0, error)) {
                screen.show(listed, status);
                return;
            }
            listFailed = true;
            screen.say("surfaces-view: no list of keys: " + error, true);
        }
        screen.show(canvas, status);
    };
    auto show = [&](const KeptMesh& grid, const ViewState& view, int width, int height) {
        grids.draw(grid, view, width, height, canvas, options, colors, frame);
        coarse = &grid != &grids.full();
        // A coarse frame says so, so that nobody takes it for the picture the command draws.
        status = statusLine(view, canvas.width, canvas.height) + (coarse ? kCoarseStatus : "");
        display();
        end = {view, canvas.width, canvas.height};
        drawn = true;
        // The grid for turning from here is made now, while the view rests, not in the first
        // frame of the turn.
        if (!coarse) grids.moving();
    };
    // The picture on show as the full grid draws it, for a save or a view at rest.
    auto showFull = [&] {
        if (coarse) show(grids.full(), end.view, end.width, end.height);
    };
    std::vector<CanvasEvent> events;
    for (;;) {
        for (const ViewerStep& step : planSteps(state, drawn, events)) {
            switch (step.kind) {
                case ViewerStep::Kind::draw:
                    listWanted = step.keyList;
                    // The first picture is the full grid's, which also tells what a frame costs.
                    show(drawn ? grids.moving() : grids.full(), step.view, step.width, step.height);
                    break;
                case ViewerStep::Kind::present:
                    if (step.keyList == listWanted) {
                        screen.present();
                    } else {
                        listWanted = step.keyList;
                        display();
                    }
                    break;
                case ViewerStep::Kind::savePng:
                    showFull();
                    save("png", pngOf(canvas, palette), end, lastSave, screen);
                    break;
                case ViewerStep::Kind::saveSvg:
                    // The picture last drawn, as a drawing of the same segments.
                    save(
                        "svg",
                        drawSvgFrame(mesh, end.view, end.width, end.height, options, colors, frame),
                        end, lastSave, screen);
                    break;
                case ViewerStep::Kind::quit:
                    // What stays on the terminal, or in a window's last moment, is the full grid.
                    showFull();
                    return end;
            }
        }
        events.clear();
        if (!coarse) {
            screen.waitEvents(events, -1);
            continue;
        }
        screen.waitEvents(events, pacing.restMs);
        if (events.empty()) showFull();
    }
}
