/*
 * Reads assets out of a bundle's archive and keeps weak references to them, so that Unload can
 * destroy those still held elsewhere without itself keeping any alive.
 */
#include "framework/assets/AssetBundle.h"

namespace framework {

std::shared_ptr<engine::Asset> AssetBundle::LoadAsset(const std::string& assetName, std::string* error) {
    if (!archive_) {
        if (error) *error = "bundle " + name_ + " is unloaded";
        return nullptr;
    }
    auto asset = engine::ReadAsset(*archive_, assetName, error);
    if (asset) {
        // Dropping expired entries before adding one keeps repeated loads from growing the list.
        std::erase_if(assets_, [](const std::weak_ptr<engine::Asset>& w) { return w.expired(); });
        assets_.push_back(asset);
    }
    return asset;
}

void AssetBundle::Unload(bool withAssets) {
    archive_.reset();
    if (withAssets) {
        for (auto& w : assets_) {
            if (auto a = w.lock()) a->Destroy();
        }
    }
    assets_.clear();
}

}  // namespace framework
