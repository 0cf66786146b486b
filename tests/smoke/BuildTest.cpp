#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// The game executable exists and starts, with its persistent folder in a temporary folder.
TEST(Build, GameExecutableRuns) {
    namespace fs = std::filesystem;
    const fs::path data = fs::temp_directory_path() / ("tamble_smoke_" + std::to_string(::getpid()));
    fs::remove_all(data);
    std::string cmd = std::string(TAMBLE_BINARY_DIR) + "/tamble --headless --frames 1 --data-dir '" +
                      data.string() + "' > /dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_TRUE(fs::exists(data / "tamble.log")) << "the log went to the given folder";
    fs::remove_all(data);
}
