// The viewer in a web page: the page hands in its arguments, keys, drags, wheel notches and
// sizes; each frame is planned by the viewer's own controls, drawn by the same engine and turned
// into RGBA pixels, a band of rows at a time, that the page shows with one reused ImageData, only
// where they changed.
// Single-threaded: the engine runs every task on the calling thread.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "plot/engine.h"
#include "render/plot_source.h"
#include "render/render_options.h"
#include "viewer/frame.h"
#include "viewer/render_command.h"
#include "viewer/view_controls.h"
#include "viewer/view_state.h"
#include "viewer/viewer_options.h"
#include "web/rgba_frame.h"

namespace {
const EngineOptions kEngine{1};

struct Page {
    std::vector<std::string> surfaceArgs;  // for the render command
    int colors = 16;
    KeptMesh mesh;
    bool loaded = false;
    ViewerState state;
    bool drawn = false;
    std::vector<CanvasEvent> events;
    Canvas canvas;
    RgbaFrame rgba;
    int box[4] = {};    // the last band box handed out: left, top, right, bottom
    double rgbaMs = 0;  // the last picture's RGBA words took so far, for the benchmark
    std::string text;   // the last string handed out
};

Page page;

const char* handOut(std::string text) {
    page.text = std::move(text);
    return page.text.c_str();
}

std::vector<std::string> split(const std::string& joined) {
    std::vector<std::string> args;
    size_t start = 0;
    while (start <= joined.size()) {
        size_t end = joined.find('\n', start);
        if (end == std::string::npos) end = joined.size();
        args.push_back(joined.substr(start, end - start));
        start = end + 1;
    }
    return args;
}
}  // namespace

extern "C" {

// Writes a file that an argument such as --data NAME may name; 0 when it could not be written.
EMSCRIPTEN_KEEPALIVE int web_put_file(const char* name, const char* bytes, int length) {
    std::FILE* file = std::fopen(name, "wb");
    if (file == nullptr) return 0;
    const size_t wrote = std::fwrite(bytes, 1, static_cast<size_t>(length), file);
    return std::fclose(file) == 0 && wrote == static_cast<size_t>(length) ? 1 : 0;
}

// Reads the desktop viewer's arguments (one a line) with its own parser and keeps the heights
// they give: "" on success, else the viewer's message, with the picture before left as it was.
// A --view among them starts there; otherwise the surface's own view. The size stays the page's.
EMSCRIPTEN_KEEPALIVE const char* web_load(const char* joinedArgs) {
    const std::vector<std::string> args = split(joinedArgs);
    ViewerOptions viewer;
    std::string error;
    if (!parseViewerOptions(args, viewer, error)) return handOut("surfaces-view: " + error);
    RenderOptions& options = viewer.render;
    // The page has one thread: the engine and the file readers must not start any.
    options.threads = 1;
    PlotSource source;
    if (!loadPlotSource(options, source, error)) return handOut("surfaces-view: " + error);
    chooseDefaultView(source, source.function.get(), options);
    page.mesh = source.isMatrix
                    ? keepMatrix(source.matrix)
                    : keepSampled(SampledSurface{source.function.get(), options.scene.xRange,
                                                 options.scene.yRange},
                                  kEngine);
    const SceneDefinition& scene = options.scene;
    // A view the viewer chose is shown in short numbers, as the desktop viewer shows it.
    const double distance = options.viewGiven ? scene.distance : roundedDistance(scene.distance);
    page.state.start = {scene.elevation, scene.roll,     scene.azimuth, distance,
                        options.zoom,    options.hidden, options.fill,  options.mesh};
    page.state.view = page.state.start;
    page.state.dragX = page.state.dragY = 0;
    page.colors = options.colors;
    page.surfaceArgs = viewer.surfaceArgs;
    page.loaded = true;
    page.drawn = false;
    return handOut("");
}

EMSCRIPTEN_KEEPALIVE void web_key(int name, int modifiers, int character) {
    CanvasEvent event;
    event.kind = CanvasEvent::Kind::key;
    event.key.name = static_cast<console::KeyName>(name);
    event.key.modifiers = static_cast<unsigned>(modifiers);
    event.key.character = static_cast<unsigned char>(character);
    page.events.push_back(event);
}

EMSCRIPTEN_KEEPALIVE void web_drag(int dx, int dy) {
    CanvasEvent event;
    event.kind = CanvasEvent::Kind::drag;
    event.dx = dx;
    event.dy = dy;
    page.events.push_back(event);
}

EMSCRIPTEN_KEEPALIVE void web_wheel(int notches) {
    CanvasEvent event;
    event.kind = CanvasEvent::Kind::wheel;
    event.notches = notches;
    page.events.push_back(event);
}

EMSCRIPTEN_KEEPALIVE void web_resize(int width, int height) {
    CanvasEvent event;
    event.kind = CanvasEvent::Kind::resize;
    event.width = width;
    event.height = height;
    page.events.push_back(event);
}

// Plans the events that came since the last frame and draws once if the view changed: 1 when a
// new picture is in web_pixels, plus 2 when s asked for a PNG and 4 when S asked for an SVG.
// Escape and q mean nothing in a page; they are left out.
EMSCRIPTEN_KEEPALIVE int web_frame() {
    if (!page.loaded) return 0;
    int result = 0;
    page.rgba.shown();
    page.rgbaMs = 0;
    std::vector<CanvasEvent> events;
    for (const CanvasEvent& event : page.events) {
        const bool quits = event.kind == CanvasEvent::Kind::key &&
                           (event.key.name == console::KeyName::escape ||
                            (event.key.name == console::KeyName::character &&
                             (event.key.character == 'q' || event.key.character == 'Q' ||
                              event.key.character == 3)));
        if (!quits) events.push_back(event);
    }
    page.events.clear();
    for (const ViewerStep& step : planSteps(page.state, page.drawn, events)) {
        switch (step.kind) {
            case ViewerStep::Kind::draw:
                drawFrame(page.mesh, step.view, step.width, step.height, page.canvas, kEngine,
                          page.colors);
                {
                    const double start = emscripten_get_now();
                    const FrameColors colors = frameColors(page.colors);
                    page.rgba.take(page.canvas, colors.palette, colors.count);
                    page.rgbaMs += emscripten_get_now() - start;
                }
                page.drawn = true;
                result |= 1;
                break;
            case ViewerStep::Kind::savePng:
                result |= 2;
                break;
            case ViewerStep::Kind::saveSvg:
                result |= 4;
                break;
            case ViewerStep::Kind::present:
            case ViewerStep::Kind::quit:
                break;
        }
    }
    return result;
}

// The bands of RgbaFrame::kBandRows rows from the top, and the box of pixels that the pictures of
// the last web_frame changed in band `band`: left, top, right, bottom.
EMSCRIPTEN_KEEPALIVE int web_bands() {
    return page.rgba.bands();
}
EMSCRIPTEN_KEEPALIVE int web_band_rows() {
    return RgbaFrame::kBandRows;
}
EMSCRIPTEN_KEEPALIVE const int* web_changed(int band) {
    const PixelBox& box = page.rgba.changed(band);
    page.box[0] = box.left;
    page.box[1] = box.top;
    page.box[2] = box.right;
    page.box[3] = box.bottom;
    return page.box;
}
// Band `band`'s words (RGBA, a row the canvas's width), made where it changed, or all of it when
// `whole`; the next call reuses them.
EMSCRIPTEN_KEEPALIVE const uint32_t* web_pixels(int band, int whole) {
    const double start = emscripten_get_now();
    const int top = band * RgbaFrame::kBandRows;
    const PixelBox box = whole != 0
                             ? PixelBox{0, top, page.canvas.width,
                                        std::min(page.canvas.height, top + RgbaFrame::kBandRows)}
                             : page.rgba.changed(band);
    const uint32_t* words = page.rgba.words(page.canvas, band, box);
    page.rgbaMs += emscripten_get_now() - start;
    return words;
}
EMSCRIPTEN_KEEPALIVE double web_rgba_ms() {
    return page.rgbaMs;
}
EMSCRIPTEN_KEEPALIVE int web_width() {
    return page.canvas.width;
}
EMSCRIPTEN_KEEPALIVE int web_height() {
    return page.canvas.height;
}

// The desktop viewer's title for the picture on show: "surfaces-view --view=E,R,A,D
// [--zoom=Z] [--hidden] [--fill [--no-mesh]] WxH".
EMSCRIPTEN_KEEPALIVE const char* web_title() {
    const std::string zoom = zoomArgument(page.state.view);
    return handOut("surfaces-view " + viewArgument(page.state.view) +
                   (zoom.empty() ? "" : " " + zoom) + opaqueArguments(page.state.view) + " " +
                   std::to_string(page.canvas.width) + "x" + std::to_string(page.canvas.height));
}

// " --hidden", " --fill", " --no-mesh" as they apply, for the page's address.
EMSCRIPTEN_KEEPALIVE const char* web_opaque() {
    return handOut(opaqueArguments(page.state.view));
}

// "E,R,A,D" and "Z" (or "" for 1), for the page's address.
EMSCRIPTEN_KEEPALIVE const char* web_view() {
    return handOut(viewArgument(page.state.view).substr(7));
}
EMSCRIPTEN_KEEPALIVE const char* web_zoom() {
    const std::string zoom = zoomArgument(page.state.view);
    return handOut(zoom.empty() ? "" : zoom.substr(7));
}

EMSCRIPTEN_KEEPALIVE const char* web_command() {
    return handOut(renderCommand(page.surfaceArgs, page.state.view, page.canvas.width,
                                 page.canvas.height, "surfaces-view.png"));
}

EMSCRIPTEN_KEEPALIVE const char* web_svg() {
    return handOut(drawSvgFrame(page.mesh, page.state.view, page.canvas.width, page.canvas.height,
                                kEngine, page.colors));
}
}
