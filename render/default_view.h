// The view of a formula or a height matrix when none is given.
#pragma once

#include "plot/engine.h"
#include "scene/scenes.h"

// Angles that show a typical surface whole: elevation 30, roll 200, azimuth 30 degrees. The eye
// then lies below the x-y plane, and the roll near a half turn turns the picture over so that
// higher points stand higher on the screen, as in the menu's scenes. The distance is 50 times the
// largest magnitude of the plot's coordinates and heights, so the perspective stays gentle and
// every point lies well in front of the eye; 1 for a plot at the origin alone.
void setDefaultView(double largestMagnitude, SceneDefinition& scene);

// The largest magnitude of x, y and the finite heights of a sampled surface: its grid's bounds,
// and the heights on a subgrid of at most about 128 x 128 of its points.
double largestMagnitude(const SampledSurface& surface);

// The same for a height matrix: its coordinates and every finite height.
double largestMagnitude(const HeightMatrix& matrix);
