// What a formula's message says about a name it does not know, the same from every formula reader.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The name (or the character, when none starts there) at `at` (0-based) of the formula `text`:
// a known function written without its parenthesis is told how to call it, an unknown function
// gets the nearest of `functions` (sorted), any other name is told the variables x and y, with
// the nearest of `constants` it may have meant.
std::string describeUnknownName(const std::string& text, size_t at,
                                const std::vector<std::string>& functions,
                                const std::vector<std::string>& constants);
