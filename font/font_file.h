// Where the picture's font is: the family's file where the distributions install it, else the
// one fontconfig gives, and the family's name as vector files name it.
#pragma once

#include <string>

// The family every picture's text is set in.
constexpr const char* kFontFamily = "DejaVu Sans";

// The family's regular face where a distribution's font package installs it, else
// matchFontFile's; false with `error` as matchFontFile.
bool findFontFile(std::string& path, std::string& error);

// The file fontconfig matches to kFontFamily (any installed sans font if it is missing); false
// with `error` when fontconfig knows no font file at all.
bool matchFontFile(std::string& path, std::string& error);
