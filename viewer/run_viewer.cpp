// The run loop. A frame is drawn only between batches of events, so however fast events come,
// the picture is at most one frame behind the newest view.
#include "viewer/run_viewer.h"

#include "raster/png.h"
#include "viewer/frame.h"
#include "viewer/picture_file.h"
#include "viewer/view_controls.h"

namespace {
constexpr const char* kSaveStem = "surfaces-view";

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
    if (palette.count == kPaletteSize) {
        return encodePng(canvas.pixels.data(), canvas.width, canvas.height, canvas.width);
    }
    return encodePalettePng(canvas.pixels.data(), canvas.width, canvas.height, canvas.width,
                            palette.palette, palette.count);
}
}  // namespace

std::string statusLine(const ViewState& view, int width, int height) {
    const std::string zoom = zoomArgument(view);
    return "surfaces-view " + viewArgument(view) + (zoom.empty() ? "" : " " + zoom) + " " +
           std::to_string(width) + "x" + std::to_string(height);
}

ViewerEnd runViewer(const KeptMesh& mesh, const ViewState& start, ViewerScreen& screen,
                    const EngineOptions& options, int colors) {
    const FrameColors palette = frameColors(colors);
    ViewerState state;
    state.start = start;
    state.view = start;
    state.width = screen.width();
    state.height = screen.height();
    Canvas canvas;
    ViewerEnd end{start, state.width, state.height};
    bool drawn = false;
    LastSave lastSave;
    std::vector<CanvasEvent> events;
    for (;;) {
        for (const ViewerStep& step : planSteps(state, drawn, events)) {
            switch (step.kind) {
                case ViewerStep::Kind::draw:
                    drawFrame(mesh, step.view, step.width, step.height, canvas, options, colors);
                    screen.show(canvas, statusLine(step.view, canvas.width, canvas.height));
                    end = {step.view, canvas.width, canvas.height};
                    drawn = true;
                    break;
                case ViewerStep::Kind::present:
                    screen.present();
                    break;
                case ViewerStep::Kind::savePng:
                    save("png", pngOf(canvas, palette), end, lastSave, screen);
                    break;
                case ViewerStep::Kind::saveSvg:
                    // The picture last drawn, as a drawing of the same segments.
                    save("svg",
                         drawSvgFrame(mesh, end.view, end.width, end.height, options, colors), end,
                         lastSave, screen);
                    break;
                case ViewerStep::Kind::quit:
                    return end;
            }
        }
        events.clear();
        screen.waitEvents(events);
    }
}
