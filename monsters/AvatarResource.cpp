#include "monsters/AvatarResource.h"

#include "framework/assets/ABMgr.h"

namespace Tamble {

using framework::ABMgr;

std::map<std::string, std::shared_ptr<engine::SoundAsset>>& AvatarResource::Sounds() {
    static std::map<std::string, std::shared_ptr<engine::SoundAsset>> sounds;
    return sounds;
}

std::map<std::string, std::shared_ptr<engine::Asset>>& AvatarResource::Effects() {
    static std::map<std::string, std::shared_ptr<engine::Asset>> effects;
    return effects;
}

engine::Routine AvatarResource::LoadSound_IE(std::string name) {
    if (name.empty() || Sounds().count(name)) co_return;
    std::shared_ptr<engine::SoundAsset> got;
    auto keep = [&got](std::shared_ptr<engine::SoundAsset> asset) { got = std::move(asset); };
    engine::Routine load = ABMgr::LoadAssetAsync_IE<engine::SoundAsset>(kSoundBundle, name, keep, true);
    co_await std::move(load);
    if (got) Sounds()[name] = got;
}

engine::Routine AvatarResource::LoadFX_IE(std::string name) {
    if (name.empty() || Effects().count(name)) co_return;
    std::shared_ptr<engine::Asset> got;
    auto keep = [&got](std::shared_ptr<engine::Asset> asset) { got = std::move(asset); };
    engine::Routine load = ABMgr::LoadAssetAsync_IE<engine::Asset>(kFxBundle, name, keep, true);
    co_await std::move(load);
    if (got) Effects()[name] = got;
}

std::shared_ptr<engine::SoundAsset> AvatarResource::GetSound(const std::string& name) {
    auto it = Sounds().find(name);
    return it == Sounds().end() ? nullptr : it->second;
}

std::shared_ptr<engine::Asset> AvatarResource::GetFX(const std::string& name) {
    auto it = Effects().find(name);
    return it == Effects().end() ? nullptr : it->second;
}

void AvatarResource::Clear() {
    Sounds().clear();
    Effects().clear();
}

}  // namespace Tamble
