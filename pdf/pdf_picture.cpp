// cairo writes the PDF into memory through its stream interface; lines of one colour share one
// path, stroked when the colour changes or a text comes, and so do polygons, filled.
#include "pdf/pdf_picture.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include "loader/library_calls.h"

namespace {
// The calls of cairo this picture makes.
struct Cairo {
    decltype(&cairo_pdf_surface_create_for_stream) pdfSurfaceCreateForStream;
    decltype(&cairo_create) create;
    decltype(&cairo_destroy) destroy;
    decltype(&cairo_surface_destroy) surfaceDestroy;
    decltype(&cairo_surface_finish) surfaceFinish;
    decltype(&cairo_surface_status) surfaceStatus;
    decltype(&cairo_status_to_string) statusToString;
    decltype(&cairo_paint) paint;
    decltype(&cairo_set_line_width) setLineWidth;
    decltype(&cairo_set_line_cap) setLineCap;
    decltype(&cairo_set_line_join) setLineJoin;
    decltype(&cairo_set_antialias) setAntialias;
    decltype(&cairo_set_source_rgb) setSourceRgb;
    decltype(&cairo_fill_preserve) fillPreserve;
    decltype(&cairo_stroke) stroke;
    decltype(&cairo_move_to) moveTo;
    decltype(&cairo_line_to) lineTo;
    decltype(&cairo_close_path) closePath;
    decltype(&cairo_new_path) newPath;
    decltype(&cairo_select_font_face) selectFontFace;
    decltype(&cairo_set_font_size) setFontSize;
    decltype(&cairo_show_text) showText;
    decltype(&cairo_show_page) showPage;
    decltype(&cairo_debug_reset_static_data) debugResetStaticData;
};

// cairo is loaded when the first PDF is begun, by the soname of the library that pkg-config
// names, and never unloaded: a run without a PDF neither maps it nor runs the start-up code of
// its pixel library (which asks the processor what it can do, a tenth of a millisecond or more
// on a virtual machine). Null with the loader's reason when it cannot be loaded.
const Cairo* loadCairo(std::string& reason) {
    static std::string failure;
    static const Cairo* const loaded = []() -> const Cairo* {
        LibraryCalls library(SURFACES_CAIRO_LIBRARY);
        if (!library.opened()) {
            failure = library.failure();
            return nullptr;
        }
        auto* calls = new Cairo;
        library.find(calls->pdfSurfaceCreateForStream, "cairo_pdf_surface_create_for_stream");
        library.find(calls->create, "cairo_create");
        library.find(calls->destroy, "cairo_destroy");
        library.find(calls->surfaceDestroy, "cairo_surface_destroy");
        library.find(calls->surfaceFinish, "cairo_surface_finish");
        library.find(calls->surfaceStatus, "cairo_surface_status");
        library.find(calls->statusToString, "cairo_status_to_string");
        library.find(calls->paint, "cairo_paint");
        library.find(calls->setLineWidth, "cairo_set_line_width");
        library.find(calls->setLineCap, "cairo_set_line_cap");
        library.find(calls->setLineJoin, "cairo_set_line_join");
        library.find(calls->setAntialias, "cairo_set_antialias");
        library.find(calls->setSourceRgb, "cairo_set_source_rgb");
        library.find(calls->fillPreserve, "cairo_fill_preserve");
        library.find(calls->stroke, "cairo_stroke");
        library.find(calls->moveTo, "cairo_move_to");
        library.find(calls->lineTo, "cairo_line_to");
        library.find(calls->closePath, "cairo_close_path");
        library.find(calls->newPath, "cairo_new_path");
        library.find(calls->selectFontFace, "cairo_select_font_face");
        library.find(calls->setFontSize, "cairo_set_font_size");
        library.find(calls->showText, "cairo_show_text");
        library.find(calls->showPage, "cairo_show_page");
        library.find(calls->debugResetStaticData, "cairo_debug_reset_static_data");
        if (!library.complete()) {
            failure = SURFACES_CAIRO_LIBRARY ": not the cairo library with PDF output";
            delete calls;
            return nullptr;
        }
        return calls;
    }();
    if (loaded == nullptr) reason = failure;
    return loaded;
}

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}
}  // namespace

struct PdfPicture::State {
    const Cairo* cairo = nullptr;  // null when cairo could not be loaded: nothing is drawn
    std::string failure;           // why not
    std::string bytes;
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    const PaletteColor* colors = nullptr;
    int count = 1;
    int pathColor = -1;    // the colour of the path being built, -1 for none
    bool filling = false;  // the path is polygons to fill rather than lines to stroke
};

PdfPicture::PdfPicture(int width, int height, const PaletteColor* colors, int count)
    : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.colors = colors;
    s.count = count > 0 ? count : 1;
    s.cairo = loadCairo(s.failure);
    const Cairo* c = s.cairo;
    if (c == nullptr) return;
    s.surface = c->pdfSurfaceCreateForStream(appendBytes, &s.bytes, width, height);
    s.cr = c->create(s.surface);
    setColor(0);
    c->paint(s.cr);
    c->setLineWidth(s.cr, 1.0);
    c->setLineCap(s.cr, CAIRO_LINE_CAP_SQUARE);
    c->setLineJoin(s.cr, CAIRO_LINE_JOIN_BEVEL);
    c->setAntialias(s.cr, CAIRO_ANTIALIAS_NONE);
}

PdfPicture::~PdfPicture() {
    const Cairo* c = state_->cairo;
    if (state_->cr != nullptr) c->destroy(state_->cr);
    if (state_->surface != nullptr) c->surfaceDestroy(state_->surface);
}

const std::string& PdfPicture::failure() const {
    return state_->failure;
}

void PdfPicture::setColor(int color) {
    const State& s = *state_;
    const PaletteColor& c = s.colors[((color % s.count) + s.count) % s.count];
    s.cairo->setSourceRgb(s.cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0);
}

void PdfPicture::endPath() {
    State& s = *state_;
    if (s.pathColor >= 0 && s.filling) {
        // A viewer smooths the edges of each path on its own, so where two cells of different
        // paths meet both cover the edge's pixels in part and the background shows through as
        // a hairline; the one-pixel stroke in the cell's colour reaches half a pixel over the
        // edge and closes it. Back to front, the nearer cell still lies over the farther.
        s.cairo->fillPreserve(s.cr);
        s.cairo->stroke(s.cr);
    } else if (s.pathColor >= 0) {
        s.cairo->stroke(s.cr);
    }
    s.pathColor = -1;
    s.filling = false;
}

void PdfPicture::addLine(int color, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    State& s = *state_;
    if (s.cr == nullptr) return;
    if (color != s.pathColor || s.filling) {
        endPath();
        setColor(color);
        s.pathColor = color;
    }
    // A single point is a stroke of a hundredth of a pixel, whose caps cover its pixel.
    const double end = x1 == x2 && y1 == y2 ? x2 + 0.51 : x2 + 0.5;
    s.cairo->moveTo(s.cr, x1 + 0.5, y1 + 0.5);
    s.cairo->lineTo(s.cr, end, y2 + 0.5);
}

void PdfPicture::addPolygon(int color, const double* xy, int corners) {
    State& s = *state_;
    if (corners < 3 || s.cr == nullptr) return;
    if (color != s.pathColor || !s.filling) {
        endPath();
        setColor(color);
        s.pathColor = color;
        s.filling = true;
    }
    s.cairo->moveTo(s.cr, xy[0], xy[1]);
    for (int i = 1; i < corners; ++i) s.cairo->lineTo(s.cr, xy[2 * i], xy[2 * i + 1]);
    s.cairo->closePath(s.cr);
}

void PdfPicture::addText(const std::string& utf8, int x, int baseline, int pixelSize, int color,
                         const std::string& family) {
    cairo_t* cr = state_->cr;
    if (cr == nullptr) return;
    endPath();
    const Cairo* c = state_->cairo;
    setColor(color);
    c->selectFontFace(cr, family.c_str(), CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    c->setFontSize(cr, pixelSize);
    c->moveTo(cr, x, baseline);
    c->showText(cr, utf8.c_str());
    c->newPath(cr);
}

bool PdfPicture::finish(std::string& bytes, std::string& error) {
    State& s = *state_;
    if (s.cr == nullptr) {
        error = s.failure;
        return false;
    }
    const Cairo* c = s.cairo;
    endPath();
    c->showPage(s.cr);
    c->destroy(s.cr);
    s.cr = nullptr;
    c->surfaceFinish(s.surface);
    const cairo_status_t status = c->surfaceStatus(s.surface);
    c->surfaceDestroy(s.surface);
    s.surface = nullptr;
    // cairo keeps the fonts it looked up through fontconfig for the process's life; nothing else
    // here uses cairo, so they are let go with the page.
    c->debugResetStaticData();
    if (status != CAIRO_STATUS_SUCCESS) {
        error = c->statusToString(status);
        return false;
    }
    bytes = std::move(s.bytes);
    return true;
}
