/*
 * Fetches effect templates and sound clips from asset bundles and keeps them in the caches
 * inherited from the framework. LoadSkillFX collects the names a skill uses and passes them to
 * LoadFX and LoadSound, which finish a missing asset in a callback. The routine forms do the
 * loading too, but let a coroutine wait for the arrival. Because loads of one name can overlap,
 * the cache is checked before the request and again when the asset comes.
 */
#include "monsters/AvatarResource.h"

#include "app/AudioManager.h"
#include "engine/assets/Asset.h"
#include "engine/core/Template.h"
#include "engine/script/PatchSlot.h"
#include "framework/assets/ABMgr.h"
#include "framework/avatar/EventFX.h"
#include "framework/avatar/EventSound.h"
#include "framework/avatar/SkillInfo.h"

namespace Tamble {

using framework::ABMgr;

namespace {
// The prefix test is case-sensitive: "FX_hit" goes on to the cache lookup, "fx_hit" is dropped
// without a message.
bool NothingToLoad(const std::string& fxName) {
    return fxName.empty() || !AvatarResource::IsFxName(fxName) || AvatarResource::fxTemplateDic.count(fxName);
}

void KeepFx(const std::string& name, const std::shared_ptr<engine::TemplateAsset>& asset) {
    // Two overlapping loads of one name: the first arrival stays.
    if (!asset || AvatarResource::fxTemplateDic.count(name)) return;
    AvatarResource::fxTemplateDic[name] = std::make_shared<engine::Template>(asset->json());
}
}  // namespace

// Sounds are requested with play false, so preparing a skill fills the cache silently. Either
// component may be absent.
void AvatarResource::LoadSkillFX(framework::SkillInfo* skillInfo) {
    TAMBLE_PATCH(void, "Tamble.AvatarResource.LoadSkillFX", skillInfo);
    if (!skillInfo) return;
    if (auto* fx = skillInfo->GetComponent<framework::EventFX>()) {
        for (const auto& info : fx->fxInfoList) LoadFX(info.fxName);
        for (const auto& name : fx->hurtFxList) LoadFX(name);
    }
    if (auto* sound = skillInfo->GetComponent<framework::EventSound>()) {
        for (const auto& info : sound->soundInfoList) LoadSound(info.soundName, false);
        for (const auto& name : sound->hurtSoundList) LoadSound(name, false);
    }
}

void AvatarResource::LoadFX(const std::string& fxName) {
    TAMBLE_PATCH(void, "Tamble.AvatarResource.LoadFX", fxName);
    if (NothingToLoad(fxName)) return;
    // The callback holds its own copy of the name, since the caller's string may be gone on
    // arrival.
    ABMgr::LoadAssetAsync<engine::TemplateAsset>(
        kFxBundle, fxName, [fxName](std::shared_ptr<engine::TemplateAsset> asset) { KeepFx(fxName, asset); });
}

engine::Routine AvatarResource::LoadFX_IE(std::string name) {
    TAMBLE_PATCH_CO("Tamble.AvatarResource.LoadFX_IE", name);
    if (NothingToLoad(name)) co_return;
    std::shared_ptr<engine::TemplateAsset> got;
    // `got` lives in the coroutine frame, so the callback can still write to it while the routine
    // is suspended below.
    auto keep = [&got](std::shared_ptr<engine::TemplateAsset> asset) { got = std::move(asset); };
    engine::Routine load = ABMgr::LoadAssetAsync_IE<engine::TemplateAsset>(kFxBundle, name, keep, true);
    co_await std::move(load);
    KeepFx(name, got);
}

void AvatarResource::LoadSound(const std::string& soundName, bool play) {
    TAMBLE_PATCH(void, "Tamble.AvatarResource.LoadSound", soundName, play);
    if (soundName.empty()) return;
    if (ClipLoaded(soundName)) {
        if (play) SoundEffectBegin(soundName);
        return;
    }
    ABMgr::LoadAssetAsync<engine::SoundAsset>(
        kSoundBundle, soundName, [soundName, play](std::shared_ptr<engine::SoundAsset> asset) {
            if (ClipLoaded(soundName)) return;  // another load got there first, and played it if asked
            auto clip = AudioManager::ClipOf(asset);
            if (!clip) return;
            AddClip(soundName, clip);
            if (play) SoundEffectBegin(clip);
        });
}

engine::Routine AvatarResource::LoadSound_IE(std::string name) {
    TAMBLE_PATCH_CO("Tamble.AvatarResource.LoadSound_IE", name);
    if (name.empty() || ClipLoaded(name)) co_return;
    std::shared_ptr<engine::SoundAsset> got;
    auto keep = [&got](std::shared_ptr<engine::SoundAsset> asset) { got = std::move(asset); };
    engine::Routine load = ABMgr::LoadAssetAsync_IE<engine::SoundAsset>(kSoundBundle, name, keep, true);
    co_await std::move(load);
    // The cache may have been filled during the wait; that clip stays and this one is dropped.
    if (ClipLoaded(name)) co_return;
    if (auto clip = AudioManager::ClipOf(got)) AddClip(name, clip);
}

}  // namespace Tamble
