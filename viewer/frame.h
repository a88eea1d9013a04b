// One frame of the viewer: the kept heights plotted at a view into a canvas of the display's size.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "plot/engine.h"
#include "raster/canvas.h"
#include "raster/palette.h"
#include "raster/svg.h"
#include "render/framed_plot.h"
#include "viewer/view_state.h"

// The colours of a frame, as the render tool's --colors gives them: 16, the screen colours, or
// 256, colour numbers 0 to 255 through the inferno map.
struct FrameColors {
    const PaletteColor* palette;
    int count;
};
FrameColors frameColors(int count);

// A readable plot's frame around every picture, as the render tool draws it: the options it was
// asked with, the box and the heights' range measured once from the full mesh, and the texts'
// sizes and drawing (render/frame_text.h, through the font, which a program links by choice).
struct PlotFrame {
    RenderOptions options;
    FramedPlot plot;
    MeasureText measure;
    std::function<void(const FrameLayout&, int color, CanvasView)> drawTexts;
    std::function<void(const FrameLayout&, int color, SvgPicture&)> addTexts;
};
// A plot framed by its title or its box's proportions keeps its frame without axes: only then
// does the view's `axes` turn the axes and the key off.
bool keepsFrame(const RenderOptions& options);
// The axes' and key's flags of the render tool's command for the view (none where the defaults
// give them): --axes or --no-axes, then --key or --no-key.
std::vector<std::string> frameArguments(const RenderOptions& options, bool defaultAxes,
                                        const ViewState& view);
// The plot laid out for one view and picture size.
FramedPlot layOutFor(const PlotFrame& frame, const ViewState& view, int width, int height);

// Makes `canvas` width x height and black, then plots the mesh into it with the limits width - 1,
// height - 1 and count - 1 (15 or 255), colour numbers masked to as many colours. False, with the
// canvas left black, when the picture has no extent to fit.
// With a frame, the surface in its box with the frame's lines and texts, in the frame's colours,
// opaque or see-through as the view says.
bool drawFrame(const KeptMesh& mesh, const ViewState& view, int width, int height, Canvas& canvas,
               const EngineOptions& options = {}, int colors = 16,
               const PlotFrame* frame = nullptr);

// The same surface on a coarser grid, for frames drawn while the view changes: every stride-th
// column and drawn row of the mesh, and always its first and last ones (the last measured column
// too), so that the picture keeps its extent; each kept row is joined to the kept row drawn
// before it. A stride of 1 (or less) gives the mesh itself.
KeptMesh coarseMesh(const KeptMesh& mesh, size_t stride);
// The vertices of a mesh's drawn rows, a measure of what a frame of it costs.
size_t meshPoints(const KeptMesh& mesh);

// How frames keep up while the view changes. A frame is drawn from a coarser grid of the same
// surface (coarseMesh) whenever the cost of the last frames says the full grid would take longer
// than frameBudgetMs to draw; once no event has come for restMs after such a frame, the full
// grid is drawn at the same view. Pictures saved are always the full grid's.
struct FramePacing {
    double frameBudgetMs = 10.0;
    int restMs = 150;
};

// The grids a frame is drawn from: the full mesh, and coarser ones made as they are first needed
// and kept, chosen by what the last frames cost a point.
class FrameGrids {
public:
    FrameGrids(const KeptMesh& mesh, const FramePacing& pacing) : mesh_(mesh), pacing_(pacing) {}

    // The grid for a frame while the view changes: the finest whose cost fits the budget.
    const KeptMesh& moving();
    const KeptMesh& full() const { return mesh_; }

    // drawFrame from `grid`, noting its cost.
    bool draw(const KeptMesh& grid, const ViewState& view, int width, int height, Canvas& canvas,
              const EngineOptions& options = {}, int colors = 16, const PlotFrame* frame = nullptr);

private:
    const KeptMesh& mesh_;
    FramePacing pacing_;
    std::map<size_t, KeptMesh> coarse_;
    double msPerPoint_ = 0.0;  // of the last frames
};

// The same frame as an SVG drawing of width x height pixels: the same segments in drawing order,
// in the same colours.
std::string drawSvgFrame(const KeptMesh& mesh, const ViewState& view, int width, int height,
                         const EngineOptions& options = {}, int colors = 16,
                         const PlotFrame* frame = nullptr);
