// A test binary that always skips one test, for the check of how the suite's runner treats skips.
#include <gtest/gtest.h>

TEST(SkipProbe, Skips) {
    GTEST_SKIP() << "the probe always skips";
}

TEST(SkipProbe, Passes) {
    SUCCEED();
}
