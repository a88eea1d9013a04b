// cairo writes the PDF into memory through its stream interface; lines of one colour share one
// path, stroked when the colour changes or a text comes, and so do polygons, filled.
#include "pdf/pdf_picture.h"

#include <cairo-pdf.h>
#include <cairo.h>

struct PdfPicture::State {
    std::string bytes;
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    const PaletteColor* colors = nullptr;
    int count = 1;
    int pathColor = -1;    // the colour of the path being built, -1 for none
    bool filling = false;  // the path is polygons to fill rather than lines to stroke
    bool finished = false;
};

namespace {
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}
}  // namespace

PdfPicture::PdfPicture(int width, int height, const PaletteColor* colors, int count)
    : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.colors = colors;
    s.count = count > 0 ? count : 1;
    s.surface = cairo_pdf_surface_create_for_stream(appendBytes, &s.bytes, width, height);
    s.cr = cairo_create(s.surface);
    setColor(0);
    cairo_paint(s.cr);
    cairo_set_line_width(s.cr, 1.0);
    cairo_set_line_cap(s.cr, CAIRO_LINE_CAP_SQUARE);
    cairo_set_line_join(s.cr, CAIRO_LINE_JOIN_BEVEL);
    cairo_set_antialias(s.cr, CAIRO_ANTIALIAS_NONE);
}

PdfPicture::~PdfPicture() {
    if (state_->cr != nullptr) cairo_destroy(state_->cr);
    if (state_->surface != nullptr) cairo_surface_destroy(state_->surface);
}

void PdfPicture::setColor(int color) {
    const State& s = *state_;
    const PaletteColor& c = s.colors[((color % s.count) + s.count) % s.count];
    cairo_set_source_rgb(s.cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0);
}

void PdfPicture::endPath() {
    State& s = *state_;
    if (s.pathColor >= 0 && s.filling) {
        // A viewer smooths the edges of each path on its own, so where two cells of different
        // paths meet both cover the edge's pixels in part and the background shows through as
        // a hairline; the one-pixel stroke in the cell's colour reaches half a pixel over the
        // edge and closes it. Back to front, the nearer cell still lies over the farther.
        cairo_fill_preserve(s.cr);
        cairo_stroke(s.cr);
    } else if (s.pathColor >= 0) {
        cairo_stroke(s.cr);
    }
    s.pathColor = -1;
    s.filling = false;
}

void PdfPicture::addLine(int color, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    State& s = *state_;
    if (color != s.pathColor || s.filling) {
        endPath();
        setColor(color);
        s.pathColor = color;
    }
    // A single point is a stroke of a hundredth of a pixel, whose caps cover its pixel.
    const double end = x1 == x2 && y1 == y2 ? x2 + 0.51 : x2 + 0.5;
    cairo_move_to(s.cr, x1 + 0.5, y1 + 0.5);
    cairo_line_to(s.cr, end, y2 + 0.5);
}

void PdfPicture::addPolygon(int color, const double* xy, int corners) {
    if (corners < 3) return;
    State& s = *state_;
    if (color != s.pathColor || !s.filling) {
        endPath();
        setColor(color);
        s.pathColor = color;
        s.filling = true;
    }
    cairo_move_to(s.cr, xy[0], xy[1]);
    for (int i = 1; i < corners; ++i) cairo_line_to(s.cr, xy[2 * i], xy[2 * i + 1]);
    cairo_close_path(s.cr);
}

void PdfPicture::addText(const std::string& utf8, int x, int baseline, int pixelSize, int color,
                         const std::string& family) {
    endPath();
    cairo_t* cr = state_->cr;
    setColor(color);
    cairo_select_font_face(cr, family.c_str(), CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, pixelSize);
    cairo_move_to(cr, x, baseline);
    cairo_show_text(cr, utf8.c_str());
    cairo_new_path(cr);
}

bool PdfPicture::finish(std::string& bytes, std::string& error) {
    State& s = *state_;
    endPath();
    cairo_show_page(s.cr);
    cairo_destroy(s.cr);
    s.cr = nullptr;
    cairo_surface_finish(s.surface);
    const cairo_status_t status = cairo_surface_status(s.surface);
    cairo_surface_destroy(s.surface);
    s.surface = nullptr;
    // cairo keeps the fonts it looked up through fontconfig for the process's life; nothing else
    // here uses cairo, so they are let go with the page.
    cairo_debug_reset_static_data();
    if (status != CAIRO_STATUS_SUCCESS) {
        error = cairo_status_to_string(status);
        return false;
    }
    bytes = std::move(s.bytes);
    return true;
}
