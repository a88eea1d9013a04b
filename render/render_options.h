// The render tool's command line: a scene letter and options, read into what to draw and where.
#pragma once

#include <memory>
#include <string>

#include "plot/engine.h"
#include "render/frame_options.h"
#include "scene/scenes.h"
#include "surface/data_file.h"

// Where the heights come from.
enum class SurfaceSource {
    builtin,  // a scene's function or one named by --surface: sincos, normal, mandelbrot
    formula,  // --surface with a formula in x and y
    data,     // --data: a matrix of heights from a file
};

// The coordinates of a height matrix's first and last column (or row), given or not.
struct MatrixAxis {
    bool given = false;
    double first = 0.0;
    double last = 0.0;
};

struct RenderOptions {
    SurfaceSource source = SurfaceSource::builtin;
    // The function (for built-ins), the grid and, when viewGiven, the view.
    SceneDefinition scene{};
    bool viewGiven = false;
    std::shared_ptr<const RowSurface> formula;  // compiled while the options are read
    std::string dataPath;                       // "-" is standard input
    DataFormat dataFormat = DataFormat::guess;  // --format
    MatrixAxis dataX, dataY;

    int width = 640;
    int height = 480;
    int colors = 16;
    double zoom = 1.0;  // the fitted picture enlarged about its centre (render/zoom.h)
    int threads = 0;    // 0: one per core
    bool exact = false;
    // Opaque surfaces: hidden lines removed; cells filled with their colours, the visible mesh
    // lines over them unless mesh is false.
    bool hidden = false;
    bool fill = false;
    bool mesh = true;

    bool help = false;
    bool version = false;
    bool writeLines = false;
    std::string linesPath;  // "-" is standard output
    bool writePng = false;
    std::string pngPath;
    bool writeSvg = false;
    std::string svgPath;
    bool writePdf = false;
    std::string pdfPath;

    FrameOptions frame;
};

// The largest grid the tool draws, counted as points of the measuring pass.
constexpr long long kMaxGridPoints = 100000000;
// The largest grid drawn opaque (--hidden, --fill), which keeps every point's height.
constexpr long long kMaxOpaquePoints = 25000000;
// The picture's size limits, in pixels on each side.
constexpr int kMinSide = 16;
constexpr int kMaxSide = 16384;

// Reads the arguments after the program name. On bad input returns false with one line in
// `error` that names the argument and the reason, every piece of outside text quoted so that the
// line cannot drive a terminal; nothing has been written then.
bool parseRenderOptions(const std::vector<std::string>& args, RenderOptions& options,
                        std::string& error);
