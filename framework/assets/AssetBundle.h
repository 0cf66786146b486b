#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/assets/Bundle.h"

namespace framework {

// A bundle in memory. The assets read from it are remembered so that unloading with assets
// destroys them.
class AssetBundle {
public:
    AssetBundle(std::string name, std::unique_ptr<engine::BundleArchive> archive)
        : name_(std::move(name)), archive_(std::move(archive)) {}

    const std::string& name() const { return name_; }
    bool alive() const { return archive_ != nullptr; }
    const engine::BundleManifest* manifest() const { return archive_ ? &archive_->manifest() : nullptr; }
    bool Contains(const std::string& assetName) const {
        return archive_ && archive_->manifest().Find(assetName);
    }

    // A new asset object read from the bundle, or null with the reason in `error`.
    std::shared_ptr<engine::Asset> LoadAsset(const std::string& assetName, std::string* error);
    // Releases the archive; the assets read from it are destroyed when `withAssets`.
    void Unload(bool withAssets);

private:
    std::string name_;
    std::unique_ptr<engine::BundleArchive> archive_;
    std::vector<std::weak_ptr<engine::Asset>> assets_;
};

}  // namespace framework
