#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/assets/Bundle.h"

namespace bundler {

// What the builder made, as the check needs it: every bundle's dependencies and assets, with the text
// of the assets that name other assets (templates, levels, trees).
struct PackedAsset {
    engine::AssetType type = engine::AssetType::Text;
    std::string text;
};
struct PackedBundle {
    std::vector<std::string> dependencies;
    std::map<std::string, PackedAsset> assets;
};
using Package = std::map<std::string, PackedBundle>;

// One asset some part of the game asks for, and who asks.
struct AssetRef {
    std::string bundle;
    std::string asset;
    std::string from;
};

// Every (bundle, asset) the content can ask for, by the loaders' own naming rules:
//  - table rows: every {"bundle", "asset"} pair; SKILL bundle_name/asset_name; a MONSTER model m is the
//    template "m_prf" of "char/m"; a weapon is the template "<icon asset>_prf" of its profession's bundle;
//    a SCENE level and its companion scene;
//  - templates and levels: behaviour trees, sounds, effects, a creature's skills ("skill/<model>"),
//    and the animator controllers, which travel in the template's own bundle or one it depends on;
//  - trees: every skill a tree uses must be among the skills of each creature that runs the tree;
//  - `codeList` ({"assets": [{"bundle", "asset", "from"}]}): names the code passes to the loaders.
// `tables` holds each table's JSON by row name. Problems go to `errors`, one line each.
void CheckPackageAssets(const Package& package, const std::map<std::string, nlohmann::json>& tables,
                        const nlohmann::json& codeList, std::vector<std::string>& errors);

}  // namespace bundler
