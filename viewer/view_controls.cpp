// Keys, drags and the wheel to view changes, and a batch of events to draw, save and quit steps.
#include "viewer/view_controls.h"

#include <algorithm>
#include <cmath>

#include "render/zoom.h"
#include "text/float_text.h"

namespace {
using console::KeyName;

// Turns a batch of input events into changes of a ViewerState and a short list of steps to carry
// out. planSteps walks the events in order, handles the key list itself and passes the rest to
// applyEvent, which hands keys on to applyKey; the Effect that comes back says whether the view
// changed or a save or quit is due. A change only marks the picture dirty, so a run of changes
// ends in one draw step, placed before the next save or quit or at the end of the batch. Leftover
// drag pixels and the key list flag stay in the state for the next batch.
enum class Effect { none, changed, savePng, saveSvg, quit };

// The distance times or over the factor, unless that leaves the finite, non-zero doubles: the
// printed view must stay one the render tool accepts (and a step that changes nothing draws
// nothing).
Effect scaleDistance(ViewState& v, bool farther) {
    // Rounding at each step keeps digits from piling up: 1.23456 times 1.1 is 1.358016, kept as
    // 1.35802.
    const double next =
        roundedDistance(farther ? v.distance * kDistanceFactor : v.distance / kDistanceFactor);
    if (!std::isfinite(next) || next == 0.0 || next == v.distance) return Effect::none;
    v.distance = next;
    return Effect::changed;
}

// The largest zoom the picture's size allows.
double zoomLimit(const ViewerState& state) {
    // The clamp comes before the cast, so a width above 32767 cannot wrap in int16_t. Less 1, a
    // pixel count becomes the last pixel's index: 640 gives 639, and a size of 0 counts as 1 and
    // gives 0.
    const PlotLimits limits{static_cast<int16_t>(std::clamp(state.width, 1, INT16_MAX) - 1),
                            static_cast<int16_t>(std::clamp(state.height, 1, INT16_MAX) - 1), 15};
    return largestZoom(limits);
}

// The next zoom step in or out from the current zoom, within the size's limit.
Effect stepZoom(ViewerState& state, bool in) {
    ViewState& v = state.view;
    double next = v.zoom;
    if (in) {
        // The steps ascend, so the first one above the current zoom is the next. A zoom between
        // steps joins the table here: 1.1 goes in to 1.25 and out to 1.
        for (const double step : kZoomSteps) {
            if (step > v.zoom) {
                next = step;
                break;
            }
        }
        // A step past the limit is refused, not shortened, so the zoom stays where it was.
        if (next > zoomLimit(state)) return Effect::none;
    } else {
        // No break here: the last smaller step in ascending order is the nearest one below.
        for (const double step : kZoomSteps) {
            if (step < v.zoom) next = step;
        }
    }
    if (next == v.zoom) return Effect::none;
    v.zoom = next;
    return Effect::changed;
}

// Whole degrees out of the pixels dragged so far; the rest stays for the next drag.
double takeDegrees(int& pixels) {
    const int degrees = pixels / kDragPixelsPerDegree;  // toward zero, so both ways turn alike
    // Five pixels give 2 degrees and leave 1, minus five give -2 and leave -1, so slow drags add
    // up over several events.
    pixels -= degrees * kDragPixelsPerDegree;
    return static_cast<double>(degrees);
}

// Named keys are settled in the first switch, and only characters go on to the second. Shift makes
// the arrow turns finer but not the roll. Angles are not wrapped at 360 here; they just keep
// counting.
Effect applyKey(ViewerState& state, const console::KeyPress& key) {
    ViewState& v = state.view;
    const double turn = (key.modifiers & console::kShiftKey) != 0 ? kFineTurnDegrees : kTurnDegrees;
    switch (key.name) {
        case KeyName::left:
            v.azimuth = v.azimuth - turn;
            return Effect::changed;
        case KeyName::right:
            v.azimuth = v.azimuth + turn;
            return Effect::changed;
        case KeyName::up:
            v.elevation = v.elevation + turn;
            return Effect::changed;
        case KeyName::down:
            v.elevation = v.elevation - turn;
            return Effect::changed;
        case KeyName::escape:
            return Effect::quit;
        case KeyName::character:
            break;
        default:
            return Effect::none;
    }
    switch (key.character) {
        case '[':
            v.roll = v.roll - kTurnDegrees;
            return Effect::changed;
        case ']':
            v.roll = v.roll + kTurnDegrees;
            return Effect::changed;
        case '+':
        case '=':
            return stepZoom(state, true);
        case '-':
        case '_':
            return stepZoom(state, false);
        case '<':
            return scaleDistance(v, false);
        case '>':
            return scaleDistance(v, true);
        case 'r':
            v = state.start;
            // Without this, pixels left from before the reset would make the next drag turn too
            // early or too late. The start's zoom needs no check, since fitZoom lowers it along
            // with the view's.
            state.dragX = state.dragY = 0;
            return Effect::changed;
        case 'a':
            v.axes = !v.axes;
            return Effect::changed;
        case 'h':
            v.hidden = !v.hidden;
            return Effect::changed;
        case 'f':
            v.fill = !v.fill;
            return Effect::changed;
        case 's':
            return Effect::savePng;
        case 'S':
            return Effect::saveSvg;
        case 'q':
        case 'Q':
        case 3:  // Ctrl+C: in the terminal's key-at-a-time mode it is a key, not a signal
            return Effect::quit;
        default:
            return Effect::none;
    }
}

Effect applyEvent(ViewerState& state, const CanvasEvent& event) {
    switch (event.kind) {
        case CanvasEvent::Kind::key:
            return applyKey(state, event.key);
        case CanvasEvent::Kind::drag: {
            state.dragX += event.dx;
            state.dragY += event.dy;
            const double azimuth = takeDegrees(state.dragX);
            const double elevation = takeDegrees(state.dragY);
            // The pixels are already stored, so a drag too short for a degree is not lost; it only
            // costs no redraw.
            if (azimuth == 0.0 && elevation == 0.0) return Effect::none;
            state.view.azimuth = state.view.azimuth + azimuth;
            state.view.elevation = state.view.elevation + elevation;
            return Effect::changed;
        }
        case CanvasEvent::Kind::wheel: {
            Effect effect = Effect::none;
            // The sign of notches picks which of the two loops runs: 2 takes two steps in, -3
            // three steps out. One step that moves the zoom is enough to report a change.
            for (int i = 0; i < event.notches; ++i) {
                if (stepZoom(state, true) == Effect::changed) effect = Effect::changed;
            }
            for (int i = 0; i > event.notches; --i) {
                if (stepZoom(state, false) == Effect::changed) effect = Effect::changed;
            }
            return effect;
        }
        case CanvasEvent::Kind::resize:
            if (event.width <= 0 || event.height <= 0) return Effect::none;
            state.width = event.width;
            state.height = event.height;
            // Must follow the new width and height, because the zoom limit is worked out from
            // them.
            fitZoom(state);
            return Effect::changed;
        case CanvasEvent::Kind::expose:
            return Effect::none;
        case CanvasEvent::Kind::close:
        case CanvasEvent::Kind::endOfInput:
            return Effect::quit;
    }
    return Effect::none;
}

// The view and size are copied into the step, so later events in the batch cannot alter a draw
// already queued.
ViewerStep drawStep(const ViewerState& state) {
    return {ViewerStep::Kind::draw, state.view, state.width, state.height, state.keyList};
}

ViewerStep presentStep(const ViewerState& state) {
    return {ViewerStep::Kind::present, state.view, state.width, state.height, state.keyList};
}

bool togglesKeyList(const CanvasEvent& event) {
    if (event.kind != CanvasEvent::Kind::key) return false;
    const console::KeyPress& key = event.key;
    return (key.name == KeyName::character && key.character == '?') ||
           (key.name == KeyName::function && key.function == 1);
}

// What the user does to the picture; an expose, a close or the end of the input is not that.
bool hidesKeyList(const CanvasEvent& event) {
    switch (event.kind) {
        case CanvasEvent::Kind::key:
        case CanvasEvent::Kind::drag:
        case CanvasEvent::Kind::wheel:
        case CanvasEvent::Kind::resize:
            return true;
        default:
            return false;
    }
}
}  // namespace

const char* const kKeyList[] = {
    "Left, Right: turn the azimuth by 5 degrees (1 with Shift)",
    "Up, Down: turn the elevation by 5 degrees (1 with Shift)",
    "[, ]: turn the roll by 5 degrees",
    "+, -: zoom in and out (also the wheel)",
    "<, >: bring the eye nearer, take it farther",
    "drag: turn with the left button held down",
    "h: the surface opaque (hidden lines), or see-through again",
    "f: filled cells under the mesh; again: off",
    "a: a plot's axes and colour key off, or on again",
    "r: back to the starting view, zoom and surface",
    "s, S: save the picture as PNG, as SVG",
    "q, Esc, Ctrl+C: quit",
    "?, F1: this list; any key hides it",
};
const int kKeyListLines = static_cast<int>(sizeof kKeyList / sizeof kKeyList[0]);

void fitZoom(ViewerState& state) {
    const double limit = zoomLimit(state);
    for (double* zoom : {&state.view.zoom, &state.start.zoom}) {
        if (*zoom <= limit) continue;
        // Stays at the smallest step if even that is above the limit. Otherwise the last step
        // within it wins: a limit of 3 turns a zoom of 4 into 2.5.
        double fitted = kZoomSteps[0];
        for (const double step : kZoomSteps) {
            if (step <= limit) fitted = step;
        }
        *zoom = fitted;
    }
}

double roundedDistance(double distance) {
    // Infinity and NaN pass through unrounded, for scaleDistance to reject.
    if (!std::isfinite(distance)) return distance;
    return roundedToDigits(distance, kDistanceDigits);
}

std::vector<ViewerStep> planSteps(ViewerState& state, bool drawn,
                                  const std::vector<CanvasEvent>& events) {
    std::vector<ViewerStep> steps;
    bool dirty = !drawn;
    bool exposed = false;
    bool relisted = false;  // the list of keys came or went since the picture was shown
    for (const CanvasEvent& event : events) {
        exposed = exposed || event.kind == CanvasEvent::Kind::expose;
        if (togglesKeyList(event)) {
            state.keyList = !state.keyList;
            relisted = true;
            // Skips the hiding below, which would otherwise close the list that this same key has
            // just opened.
            continue;
        }
        if (state.keyList && hidesKeyList(event)) {
            state.keyList = false;
            relisted = true;
        }
        const Effect effect = applyEvent(state, event);
        if (effect == Effect::changed) dirty = true;
        // A close or the end of the input is no picture action for hidesKeyList, so the list may
        // still be up here and has to go before the quit.
        if (effect == Effect::quit && state.keyList) {
            state.keyList = false;
            relisted = true;
        }
        if (effect == Effect::savePng || effect == Effect::saveSvg || effect == Effect::quit) {
            // Right, Right, s gives one draw and then savePng; a second s straight after finds
            // dirty cleared and adds only its own save.
            if (dirty) {
                steps.push_back(drawStep(state));
                relisted = false;
            } else if (relisted && effect == Effect::quit) {
                steps.push_back(presentStep(state));
            }
            dirty = false;
            exposed = false;
            const auto kind = effect == Effect::savePng   ? ViewerStep::Kind::savePng
                              : effect == Effect::saveSvg ? ViewerStep::Kind::saveSvg
                                                          : ViewerStep::Kind::quit;
            steps.push_back({kind, state.view, state.width, state.height, false});
            if (effect == Effect::quit) return steps;
        }
    }
    // A draw also brings up the current list state, so a present is only needed when nothing was
    // drawn.
    if (dirty) {
        steps.push_back(drawStep(state));
    } else if (exposed || relisted) {
        steps.push_back(presentStep(state));
    }
    return steps;
}
