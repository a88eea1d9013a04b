// A readable plot drawn opaque: the box's far edges where the surface leaves them in sight, the
// surface in its box, then the near edges, ticks and key over it. The texts are the caller's, as
// for the see-through plot.
#pragma once

#include "opaque/opaque_picture.h"
#include "plot/engine.h"
#include "render/framed_plot.h"

// The plot's kept mesh drawn when laid out, in the frame's colours (style's colours and fill
// flags are taken, its table replaced by the plot's). False, with nothing drawn, when it is not
// laid out.
bool drawFramedOpaque(const FramedPlot& plot, const KeptMesh& mesh, OpaqueStyle style,
                      const OpaqueTargets& targets, int threads);
