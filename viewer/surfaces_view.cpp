// surfaces-view: a surface turned by hand, in a window, in the terminal or off screen, and at the
// end the render tool's command for the last view.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "console/terminal_mode.h"
#include "font/font_file.h"
#include "font/glyph_cache.h"
#include "font/text_panel.h"
#include "graphics/display_choice.h"
#include "plot/engine.h"
#include "render/frame_text.h"
#include "render/plot_source.h"
#include "viewer/render_command.h"
#include "viewer/run_viewer.h"
#include "viewer/view_controls.h"
#include "viewer/viewer_options.h"
#include "viewer/viewer_screen.h"

#ifndef SURFACES_VERSION
#define SURFACES_VERSION "unknown"
#endif

namespace {
constexpr int kBadUse = 2;

std::unique_ptr<ViewerScreen> openScreen(const ViewerOptions& options,
                                         const std::vector<PaletteColor>* table) {
    std::vector<std::string> notes;
    const std::vector<DisplayKind> order = displayOrder(currentDisplaySituation(), notes);
    std::unique_ptr<ViewerScreen> screen;
    for (const DisplayKind kind : order) {
        std::string reason;
        if (kind == DisplayKind::window) {
            screen = openWindowScreen(options.width, options.height, options.render.colors, reason,
                                      table);
        } else if (kind == DisplayKind::terminal) {
            screen = openTerminalScreen(options.render.colors, reason, table);
        } else {
            // Keys typed at a terminal come one at a time, unechoed; it is given back at the end.
            if (::isatty(STDIN_FILENO) == 1) console::startTerminalMode();
            screen = openOffscreenScreen(options.width, options.height);
        }
        if (screen != nullptr) break;
        notes.push_back("surfaces-view: " + reason + "; trying the next display");
    }
    // Through the screen: the terminal's first picture would cover lines written before it.
    for (const std::string& note : notes) screen->say(note, true);
    return screen;
}
}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    ViewerOptions options;
    std::string error;
    if (!parseViewerOptions(args, options, error)) {
        std::fprintf(stderr, "surfaces-view: %s\n", error.c_str());
        return kBadUse;
    }
    if (options.help || options.version) {
        std::fputs(options.help ? kViewerHelp : "surfaces-view " SURFACES_VERSION "\n", stdout);
        if (std::fflush(stdout) == 0) return 0;
        std::fprintf(stderr, "surfaces-view: standard output: %s\n",
                     std::strerror(errno != 0 ? errno : EIO));
        return kBadUse;
    }

    // The heights are computed once; every frame after that only projects and draws.
    RenderOptions& render = options.render;
    PlotSource source;
    std::string note;
    if (!loadPlotSource(render, source, error, &note)) {
        std::fprintf(stderr, "surfaces-view: %s\n", error.c_str());
        return kBadUse;
    }
    if (!note.empty()) std::fprintf(stderr, "surfaces-view: note: %s\n", note.c_str());
    chooseDefaultView(source, source.function.get(), render);
    const EngineOptions engine{render.threads};
    const KeptMesh mesh =
        source.isMatrix ? keepMatrix(source.matrix)
                        : keepSampled(SampledSurface{source.function.get(), render.scene.xRange,
                                                     render.scene.yRange},
                                      engine);
    // A formula or a file is framed as the render tool frames it, opaque or not: the box and the
    // heights' range from the full mesh once, the layout at every view.
    PlotFrame frame;
    std::unique_ptr<GlyphCache> glyphs;
    if (render.frame.framed) {
        std::string path;
        if (!findFontFile(path, error) || (glyphs = GlyphCache::open(path, error)) == nullptr) {
            std::fprintf(stderr, "surfaces-view: %s\n", error.c_str());
            return kBadUse;
        }
        measureFramedMesh(mesh, render, frame.plot);
        frame.options = render;
        GlyphCache* cache = glyphs.get();
        frame.measure = measureWith(*cache);
        frame.drawTexts = [cache](const FrameLayout& layout, int color, CanvasView canvas) {
            drawFrameTexts(layout, color, *cache, canvas);
        };
        frame.addTexts = [](const FrameLayout& layout, int color, SvgPicture& svg) {
            addFrameTexts(layout, color, svg);
        };
    }
    const PlotFrame* framed = glyphs != nullptr ? &frame : nullptr;
    const SceneDefinition& scene = render.scene;
    // A view the viewer chose is shown in short numbers, which it then draws exactly.
    const double distance = render.viewGiven ? scene.distance : roundedDistance(scene.distance);
    const ViewState start{scene.elevation, scene.roll,    scene.azimuth, distance,
                          render.zoom,     render.hidden, render.fill,   render.mesh};

    // The list of keys is set in the same font, found when it is first asked for.
    std::string fontError;
    const KeyListDrawing keyList = [&glyphs, &fontError](CanvasView canvas, uint8_t ink,
                                                         uint8_t paper, std::string& why) {
        if (glyphs == nullptr && fontError.empty()) {
            std::string path;
            if (findFontFile(path, fontError)) glyphs = GlyphCache::open(path, fontError);
            if (glyphs == nullptr && fontError.empty()) fontError = "no font";
        }
        if (glyphs == nullptr) {
            why = fontError;
            return false;
        }
        drawTextPanel(canvas, *glyphs, std::vector<std::string>(kKeyList, kKeyList + kKeyListLines),
                      0, ink, paper);
        return true;
    };

    ViewerEnd end{};
    {
        std::unique_ptr<ViewerScreen> screen =
            openScreen(options, framed != nullptr ? &frame.plot.colors.table : nullptr);
        end =
            runViewer(mesh, start, *screen, engine, render.colors, FramePacing{}, framed, keyList);
    }
    std::vector<std::string> printed = options.surfaceArgs;
    for (const std::string& flag : frameArguments(render, options.defaultAxes, end.view)) {
        printed.push_back(flag);
    }
    std::printf(
        "%s\n",
        renderCommand(printed, end.view, end.width, end.height, "surfaces-view.png").c_str());
    return std::fflush(stdout) == 0 ? 0 : 1;
}
