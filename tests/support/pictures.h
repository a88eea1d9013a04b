// Screens for the display tests: scene a as the library draws it, and a small asymmetric pattern
// that shows flips, shifts and swapped colours.
#pragma once

#include <string>
#include <vector>

#include "graphics/screen.h"

// Scene a drawn through the graphics library with no display of its own (SURFACES_DISPLAY=none).
const Screen& sceneAScreen();

// Sixteen colour bars of uneven width, a white frame one pixel inside the edge, a diagonal and
// a marker block near the top-left corner only.
const Screen& patternScreen();

// The text's lines, without their line ends.
std::vector<std::string> textLines(const std::string& text);

// Whether a line holds only spaces and block elements (U+2580 to U+259F): what a picture in
// symbols is made of.
bool onlyBlockSymbols(const std::string& line);
