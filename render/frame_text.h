// The readable plot's texts through the font: their sizes for the layout, and the laid-out
// texts onto a canvas, into an SVG and into a PDF.
#pragma once

#include "axes/frame_layout.h"
#include "font/glyph_cache.h"
#include "pdf/pdf_picture.h"
#include "raster/canvas.h"
#include "raster/svg.h"

// Text sizes as the glyph cache sets them.
MeasureText measureWith(GlyphCache& cache);

// The layout's texts onto a canvas, crisp, in the frame's colour.
void drawFrameTexts(const FrameLayout& layout, int color, GlyphCache& cache, CanvasView canvas);
// The same as text elements of an SVG picture.
void addFrameTexts(const FrameLayout& layout, int color, SvgPicture& svg);
// And as text of a PDF picture.
void addFrameTexts(const FrameLayout& layout, int color, PdfPicture& pdf);
