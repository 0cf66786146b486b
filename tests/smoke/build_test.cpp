#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// The game executable exists and starts.
TEST(Build, GameExecutableRuns) {
    std::string cmd = std::string(TAMBLE_BINARY_DIR) + "/tamble --headless --frames 1 > /dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
}
