#include "tests/support/OwnDataFolder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <system_error>

#include "engine/core/Paths.h"

namespace testsupport {

namespace {

struct Folder {
    std::filesystem::path dir;
    Folder() {
        dir = std::filesystem::temp_directory_path() / ("tamble_test_" + std::to_string(::getpid()));
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        std::filesystem::create_directories(dir / "tmp", ec);
        // The engine's default data folder follows this variable, and so do the processes a test starts.
        ::setenv("XDG_DATA_HOME", dir.c_str(), 1);
        // Temporary files of the test and of the processes it starts go inside, so that one folder
        // holds everything a failed run leaves to look at.
        ::setenv("TMPDIR", (dir / "tmp").c_str(), 1);
        // A test process stands in the tests folder; the game's packaged resources are built beside it.
        engine::Paths::SetPackageDir((std::filesystem::path(TAMBLE_BINARY_DIR) / "package").string());
    }
};

Folder& TheFolder() {
    static Folder folder;
    return folder;
}

// The folder goes when every test passed and stays, named on the console, when one failed.
class Cleanup : public ::testing::EmptyTestEventListener {
    void OnTestProgramEnd(const ::testing::UnitTest& unit) override {
        const auto& dir = TheFolder().dir;
        if (unit.Passed()) {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        } else {
            std::cerr << "Test files kept in " << dir.string() << "\n";
        }
    }
};

// Set before any test runs, also for tests that never ask for the folder.
const bool kSetAtStart =
    (TheFolder(), ::testing::UnitTest::GetInstance()->listeners().Append(new Cleanup), true);

}  // namespace

const std::filesystem::path& OwnDataFolder() {
    return TheFolder().dir;
}

}  // namespace testsupport
