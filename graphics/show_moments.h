// The moments the screen is shown: the console tells the library before it writes text or waits
// for a key, and the library then brings the display (and the snapshot file) up to date.
#pragma once

#include "console/console_listener.h"

// The library's listener, attached to the console when the mode is entered. Before that its
// calls do nothing. Exposed so that tests can play the console.
console::ConsoleListener& screenShowListener();
