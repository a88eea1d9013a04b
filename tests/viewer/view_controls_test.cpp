// What keys, drags and the wheel do to the view, and how batches of events become steps.
#include "viewer/view_controls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {
using console::KeyName;
using console::KeyPress;
using Kind = ViewerStep::Kind;

// The numbers are elevation, roll, azimuth and distance. A fifth, the zoom, is left to its
// default, and the cases below rely on that being 1: one + from here is expected to give 1.25.
constexpr ViewState kStart{30, 180, 60, 100};

// The kind stays at its default, which must be key for the event to count as a press. Of the
// makers here, only those for keys and characters leave it so.
CanvasEvent key(KeyName name, unsigned modifiers = 0) {
    CanvasEvent e;
    e.key.name = name;
    e.key.modifiers = modifiers;
    return e;
}
// The cast through unsigned char keeps a byte above 127 from turning negative where char is
// signed. Control codes pass as they are: character(3) is Ctrl+C.
CanvasEvent character(char c) {
    CanvasEvent e = key(KeyName::character);
    e.key.character = static_cast<unsigned char>(c);
    return e;
}
// Two units of drag make one degree, dx for the azimuth and dy for the elevation: drag(10, 4)
// turns 60 to 65 and 30 to 32.
CanvasEvent drag(int dx, int dy) {
    CanvasEvent e;
    e.kind = CanvasEvent::Kind::drag;
    e.dx = dx;
    e.dy = dy;
    return e;
}
// A positive count is the wheel turned away, which enlarges like +; a negative one shrinks like -.
// One event may carry several notches: wheel(-2) takes the zoom from 1 to 0.64.
CanvasEvent wheel(int notches) {
    CanvasEvent e;
    e.kind = CanvasEvent::Kind::wheel;
    e.notches = notches;
    return e;
}
CanvasEvent resize(int w, int h) {
    CanvasEvent e;
    e.kind = CanvasEvent::Kind::resize;
    e.width = w;
    e.height = h;
    return e;
}
// For events that say all by their kind: expose, close and endOfInput.
CanvasEvent ofKind(CanvasEvent::Kind kind) {
    CanvasEvent e;
    e.kind = kind;
    return e;
}

// The state before any event. The start is set along with the view because r goes back to it.
// planSteps changes the state it is given, so a case that must not see the steps of another takes
// a fresh one.
ViewerState startState() {
    ViewerState s;
    s.start = kStart;
    s.view = kStart;
    s.width = 640;
    s.height = 480;
    return s;
}

// The events go in as a single batch, and the view left in the state afterwards is compared with
// the expected one.
struct ChangeCase {
    const char* name;
    std::vector<CanvasEvent> events;
    ViewState expected;
};

TEST(ViewControls, EventsChangeTheViewByExactSteps) {
    const double far = 110;
    // The views are compared for equality, so this has to be the rounded distance and not 100 /
    // 1.1 itself. The rounding also brings < then > back to the start: 90.9091 * 1.1 is 100.00001,
    // which is 100 at six digits.
    const double near = 90.9091;  // 100 / 1.1 to six digits
    // Zoom steps are not plain products: three + give 2, where 1.25 cubed would be 1.953125. Drags
    // carry their odd halves on: three of 1 to the right make 1.5 degrees, of which 1 is turned.
    // In the window case the zoom drops to 16, since 16 * 1920 = 30720 pixels still fits in 32767.
    const ChangeCase cases[] = {
        {"Right", {key(KeyName::right)}, {30, 180, 65, 100}},
        {"Left", {key(KeyName::left)}, {30, 180, 55, 100}},
        {"Up", {key(KeyName::up)}, {35, 180, 60, 100}},
        {"Down", {key(KeyName::down)}, {25, 180, 60, 100}},
        {"Shift+Right", {key(KeyName::right, console::kShiftKey)}, {30, 180, 61, 100}},
        {"Shift+Down", {key(KeyName::down, console::kShiftKey)}, {29, 180, 60, 100}},
        {"Ctrl+Right turns as Right", {key(KeyName::right, console::kCtrlKey)}, {30, 180, 65, 100}},
        {"]", {character(']')}, {30, 185, 60, 100}},
        {"[", {character('[')}, {30, 175, 60, 100}},
        {"+", {character('+')}, {30, 180, 60, 100, 1.25}},
        {"=", {character('=')}, {30, 180, 60, 100, 1.25}},
        {"+ three times", {character('+'), character('+'), character('+')}, {30, 180, 60, 100, 2}},
        {"-", {character('-')}, {30, 180, 60, 100, 0.8}},
        {"_", {character('_')}, {30, 180, 60, 100, 0.8}},
        {"+ then -", {character('+'), character('-')}, kStart},
        {">", {character('>')}, {30, 180, 60, far}},
        {"<", {character('<')}, {30, 180, 60, near}},
        {"> twice", {character('>'), character('>')}, {30, 180, 60, 121}},
        {"< then > come back", {character('<'), character('>')}, kStart},
        {"wheel away", {wheel(1)}, {30, 180, 60, 100, 1.25}},
        {"wheel towards, two notches", {wheel(-2)}, {30, 180, 60, 100, 0.64}},
        {"72 Left leave 0-360", {}, {30, 180, 60 - 72 * 5, 100}},
        {"drag 10 right 4 down", {drag(10, 4)}, {32, 180, 65, 100}},
        {"drag rests add up", {drag(1, -1), drag(1, -1), drag(1, 0)}, {29, 180, 61, 100}},
        {"drag both ways", {drag(-3, 0), drag(3, 0)}, {30, 180, 60, 100}},
        {"r after changes",
         {key(KeyName::up), character(']'), character('+'), character('>'), character('r')},
         kStart},
        {"a larger window lowers a zoom it cannot hold",
         {wheel(40), resize(1920, 1080)},
         {30, 180, 60, 100, 16}},
        {"other keys change nothing",
         {character('x'), key(KeyName::home), key(KeyName::function)},
         kStart},
        {"expose changes nothing", {ofKind(CanvasEvent::Kind::expose)}, kStart},
    };
    for (const ChangeCase& c : cases) {
        ViewerState state = startState();
        std::vector<CanvasEvent> events = c.events;
        // The table holds no events for this case; it is found by its name and filled here. The
        // name must therefore be the same in both places, or no event is sent and the azimuth
        // stays 60 instead of reaching 60 - 360 = -300.
        if (std::string(c.name) == "72 Left leave 0-360") {
            events.assign(72, key(KeyName::left));
        }
        planSteps(state, true, events);
        EXPECT_EQ(state.view, c.expected) << c.name << ": got " << viewArgument(state.view)
                                          << ", expected " << viewArgument(c.expected);
    }
}

TEST(ViewControls, TheDistanceStaysFiniteAndAboveZeroAndShort) {
    for (const char key : {'<', '>'}) {
        ViewerState state = startState();
        // Without a limit this many steps would leave the range of a double: 1.1 to the power
        // 20000 is about 10 to the 828th, so > would end at infinity and < at zero.
        planSteps(state, true, std::vector<CanvasEvent>(20000, character(key)));
        EXPECT_TRUE(std::isfinite(state.view.distance)) << key;
        EXPECT_GT(state.view.distance, 0.0) << key;
        // At the limit a further press changes nothing and draws nothing.
        EXPECT_TRUE(planSteps(state, true, {character(key)}).empty()) << key;
    }
    // Every distance on the way reads as at most six digits, and is the double drawn.
    ViewerState state = startState();
    // One state goes 150 steps out and 150 back in, so each distance is worked out from the
    // rounded one before it.
    for (int i = 0; i < 300; ++i) {
        planSteps(state, true, {character(i < 150 ? '>' : '<')});
        const std::string text = shortestText(state.view.distance);
        std::string digits;
        // The exponent is cut off, as its digits are not part of the precision. Without an 'e',
        // find gives npos and substr keeps the whole text.
        for (const char c : text.substr(0, text.find('e'))) {
            if (c >= '0' && c <= '9') digits += c;
        }
        // Zeros at either end only place the decimal point: 121000000 counts as the three digits
        // 121. Zeros in between are kept and counted.
        digits.erase(0, digits.find_first_not_of('0'));
        digits.erase(digits.find_last_not_of('0') + 1);
        EXPECT_LE(digits.size(), 6u) << text;
        // Rounding a rounded distance again must change nothing; otherwise a view read back from
        // its text could differ from the one drawn.
        EXPECT_EQ(roundedDistance(state.view.distance), state.view.distance) << text;
    }
}

// The zoom stays within what the render tool takes at the picture's size: at most 100, and at
// most 32767 pixels for the enlarged picture; at least 0.01.
TEST(ViewControls, TheZoomStaysWithinTheRenderToolsRange) {
    // Either bound may be the one that holds: at 640 wide, 50 makes 32000 pixels, just within
    // 32767, while at 100 wide the cap of 100 is met first, with 10000 pixels.
    const struct {
        char key;
        int width, height;
        double limit;
    } cases[] = {
        {'+', 640, 480, 50}, {'+', 100, 80, 100}, {'+', 16384, 480, 2}, {'-', 640, 480, 0.01}};
    for (const auto& c : cases) {
        ViewerState state = startState();
        state.width = c.width;
        state.height = c.height;
        // Far more presses than needed to reach either end, so the state rests exactly on its
        // limit. There one more press, or three notches of the wheel the same way, must plan no
        // step at all.
        planSteps(state, true, std::vector<CanvasEvent>(200, character(c.key)));
        EXPECT_EQ(state.view.zoom, c.limit) << c.key << " at " << c.width;
        EXPECT_TRUE(planSteps(state, true, {character(c.key)}).empty()) << c.key;
        EXPECT_TRUE(planSteps(state, true, {wheel(c.key == '+' ? 3 : -3)}).empty()) << c.key;
    }
}

TEST(ViewControls, AnglesStayWholeAndReadBackAfterManySteps) {
    ViewerState state = startState();
    std::vector<CanvasEvent> events;
    for (int i = 0; i < 1000; ++i) {
        events.push_back(key(KeyName::right));
        events.push_back(key(KeyName::up, console::kShiftKey));
        events.push_back(character('['));
    }
    planSteps(state, true, events);
    // Angles are not brought back into 0-360: the elevation is 30 + 1000 * 1, the roll 180 - 1000
    // * 5 and the azimuth 60 + 1000 * 5.
    EXPECT_EQ(viewArgument(state.view), "--view=1030,-4820,5060,100");
}

// A starting zoom larger than the picture's size holds is lowered before the first frame, for r
// too: the view shown stays the view drawn and one the render tool takes.
TEST(ViewControls, AStartingZoomIsFittedToTheSize) {
    ViewerState state = startState();
    state.start.zoom = state.view.zoom = 50;
    state.width = 16384;
    fitZoom(state);
    EXPECT_EQ(state.view.zoom, 2);
    EXPECT_EQ(state.start.zoom, 2);
    // A zoom that already fits is left alone, even one like 1.1 that no press of + or - from 1
    // gives.
    state.view.zoom = 1.1;
    fitZoom(state);
    EXPECT_EQ(state.view.zoom, 1.1);
}

// Writes a plan as one line of text to compare. The names are picked by the number of the kind, so
// they must keep the order of ViewerStep::Kind. A space follows each step, the last one too, and
// an empty plan gives an empty text. The zoom does not show: a step after one notch of the wheel
// still reads 30,180,60,100.
std::string describe(const std::vector<ViewerStep>& steps) {
    std::string text;
    for (const ViewerStep& s : steps) {
        const char* names[] = {"draw", "present", "png", "svg", "quit"};
        text += std::string(names[static_cast<int>(s.kind)]) + "(" + viewArgument(s.view) + " " +
                std::to_string(s.width) + "x" + std::to_string(s.height) +
                (s.keyList ? " +keys" : "") + ") ";
    }
    return text;
}

// drawn tells planSteps whether a picture is on show already. If not, a frame is planned even
// without events.
struct PlanCase {
    const char* name;
    bool drawn;
    std::vector<CanvasEvent> events;
    std::string expected;
};

TEST(ViewControls, ABatchOfEventsIsDrawnOnce) {
    // Changes are gathered and drawn only when something needs them: a save, a quit or the end of
    // the batch. A save after a turn therefore has its own draw before it, and a later turn
    // another one after it. A draw makes the present of an expose needless.
    const PlanCase cases[] = {
        {"first frame", false, {}, "draw(--view=30,180,60,100 640x480) "},
        {"nothing new", true, {}, ""},
        {"a held key", true, std::vector<CanvasEvent>(20, key(KeyName::right)),
         "draw(--view=30,180,160,100 640x480) "},
        {"a fast drag",
         true,
         {drag(4, 0), drag(4, 2), drag(4, 2)},
         "draw(--view=32,180,66,100 640x480) "},
        {"resizes: the last size",
         true,
         {resize(700, 500), resize(800, 600)},
         "draw(--view=30,180,60,100 800x600) "},
        {"expose only: shown again",
         true,
         {ofKind(CanvasEvent::Kind::expose)},
         "present(--view=30,180,60,100 640x480) "},
        {"expose and a change: drawn",
         true,
         {ofKind(CanvasEvent::Kind::expose), key(KeyName::up)},
         "draw(--view=35,180,60,100 640x480) "},
        {"save keeps the view of its moment",
         true,
         {key(KeyName::right), character('s'), key(KeyName::right)},
         "draw(--view=30,180,65,100 640x480) png(--view=30,180,65,100 640x480) "
         "draw(--view=30,180,70,100 640x480) "},
        {"save with nothing new: no frame",
         true,
         {character('s'), character('S')},
         "png(--view=30,180,60,100 640x480) svg(--view=30,180,60,100 640x480) "},
        {"quit: newest view drawn, rest dropped",
         true,
         {key(KeyName::left), character('q'), key(KeyName::left)},
         "draw(--view=30,180,55,100 640x480) quit(--view=30,180,55,100 640x480) "},
        {"Esc quits", true, {key(KeyName::escape)}, "quit(--view=30,180,60,100 640x480) "},
        {"Ctrl+C quits", true, {character(3)}, "quit(--view=30,180,60,100 640x480) "},
        {"close quits",
         true,
         {ofKind(CanvasEvent::Kind::close)},
         "quit(--view=30,180,60,100 640x480) "},
        {"end of input quits",
         true,
         {ofKind(CanvasEvent::Kind::endOfInput)},
         "quit(--view=30,180,60,100 640x480) "},
        {"an empty size is ignored", true, {resize(0, 0)}, ""},
    };
    for (const PlanCase& c : cases) {
        ViewerState state = startState();
        EXPECT_EQ(describe(planSteps(state, c.drawn, c.events)), c.expected) << c.name;
    }
}

// All function keys share one name, so only this number tells F1, which shows the list, from F2,
// which does not.
CanvasEvent functionKey(int n, unsigned modifiers = 0) {
    CanvasEvent e = key(KeyName::function, modifiers);
    e.key.function = n;
    return e;
}

// Batches one after another on one state: the list of keys comes with ? or F1 and goes with
// whatever the user does next, which then acts as it always does.
TEST(ViewControls, QuestionMarkAndF1ShowTheKeysUntilTheNextEvent) {
    // The list alone asks for a present and not a draw, because the plot beneath it has not
    // changed. Only a change of view or size in the same batch turns that into a draw.
    const std::string shown = "present(--view=30,180,60,100 640x480 +keys) ";
    const std::string plain = "present(--view=30,180,60,100 640x480) ";
    struct Script {
        const char* name;
        std::vector<std::vector<CanvasEvent>> batches;
        std::vector<std::string> expected;  // the steps of each batch
    };
    // Where the list goes without a change of view, a plain present takes it off the screen. It
    // comes after the file for s, but before the quit for q and for closing, so that the plot is
    // what stays on show. Two ? in one batch cancel out, yet still plan that present.
    const Script scripts[] = {
        {"? shows, ? hides", {{character('?')}, {character('?')}}, {shown, plain}},
        {"F1 shows, F1 hides", {{functionKey(1)}, {functionKey(1)}}, {shown, plain}},
        {"Shift+F1 shows", {{functionKey(1, console::kShiftKey)}}, {shown}},
        {"F2 is no list", {{functionKey(2)}}, {""}},
        {"? twice in one batch", {{character('?'), character('?')}}, {plain}},
        {"a turn and ?: drawn with the list",
         {{key(KeyName::right), character('?')}},
         {"draw(--view=30,180,65,100 640x480 +keys) "}},
        {"a key hides it and turns",
         {{character('?')}, {key(KeyName::right)}},
         {shown, "draw(--view=30,180,65,100 640x480) "}},
        {"a key that does nothing hides it", {{character('?')}, {character('x')}}, {shown, plain}},
        {"a drag short of a degree hides it", {{character('?')}, {drag(1, 0)}}, {shown, plain}},
        {"the wheel hides it and zooms",
         {{character('?')}, {wheel(1)}},
         {shown, "draw(--view=30,180,60,100 640x480) "}},
        {"a resize hides it",
         {{character('?')}, {resize(800, 600)}},
         {shown, "draw(--view=30,180,60,100 800x600) "}},
        {"an expose keeps it",
         {{character('?')}, {ofKind(CanvasEvent::Kind::expose)}},
         {shown, shown}},
        {"s hides it and saves the plot",
         {{character('?')}, {character('s')}},
         {shown, "png(--view=30,180,60,100 640x480) " + plain}},
        {"q hides it and quits",
         {{character('?')}, {character('q')}},
         {shown, plain + "quit(--view=30,180,60,100 640x480) "}},
        {"closing hides it and quits",
         {{character('?')}, {ofKind(CanvasEvent::Kind::close)}},
         {shown, plain + "quit(--view=30,180,60,100 640x480) "}},
        {"a key after ? in one batch",
         {{character('?'), key(KeyName::up)}},
         {"draw(--view=35,180,60,100 640x480) "}},
    };
    for (const Script& script : scripts) {
        // One state for all batches of a script, since it has to remember between them that the
        // list is up. Each batch is matched with the expected text at the same index, so both
        // lists need the same length.
        ViewerState state = startState();
        for (size_t i = 0; i < script.batches.size(); ++i) {
            EXPECT_EQ(describe(planSteps(state, true, script.batches[i])), script.expected[i])
                << script.name << ", batch " << i;
        }
    }
}

}  // namespace
