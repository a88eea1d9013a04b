// The terminal on standard output as a place to show canvases: the pixel area a picture gets
// there, and drawing one in place, from the top-left corner, with a status line under it.
#pragma once

#include <memory>
#include <string>

#include "raster/canvas.h"
#include "raster/palette.h"

class CanvasTerminal {
public:
    virtual ~CanvasTerminal() = default;

    // The canvas size that fills the terminal above the status line: the cells' pixels for an
    // image protocol; for symbols, a grid of two by four pixels a cell, which the symbols show.
    virtual int width() const = 0;
    virtual int height() const = 0;

    // A descriptor that becomes readable when the terminal was resized. takeResize() then reads
    // the new size and clears the terminal for the next picture: `sameSize` when the canvas
    // size stayed (the picture must be shown again), `newSize` when it changed.
    enum class Resize { none, sameSize, newSize };
    virtual int resizeFd() const = 0;
    virtual Resize takeResize() = 0;

    // Draws the canvas (colour numbers, in the terminal's palette) over the last one, as one
    // synchronized update where the terminal has them, so nothing flickers or scrolls; `status`
    // goes on the line under it.
    virtual void show(const Canvas& canvas, const std::string& status) = 0;
};

// The terminal, cleared, with the cursor hidden until it is given back; the cursor is left
// under the status line when the terminal is destroyed. Canvases are shown through `colors`
// (count of them, 16 or 256), which must outlive the terminal. Null with the reason when standard
// output is not a terminal that shows colours, or it is too small. `note` is a line for the user
// about the setting of the picture protocol, or "".
std::unique_ptr<CanvasTerminal> openCanvasTerminal(const PaletteColor* colors, int count,
                                                   std::string& reason, std::string& note);
