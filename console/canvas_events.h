// What a user does to a shown canvas: keys with their modifiers, dragging and the wheel, and
// what happens to the place it is shown in (resized, uncovered, closed).
#pragma once

#include "console/key_decoder.h"

struct CanvasEvent {
    enum class Kind {
        key,         // `key`
        drag,        // the pointer moved `dx`, `dy` pixels with the left button held
        wheel,       // `notches` of the wheel: positive away from the user
        resize,      // the canvas should now be `width` x `height` pixels
        expose,      // the picture was lost and must be shown again
        close,       // the user closed the window, or the display went away
        endOfInput,  // no key can come any more
    };
    Kind kind = Kind::key;
    console::KeyPress key{};
    int dx = 0, dy = 0;
    int notches = 0;
    int width = 0, height = 0;
};
