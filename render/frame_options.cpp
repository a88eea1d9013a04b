// The readable plot's options: each value checked here, the defaults chosen by the source.
#include "render/frame_options.h"

#include <cmath>
#include <vector>

#include "raster/colormaps.h"
#include "render/option_set.h"
#include "text/decimal.h"
#include "text/quote.h"

namespace {
// Turns the given command-line options into the frame's settings, reading aspect and background
// from their text. The helpers report a bad value by filling error and returning false, which
// readFrameOptions passes on at once, so options may by then be partly filled. Its steps depend on
// their order: axes settle before the key, the key, title and aspect before framed, and the number
// of colours before the colormap is accepted.
bool readAspect(const std::string& text, FrameOptions& frame, std::string& error) {
    if (text == "data") {
        frame.aspectData = true;
        return true;
    }
    double v[3];
    size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        const size_t comma = text.find(',', start);
        const bool last = i == 2;
        // The first two fields must end at a comma and the third must not: "1,2" fails at the
        // second field, "1,2,3,4" at the third.
        if ((comma == std::string::npos) != last) {
            error = "--aspect: expected X,Y,Z or data, got " + quoteExcerpt(text);
            return false;
        }
        const std::string field = text.substr(start, last ? std::string::npos : comma - start);
        if (readDecimal(field, v[i]) != DecimalResult::ok || !std::isfinite(v[i]) ||
            !(v[i] > 0.0)) {
            error = "--aspect: " + quoteExcerpt(field) + " is not a positive number";
            return false;
        }
        // After the third field comma is npos and this wraps to 0, but the loop ends before start
        // is read again.
        start = comma + 1;
    }
    // Reached only when all three numbers have passed, so a bad one leaves the frame's aspect as
    // it was.
    frame.aspectData = false;
    frame.aspect = Aspect{v[0], v[1], v[2]};
    return true;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool readBackground(const std::string& text, PaletteColor& color, std::string& error) {
    if (text == "black") {
        color = {0, 0, 0};
        return true;
    }
    if (text == "white") {
        color = {255, 255, 255};
        return true;
    }
    // The length is settled first because the loop indexes up to text[6]; in #1a2B3c the first
    // channel is 1 * 16 + 10 = 26.
    bool ok = text.size() == 7 && text[0] == '#';
    uint8_t channels[3] = {0, 0, 0};
    for (size_t i = 0; ok && i < 3; ++i) {
        const int high = hexDigit(text[1 + 2 * i]), low = hexDigit(text[2 + 2 * i]);
        ok = high >= 0 && low >= 0;
        if (ok) channels[i] = static_cast<uint8_t>(high * 16 + low);
    }
    if (!ok) {
        error = "--background: " + quoteExcerpt(text) + " is not black, white or #RRGGBB";
        return false;
    }
    color = {channels[0], channels[1], channels[2]};
    return true;
}

// The name must begin with two dashes, which name + 2 skips: "--axes" gives "--axes and --no-axes:
// only one of them".
bool either(bool on, bool off, const char* name, std::string& error) {
    if (on && off) {
        error = std::string(name) + " and --no-" + (name + 2) + ": only one of them";
        return false;
    }
    return true;
}
}  // namespace

bool readFrameOptions(const GivenOptions& given, RenderOptions& options, std::string& error) {
    FrameOptions& frame = options.frame;
    if (!either(given.axes, given.noAxes, "--axes", error) ||
        !either(given.key, given.noKey, "--key", error)) {
        return false;
    }
    // A formula or a data file is a plot of its own; with a scene letter it takes the scene's
    // bare screen, as the scenes do.
    const bool ownSurface = options.source != SurfaceSource::builtin;
    const bool ownPlot = ownSurface && given.scenes.empty();
    frame.axes = ownPlot ? !given.noAxes : given.axes;
    // The key follows the axes unless it is named itself, so --no-axes --key draws a key alone.
    frame.key = given.key || (!given.noKey && frame.axes);
    if (given.title.given()) frame.title = given.title.value();
    if (given.xLabel.given()) frame.xLabel = given.xLabel.value();
    if (given.yLabel.given()) frame.yLabel = given.yLabel.value();
    if (given.zLabel.given()) frame.zLabel = given.zLabel.value();
    frame.aspectData = !ownPlot;
    if (given.aspect.given() && !readAspect(given.aspect.value(), frame, error)) return false;
    // A plot of its own is therefore framed even with --no-axes, unless --aspect data is given too
    // and there is no key or title.
    frame.framed = frame.axes || frame.key || !frame.title.empty() || !frame.aspectData;
    if (given.background.given() &&
        !readBackground(given.background.value(), frame.background, error)) {
        return false;
    }
    frame.backgroundGiven = given.background.given();
    // Set before the colormap check below, so that --colormap works on such a plot without
    // --colors 256.
    if (ownPlot && !given.colors.given()) options.colors = 256;
    if (given.colormap.given()) {
        PaletteColor table[kColormapSize];
        // The table is filled only to find out whether the name is known; the frame keeps the
        // name.
        if (!namedColormap(given.colormap.value(), table)) {
            error = "--colormap: " + quoteExcerpt(given.colormap.value()) +
                    " is none of inferno, viridis, magma, plasma, cividis, gray";
            return false;
        }
        if (options.colors != 256) {
            error = "--colormap: only with 256 colours (--colors 256)";
            return false;
        }
        frame.colormap = given.colormap.value();
    }
    // Since a plot of its own is framed by default, --exact is refused there unless --no-axes and
    // --aspect data clear the frame.
    if (options.exact && (frame.framed || given.background.given())) {
        error = "--exact: draws the bare screen only (no frame, no --aspect, no --background)";
        return false;
    }
    if (given.pdf.given()) {
        if (given.pdf.value().empty() || given.pdf.value() == "-") {
            error = "--pdf: give a file name";
            return false;
        }
        options.writePdf = true;
        options.pdfPath = given.pdf.value();
    }
    return true;
}
