#include "monsters/AvatarResource.h"

#include "app/AudioManager.h"
#include "engine/assets/Asset.h"
#include "engine/core/Template.h"
#include "framework/assets/ABMgr.h"

namespace Tamble {

using framework::ABMgr;

engine::Routine AvatarResource::LoadSound_IE(std::string name) {
    if (name.empty() || ClipLoaded(name)) co_return;
    std::shared_ptr<engine::SoundAsset> got;
    auto keep = [&got](std::shared_ptr<engine::SoundAsset> asset) { got = std::move(asset); };
    engine::Routine load = ABMgr::LoadAssetAsync_IE<engine::SoundAsset>(kSoundBundle, name, keep, true);
    co_await std::move(load);
    if (auto clip = AudioManager::ClipOf(got)) AddClip(name, clip);
}

engine::Routine AvatarResource::LoadFX_IE(std::string name) {
    if (name.empty() || fxTemplateDic.count(name)) co_return;
    std::shared_ptr<engine::TemplateAsset> got;
    auto keep = [&got](std::shared_ptr<engine::TemplateAsset> asset) { got = std::move(asset); };
    engine::Routine load = ABMgr::LoadAssetAsync_IE<engine::TemplateAsset>(kFxBundle, name, keep, true);
    co_await std::move(load);
    if (got) fxTemplateDic[name] = std::make_shared<engine::Template>(got->json());
}

}  // namespace Tamble
