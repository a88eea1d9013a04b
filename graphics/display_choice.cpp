// Choosing the display back end from the setting and the machine, with fall-backs.
#include "graphics/display_choice.h"

#include <unistd.h>

#include <cstdlib>

#include "text/quote.h"

namespace {
// Turns the environment into an ordered list of back ends and opens the first one that starts.
// currentDisplaySituation captures the variables and standard output, displayOrder derives the
// list from that capture alone, and openChosenDisplay walks it, calling the program's openers. No
// state is kept between calls; notes are appended to the caller's vector.
bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

const char* describe(DisplayKind kind) {
    switch (kind) {
        case DisplayKind::window:
            return "the window";
        case DisplayKind::terminal:
            return "the terminal";
        case DisplayKind::none:
            break;
    }
    return "off-screen drawing";
}
}  // namespace

DisplaySituation currentDisplaySituation() {
    const char* setting = std::getenv("SURFACES_DISPLAY");
    return {setting != nullptr ? setting : "", isSet("DISPLAY") || isSet("WAYLAND_DISPLAY"),
            isatty(STDOUT_FILENO) == 1};
}

std::vector<DisplayKind> displayOrder(const DisplaySituation& situation,
                                      std::vector<std::string>& notes) {
    // An empty setting leaves both as they are: a desktop and a terminal give window, terminal,
    // none; neither gives none alone.
    bool tryWindow = situation.desktop;
    bool tryTerminal = situation.terminalOutput;
    const std::string& setting = situation.setting;
    if (setting == "window") {
        // tryTerminal is left alone, so without terminal output the order is window, none.
        tryWindow = true;
    } else if (setting == "terminal") {
        tryWindow = false;
        // Set even when standard output is no terminal, so that a failed start leaves a note
        // instead of being passed over silently.
        tryTerminal = true;
    } else if (setting == "none") {
        tryWindow = false;
        tryTerminal = false;
    } else if (!setting.empty()) {
        // Quoted: the setting is outside text and the note must stay one harmless line.
        notes.push_back("SURFACES_DISPLAY=" + shellQuote(setting) +
                        ": unknown display (expected window, terminal or none); choosing "
                        "automatically");
    }
    std::vector<DisplayKind> order;
    if (tryWindow) order.push_back(DisplayKind::window);
    if (tryTerminal) order.push_back(DisplayKind::terminal);
    order.push_back(DisplayKind::none);
    return order;
}

std::unique_ptr<Display> openChosenDisplay(const DisplaySituation& situation,
                                           const DisplayOpeners& openers,
                                           std::vector<std::string>& notes) {
    const std::vector<DisplayKind> order = displayOrder(situation, notes);
    // Stops before the final none, which has no opener, so order[i + 1] exists for the note. An
    // order of none alone skips the loop.
    for (size_t i = 0; i + 1 < order.size(); ++i) {
        std::string reason;
        // Only window and terminal can come before none, so two cases are enough.
        const auto opener = order[i] == DisplayKind::window ? openers.window : openers.terminal;
        std::unique_ptr<Display> display;
        if (opener != nullptr) {
            display = opener(reason);
        } else {
            reason = "not built into this program";
        }
        if (display) return display;
        if (reason.empty()) reason = "no reason given";
        notes.push_back(std::string(describe(order[i])) + " cannot show the screen (" + reason +
                        "); using " + describe(order[i + 1]) + " instead");
    }
    return openOffscreenDisplay();
}
