// Test entry point: the library shows nothing and keeps no snapshot.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    setenv("SURFACES_DISPLAY", "none", 1);
    unsetenv("SURFACES_SNAPSHOT");
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
