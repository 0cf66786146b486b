#pragma once

#include <filesystem>

namespace testsupport {

// This test process's own data folder, with its TMPDIR inside: removed when every test passed, kept
// when one failed. It is also where a test that names no data folder keeps its files: the default
// folder is the player's, in the home folder, and test processes running side by side in one folder
// overwrite each other's saves. The process also reads the game's packaged resources from the build's
// package folder, as the game reads them from beside its executable.
const std::filesystem::path& OwnDataFolder();

}  // namespace testsupport
