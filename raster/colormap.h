// The 256-colour map for pictures of 256 colour numbers: perceptually uniform, from near black
// through purple, red and orange to light yellow. Entry 0 is almost black, so the lowest heights
// sit on the black background as colour 0 does among the 16 screen colours.
#pragma once

#include "raster/palette.h"

constexpr int kInfernoSize = 256;
extern const PaletteColor kInferno[kInfernoSize];
