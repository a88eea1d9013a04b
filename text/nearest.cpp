// Nearest names by the optimal string alignment distance.
#include "text/nearest.h"

#include <algorithm>
#include <cctype>

namespace {
// Scores each candidate against the word with a full edit distance table and keeps the best one
// within a small limit. The table and the prefix tie-break both compare through lower, so letter
// case does not count, while the returned name keeps the candidate's own spelling.
char lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

size_t distance(std::string_view a, std::string_view b) {
    const size_t n = a.size(), m = b.size();
    std::vector<std::vector<size_t>> d(n + 1, std::vector<size_t>(m + 1));
    for (size_t i = 0; i <= n; ++i) d[i][0] = i;
    for (size_t j = 0; j <= m; ++j) d[0][j] = j;
    for (size_t i = 1; i <= n; ++i) {
        for (size_t j = 1; j <= m; ++j) {
            const size_t cost = lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // A swap of neighbours costs 1 instead of two substitutions: for "sni" and "sin",
            // d[3][3] becomes d[1][1] + 1 = 1.
            if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2]) &&
                lower(a[i - 2]) == lower(b[j - 1])) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[n][m];
}
}  // namespace

std::string nearestName(std::string_view word, const std::vector<std::string>& candidates) {
    const size_t allowed = word.size() <= 4 ? 1 : 2;
    std::string best;
    size_t bestDistance = allowed + 1;
    size_t bestPrefix = 0;
    for (const std::string& candidate : candidates) {
        const size_t d = distance(word, candidate);
        // The second test drops a candidate that needs as many edits as the longer text has
        // characters, such as "q" against "x"; an empty word therefore matches nothing.
        if (d > allowed || d >= std::max(word.size(), candidate.size())) continue;
        // Of equally near names, the one that starts as the word does: "sinn" is "sin".
        size_t prefix = 0;
        while (prefix < word.size() && prefix < candidate.size() &&
               lower(word[prefix]) == lower(candidate[prefix])) {
            ++prefix;
        }
        if (d < bestDistance || (d == bestDistance && prefix > bestPrefix)) {
            best = candidate;
            bestDistance = d;
            bestPrefix = prefix;
        }
    }
    return best;
}
