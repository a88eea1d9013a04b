// Where the picture's font is: the file fontconfig gives for the family, and the family's name
// as vector files name it.
#pragma once

#include <string>

// The family every picture's text is set in.
constexpr const char* kFontFamily = "DejaVu Sans";

// The file fontconfig matches to kFontFamily (any installed sans font if it is missing); false
// with `error` when fontconfig knows no font file at all.
bool findFontFile(std::string& path, std::string& error);
