// Colour tables from the options.
#include "render/plot_colors.h"

#include <cmath>

#include "raster/colormaps.h"

namespace {
bool isLight(const PaletteColor& c) {
    // Rec. 709 luma: a background brighter than mid grey is light.
    return 0.2126 * c.red + 0.7152 * c.green + 0.0722 * c.blue > 127.5;
}

PaletteColor darker(const PaletteColor& c) {
    // The product is computed as int, so it does not wrap at 255: 255 * 3 / 5 gives 153.
    const auto scale = [](uint8_t v) { return static_cast<uint8_t>(v * 3 / 5); };
    return {scale(c.red), scale(c.green), scale(c.blue)};
}
}  // namespace

PlotColors choosePlotColors(const RenderOptions& options) {
    const FrameOptions& frame = options.frame;
    const bool light = isLight(frame.background);
    PlotColors colors;
    PaletteColor map[kColormapSize];
    namedColormap(frame.colormap, map);
    if (!frame.framed) {
        if (options.colors == 256) {
            colors.table.assign(map, map + kColormapSize);
        } else {
            colors.table.assign(kPalette, kPalette + kPaletteSize);
            if (light) {
                for (size_t i = 8; i < kPaletteSize; ++i) colors.table[i] = darker(kPalette[i]);
            }
        }
        // Replaced last, so that a given background wins over the entry 0 copied from the map or
        // palette.
        if (frame.backgroundGiven) colors.table[0] = frame.background;
        colors.frame = {kPaletteSize - 1, 0, static_cast<int>(colors.table.size())};
        return colors;
    }
    colors.table.push_back(frame.background);
    if (options.colors == 256) {
        // Two entries are held back, one for the background and one for the frame, so the framed
        // table has as many colours as the map.
        constexpr int kSteps = kColormapSize - 2;
        // On a light background the map's lightest part would vanish: its darker 90%, reversed.
        const double reach = light ? 0.9 * (kColormapSize - 1) : kColormapSize - 1;
        for (int i = 0; i < kSteps; ++i) {
            // Runs from 0 to 1, or from 1 to 0 on a light background. With 254 steps of a
            // 256-entry map, the first light step takes entry lround(229.5) = 230 and the last
            // entry 0; on a dark background they take 0 and 255.
            const double t = static_cast<double>(light ? kSteps - 1 - i : i) / (kSteps - 1);
            colors.table.push_back(map[static_cast<int>(std::lround(t * reach))]);
        }
    } else {
        for (int i = 1; i < kPaletteSize; ++i) {
            colors.table.push_back(light && i >= 8 ? darker(kPalette[i]) : kPalette[i]);
        }
    }
    // Counted before the frame's colour is appended, leaving out only the background: 15 or 254,
    // which puts the frame at number 16 or 255.
    const int surfaceCount = static_cast<int>(colors.table.size()) - 1;
    colors.table.push_back(light ? PaletteColor{0, 0, 0} : PaletteColor{255, 255, 255});
    colors.frame = {surfaceCount + 1, 1, surfaceCount};
    return colors;
}
