// Nearest names: a typing mistake finds its name, anything farther finds none.
#include "text/nearest.h"

#include <gtest/gtest.h>

TEST(NearestName, FindsTheNameOfATypingMistakeOnly) {
    const std::vector<std::string> options{"--colors", "--data", "--png", "--size", "--surface"};
    const std::vector<std::string> functions{"sign", "sin", "sinh", "sqrt", "exp", "ln"};
    struct Case {
        const char* word;
        const std::vector<std::string>& candidates;
        const char* nearest;
    };
    // An empty result means that no name is near enough. "sinn" is one edit from "sign", "sin" and
    // "sinh", and must give "sin" although "sign" comes first. "sufrace", "pgn" and "epx" each
    // swap two neighbouring letters, while "log" is two edits from "ln".
    const Case cases[] = {
        {"--colours", options, "--colors"},
        {"--COLORS", options, "--colors"},
        {"--dat", options, "--data"},
        {"--sufrace", options, "--surface"},
        {"--pgn", options, "--png"},
        {"--verbose", options, ""},
        {"sinn", functions, "sin"},
        {"sqr", functions, "sqrt"},
        {"epx", functions, "exp"},
        {"log", functions, ""},
        {"z", functions, ""},
        {"", functions, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(nearestName(c.word, c.candidates), c.nearest);
    }
}
