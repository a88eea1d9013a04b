// The known name nearest to a mistyped one, for messages that suggest the fix.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The candidate closest to `word` by edit distance (insertions, deletions, substitutions and
// swaps of two neighbouring characters, letter case ignored), when it is close enough to be a
// likely typing mistake: at most one edit for names of up to four characters, two beyond. Empty
// when none is. Of equally near candidates, the one sharing the longest start with the word wins,
// then the first.
std::string nearestName(std::string_view word, const std::vector<std::string>& candidates);
