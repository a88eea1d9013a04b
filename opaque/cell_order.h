// The solid cells of a mesh from the farthest to the nearest as the picture reads, for painting
// one over another.
#pragma once

#include <cstdint>
#include <vector>

#include "opaque/screen_mesh.h"

// Two cells of a grid whose rows and columns run along the axes are split by a vertical plane
// between their rows or columns; the one on the eye's side of such a plane may hide the other,
// never the reverse. So the cells go by rows from the farthest from the eye's row inward, and in
// each band of equal row distance by columns from the farthest from the eye's column inward; for
// a picture read with its depth reversed the order is turned round. Exact for such grids; for a
// grid whose vertices stand where they were given, the rows and columns are placed by their
// first vertices, which orders a gently curved grid as well.
std::vector<uint32_t> cellsBackToFront(const KeptMesh& mesh, const ScreenMesh& screen);
