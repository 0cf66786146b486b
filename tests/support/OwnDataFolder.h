#pragma once

#include <filesystem>

namespace testsupport {

// This test process's own data folder, removed when the process ends. It is also where a test that
// names no data folder keeps its files: the default folder is the player's, in the home folder, and
// test processes running side by side in one folder overwrite each other's saves.
const std::filesystem::path& OwnDataFolder();

}  // namespace testsupport
