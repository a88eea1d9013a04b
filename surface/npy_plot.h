// A NumPy file too large to hold as doubles, plotted from the mapped file itself.
#pragma once

#include "plot/engine.h"
#include "surface/npy_file.h"

// The same segments as plotMatrix of the file's heights placed as `placement` says (its
// columns, rows and coordinates; it holds no heights), reading each row where it lies: memory
// stays flat however large the file.
bool plotNpyFile(const NpyFile& file, const HeightMatrix& placement, const ViewTransform& view,
                 PlotLimits limits, SegmentSink& sink, const EngineOptions& options = {});

// The largest magnitude of the file's finite heights (0 when there are none), read in parallel
// blocks of rows that are given back as they are done.
double largestNpyMagnitude(const NpyFile& file, int threads = 0);
