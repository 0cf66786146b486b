#pragma once

#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace bundler {

// Draws simple flat icons (the sample game has no artwork) from a description file:
// {"size": 64, "icons": [{"name": "UI/ImageText/jinbi", "shape": "circle", "color": [r, g, b, a],
//   "outline": [r, g, b, a]}]}. Shapes: circle, ring, heart, heart_half, diamond, square, bomb, battery,
// digit (with "digit": 0-9).
// Each icon is written as <outDir>/<name>.png, the packaged resource path the game reads; names inside
// `bundleFolder` (the platform folder of the bundles) are refused.
bool GenerateIcons(const std::filesystem::path& specFile, const std::filesystem::path& outDir,
                   const std::string& bundleFolder, std::vector<std::string>& errors, int& written);

// The icons of a description file as PNG bytes by name, for icon sets stored as textures in a bundle.
bool DrawIconSet(const std::filesystem::path& specFile, std::vector<std::pair<std::string, std::string>>& out,
                 std::vector<std::string>& errors);

// RGBA pixels (top row first) of one icon; empty with `error` set for an unknown shape.
std::vector<unsigned char> DrawIcon(const nlohmann::json& icon, int size, std::string* error);

}  // namespace bundler
