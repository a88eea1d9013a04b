// The readable plot's texts through the font: their sizes for the layout, and the laid-out
// texts onto a canvas, into an SVG and into a PDF.
#pragma once

#include "axes/frame_layout.h"
#include "font/glyph_cache.h"
#include "pdf/pdf_picture.h"
#include "raster/canvas.h"
#include "raster/svg.h"
#include "render/frame_options.h"

// Whether the frame has texts: without axes, key and title it has none, and its layout does not
// depend on their sizes, so no font is looked up for it.
bool frameHasTexts(const FrameOptions& frame);

// Text sizes as the glyph cache sets them.
MeasureText measureWith(GlyphCache& cache);
// Every text of no size, for a frame without texts.
MeasureText measureNothing();

// The layout's texts onto a canvas, crisp, in the frame's colour.
void drawFrameTexts(const FrameLayout& layout, int color, GlyphCache& cache, CanvasView canvas);
// The same as text elements of an SVG picture.
void addFrameTexts(const FrameLayout& layout, int color, SvgPicture& svg);
// And as text of a PDF picture.
void addFrameTexts(const FrameLayout& layout, int color, PdfPicture& pdf);
