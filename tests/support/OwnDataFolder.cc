#include "tests/support/OwnDataFolder.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>

namespace testsupport {

namespace {

struct Folder {
    std::filesystem::path dir;
    Folder() {
        dir = std::filesystem::temp_directory_path() / ("tamble_test_" + std::to_string(::getpid()));
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        std::filesystem::create_directories(dir, ec);
        // The engine's default data folder follows this variable, and so do the processes a test starts.
        ::setenv("XDG_DATA_HOME", dir.c_str(), 1);
    }
    ~Folder() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

Folder& TheFolder() {
    static Folder folder;
    return folder;
}

// Set before any test runs, also for tests that never ask for the folder.
const bool kSetAtStart = (TheFolder(), true);

}  // namespace

const std::filesystem::path& OwnDataFolder() {
    return TheFolder().dir;
}

}  // namespace testsupport
