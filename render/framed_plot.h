// A readable plot: the surface in a box fitted to the picture (with the box's proportions folded
// into the view), the frame laid out around it, and the surface's colours shifted into the run
// of the picture's table that the frame leaves them.
#pragma once

#include <optional>
#include <string>

#include "axes/frame_layout.h"
#include "plot/engine.h"
#include "raster/canvas.h"
#include "render/plot_colors.h"
#include "render/plot_source.h"
#include "render/render_options.h"

struct FramedPlot {
    ViewTransform view{};  // the surface's view, the box's proportions folded in
    DataBox box;           // the box in the data's units
    FrameLayout layout;
    PlotColors colors;
    double low = 0.0, high = 0.0;  // the heights' range, which the colours span
    std::optional<KeptMesh> mesh;  // a sampled grid's heights, kept when small enough
};

// The extents and height range of what will be drawn (`rows` evaluates the source's function),
// the view (the default one of the fitted box when none was given, stored into options.scene)
// and the colours.
void measureFramedPlot(const PlotSource& source, const RowSurface* rows, RenderOptions& options,
                       FramedPlot& plot);
// The same from heights already kept (a program that draws the mesh at many views).
void measureFramedMesh(const KeptMesh& mesh, RenderOptions& options, FramedPlot& plot);
// The default view of a box of given proportions, into options.scene, unless a view was given
// or the plot keeps the data's units (measureFramedPlot calls it).
void chooseFramedView(RenderOptions& options);
// Then the surface's view (options.scene with the box's proportions folded in) and the frame's
// layout, with texts as `measure` sets them; false (layout.valid) when the view sends the box
// nowhere. Cheap: a program that turns the view calls it again for every view.
bool layOutFramedPlot(const RenderOptions& options, const MeasureText& measure, FramedPlot& plot);

// The frame's lines behind the surface, the surface, then the frame's lines in front of it: to
// `sink` in the table's colour numbers (the surface's in whatever numbers when the sink reads no
// colours, as a counter), and drawn into `canvas` when given, over what it holds, as a
// CanvasSink of 256 colours would draw them.
void drawFramedPlot(const FramedPlot& plot, const PlotSource& source, const RowSurface* rows,
                    const RenderOptions& options, SegmentSink& sink, Canvas* canvas = nullptr,
                    bool sinkReadsColors = true);

// The same for a kept mesh (of the plot's own surface, or a coarser grid of it), when laid out.
void drawFramedMesh(const FramedPlot& plot, const KeptMesh& mesh, SegmentSink& sink,
                    const EngineOptions& options = {});
