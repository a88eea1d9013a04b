// Which display shows the screen: the SURFACES_DISPLAY setting, what this machine offers, and the
// fall-back when a back end cannot start.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "graphics/display.h"

enum class DisplayKind { window, terminal, none };

struct DisplaySituation {
    std::string setting;  // SURFACES_DISPLAY as given; empty when unset
    bool desktop;         // DISPLAY or WAYLAND_DISPLAY names a desktop to reach
    bool terminalOutput;  // standard output is a terminal
};

// Reads the setting and the machine as they are now.
DisplaySituation currentDisplaySituation();

// The back ends to try, in order, ending with none. The setting picks the first one; after it
// come those that the automatic choice would still allow: the terminal only when standard output
// is one. An unknown setting adds a note and the choice is automatic.
std::vector<DisplayKind> displayOrder(const DisplaySituation& situation,
                                      std::vector<std::string>& notes);

// How the window and the terminal back ends are started (each returns null with the reason when
// it cannot start here); tests put stand-ins here. A null opener is a back end that this program
// does not offer.
struct DisplayOpeners {
    std::unique_ptr<Display> (*window)(std::string& reason) = nullptr;
    std::unique_ptr<Display> (*terminal)(std::string& reason) = nullptr;
};

// The back ends the library may show the screen on when the mode is entered: a program that shows
// the screen hands them over before initgraph. Until then it offers none, and the screen is drawn
// off screen only.
void offerDisplays(const DisplayOpeners& openers);

// Starts the first back end of the order that can start; each one that cannot adds a note with
// its reason and what is tried next. Never null: the off-screen display always starts.
std::unique_ptr<Display> openChosenDisplay(const DisplaySituation& situation,
                                           const DisplayOpeners& openers,
                                           std::vector<std::string>& notes);
