// Test entry point: the library shows nothing and keeps no snapshot unless a test asks for it.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    setenv("SURFACES_DISPLAY", "none", 1);
    unsetenv("SURFACES_SNAPSHOT");
    // Tests that enter the mode afresh run in a new copy of this program (see fresh_process.h).
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
