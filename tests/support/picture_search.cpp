// The search for the picture in a screenshot: every offset, the mismatches counted with an early
// stop once an offset is worse than the best so far.
#include "tests/support/picture_search.h"

#include <vector>

#include "raster/palette.h"

PictureMatch findPicture(const RgbImage& shot, const RgbImage& expected, int reach, bool nearest) {
    // The screenshot mapped once, pixel by pixel, to what it counts as.
    std::vector<uint8_t> seen = shot.rgb;
    if (nearest) {
        for (size_t i = 0; i + 2 < seen.size(); i += 3) {
            const PaletteColor& c = kPalette[nearestPaletteColor(&shot.rgb[i])];
            seen[i] = c.red;
            seen[i + 1] = c.green;
            seen[i + 2] = c.blue;
        }
    }
    PictureMatch best;
    for (int oy = 0; oy <= reach && oy + expected.height <= shot.height; ++oy) {
        for (int ox = 0; ox <= reach && ox + expected.width <= shot.width; ++ox) {
            long differing = 0;
            for (int y = 0; y < expected.height; ++y) {
                const uint8_t* a =
                    &seen[(static_cast<size_t>(oy + y) * static_cast<size_t>(shot.width) +
                           static_cast<size_t>(ox)) *
                          3];
                const uint8_t* b =
                    &expected.rgb[static_cast<size_t>(y) * static_cast<size_t>(expected.width) * 3];
                for (int x = 0; x < expected.width * 3; x += 3) {
                    differing += a[x] != b[x] || a[x + 1] != b[x + 1] || a[x + 2] != b[x + 2];
                }
                if (best.differing >= 0 && differing >= best.differing) break;
            }
            if (best.differing < 0 || differing < best.differing) best = {ox, oy, differing};
            if (differing == 0) return best;
        }
    }
    return best;
}

std::string describeMatch(const PictureMatch& match) {
    if (match.differing < 0) return "the screenshot is smaller than the picture";
    return std::to_string(match.differing) + " pixels differ at the best offset (" +
           std::to_string(match.x) + ", " + std::to_string(match.y) + ")";
}
