#include "tests/support/OwnDataFolder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <system_error>

#include "engine/core/Paths.h"

namespace testsupport {

namespace {

constexpr const char* kFolderVariable = "TAMBLE_TEST_FOLDER";

// gtest runs a threadsafe death test in a fresh copy of the process, named by this flag. Read before
// main, so from the command line itself.
bool IsDeathTestChild() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string arg;
    while (std::getline(in, arg, '\0'))
        if (arg.starts_with("--gtest_internal_run_death_test")) return true;
    return false;
}

struct Folder {
    std::filesystem::path dir;
    bool owned = true;  // a death test's child runs in its parent's folder and leaves it to the parent
    bool ran = false;   // tests started: their end decides what stays
    Folder() {
        const char* inherited = std::getenv(kFolderVariable);
        if (inherited && *inherited && IsDeathTestChild()) {
            dir = inherited;
            owned = false;
        } else {
            dir = std::filesystem::temp_directory_path() / ("tamble_test_" + std::to_string(::getpid()));
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
            std::filesystem::create_directories(dir / "tmp", ec);
            ::setenv(kFolderVariable, dir.c_str(), 1);
        }
        // The engine's default data folder follows this variable, and so do the processes a test starts.
        ::setenv("XDG_DATA_HOME", dir.c_str(), 1);
        // Temporary files of the test and of the processes it starts go inside, so that one folder
        // holds everything a failed run leaves to look at.
        ::setenv("TMPDIR", (dir / "tmp").c_str(), 1);
        // A test process stands in the tests folder; the game's packaged resources are built beside it.
        engine::Paths::SetPackageDir((std::filesystem::path(TAMBLE_BINARY_DIR) / "package").string());
    }
    // A process that ran no test (the build lists every test program's tests) leaves nothing behind. One
    // that started its tests and never reached their end keeps its folder, as a failed one does.
    ~Folder() {
        if (!owned || ran) return;
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

Folder& TheFolder() {
    static Folder folder;
    return folder;
}

// The folder goes when every test passed and stays, named on the console, when one failed.
class Cleanup : public ::testing::EmptyTestEventListener {
    void OnTestProgramStart(const ::testing::UnitTest&) override { TheFolder().ran = true; }
    void OnTestProgramEnd(const ::testing::UnitTest& unit) override {
        const auto& dir = TheFolder().dir;
        if (!TheFolder().owned) return;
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
