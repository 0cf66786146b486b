#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace bundler {

// One generated level scene: its name and its JSON text.
using GeneratedLevel = std::pair<std::string, std::string>;

// The room scenes of one scene bundle, built from primitives: for every level name a main scene (the
// `Level` with floor, walls, four doors with their parts and triggers, spawn points and obstacles)
// and, once per companion name, the companion scene (camera, light and decoration). `layout` is the
// room description (content/levels/rooms.json), `theme` the bundle's colours. False with errors when
// the description is unusable.
bool GenerateRoomScenes(const nlohmann::json& layout, const nlohmann::json& theme,
                        const std::vector<std::string>& levelNames, std::vector<GeneratedLevel>& out,
                        std::vector<std::string>& errors);

// The companion of a level: the name cut before its last "_", every "l" turned into "s"; empty
// without "_" (the game's own rule, repeated here so the builder needs no game code).
std::string CompanionName(const std::string& level);

}  // namespace bundler
