#pragma once

#include <functional>
#include <string>

namespace Tamble {

// The bundle of the behaviour-tree assets shared by every level, and its globals asset.
inline constexpr const char* kBehaviorBundle = "behavior";
inline constexpr const char* kBehaviorGlobalsAsset = "GlobalVariables";

// Declares the global tree variables from their asset; done(false) when it is missing or refused.
void LoadBehaviorGlobals(std::function<void(bool)> done);

// Puts a tree asset into the runtime's library, where trees find it by name.
void LoadBehaviorTree(const std::string& bundle, const std::string& asset, std::function<void(bool)> done);

}  // namespace Tamble
