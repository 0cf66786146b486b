#pragma once

#include <map>
#include <string>
#include <vector>

namespace Tamble::StateBundles {

// Bundles by game state class (full name, "Tamble::HomeState") that a switch loads before the state.
const std::map<std::string, std::vector<std::string>>& PreLoadLists();
// Copy of the bundles the state class needs; empty when unlisted.
std::vector<std::string> PreLoad(const std::string& stateClassName);
// Bundles never unloaded by a state switch.
const std::vector<std::string>& MemoryResident();
// The assets bundle of a scene bundle ("scene/..." becomes "assets/...").
std::string SceneAssetsBundle(const std::string& sceneBundle);

}  // namespace Tamble::StateBundles
