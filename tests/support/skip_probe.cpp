// A test binary that skips two of its tests, one after much output, for the check of how the
// suite's runner treats skips.
#include <gtest/gtest.h>

#include <iostream>
#include <string>

TEST(SkipProbe, Skips) {
    GTEST_SKIP() << "the probe always skips";
}

TEST(SkipProbe, Passes) {
    SUCCEED();
}

TEST(SkipProbe, SkipsAfterMuchOutput) {
    for (int line = 0; line < 200; ++line) std::cout << std::string(60, '.') << "\n";
    GTEST_SKIP() << "the probe skips late";
}
