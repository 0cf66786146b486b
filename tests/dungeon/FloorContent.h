#pragma once

// The sample content's tables and level list, loaded into the process-wide managers (afresh by each
// suite), so that chapters are built from the same rows the game ships.

#include <string>

namespace floortest {

void LoadSampleContent();
// The engine started headless on a data folder of its own (`folder` under the test's), with the sample
// content loaded; false when the engine does not start.
bool StartEngineWithSampleContent(const std::string& folder);
std::string ReadFile(const std::string& path);

}  // namespace floortest
