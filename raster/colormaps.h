// The colour maps a picture of 256 colours may use besides inferno (raster/colormap.h), and the
// map of a name: perceptually uniform maps, dark at their low end, and a grey ramp.
#pragma once

#include <string>

#include "raster/colormap.h"
#include "raster/palette.h"

constexpr int kColormapSize = 256;
extern const PaletteColor kViridis[kColormapSize];
extern const PaletteColor kMagma[kColormapSize];
extern const PaletteColor kPlasma[kColormapSize];
extern const PaletteColor kCividis[kColormapSize];

// The 256 entries of the map called `name` (inferno, viridis, magma, plasma, cividis or gray,
// black to white) into `out`; false for any other name.
bool namedColormap(const std::string& name, PaletteColor* out);
