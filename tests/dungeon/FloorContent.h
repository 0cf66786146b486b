#pragma once

// The sample content's tables and level list, loaded into the process-wide managers (afresh by each
// suite), so that chapters are built from the same rows the game ships.

#include <string>

namespace floortest {

void LoadSampleContent();
std::string ReadFile(const std::string& path);

}  // namespace floortest
