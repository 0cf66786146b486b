#include "app/state/StartState.h"

#include <vector>

#include "app/AudioManager.h"
#include "app/state/GameStateManager.h"
#include "app/state/ShellWindows.h"
#include "engine/anim/AnimationAssets.h"
#include "engine/anim/Animator.h"
#include "engine/assets/Asset.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/render/Lighting.h"
#include "engine/script/PatchSlot.h"
#include "framework/assets/ABMgr.h"
#include "framework/core/CoroutineManager.h"
#include "monsters/AvatarResource.h"

namespace Tamble {

engine::Routine StartState::LoadResOne(ProgressFn pro) {
    TAMBLE_PATCH_CO("Tamble.StartState.LoadResOne", this, pro);
    std::vector<engine::Routine> batch;
    batch.push_back(AvatarResource::LoadSound_IE(kClickSound));
    batch.push_back(IE_LoadScene());
    engine::Routine all =
        framework::CoroutineManager::DoIEnumerators_IE(std::move(batch), true, nullptr, pro);
    co_await std::move(all);
}

engine::Routine StartState::IE_LoadScene() {
    TAMBLE_PATCH_CO("Tamble.StartState.IE_LoadScene", this);
    std::shared_ptr<framework::ABLoadOperation> op =
        framework::ABMgr::LoadLevelAsync(kSceneBundle, kScene, true);
    // The logo's controller travels in the scene's bundle under the logo's name; naming it lets the
    // logo's animator find it (the animator looks it up when first used, so it may come with the scene).
    // Asked for beside the scene, it is ready in the frame the scene is.
    std::shared_ptr<engine::AnimatorControllerAsset> controller;
    auto keep = [&controller](std::shared_ptr<engine::AnimatorControllerAsset> a) {
        controller = std::move(a);
    };
    engine::Routine loadController = framework::ABMgr::LoadAssetAsync_IE<engine::AnimatorControllerAsset>(
        kSceneBundle, "Logo@brenvolaster", keep, true);
    co_await std::move(loadController);
    while (op && !op->IsDone() && op->Progress() < 1.f) co_await engine::NextFrame{};
    if (controller) engine::AnimationAssets::Controller(controller);
    co_await engine::EndOfFrame{};
    engine::GameObject* logo = engine::GameObject::Find(kLogoPath);
    ani = logo ? logo->GetComponent<engine::Animator>() : nullptr;
    // The logo stands still until PlayAni.
    if (ani) ani->SetSpeed(0.f);
}

void StartState::OnAllLoadEnd() {
    TAMBLE_PATCH(void, "Tamble.StartState.OnAllLoadEnd", this);
    engine::RenderSettings::ambientLight = {0.875f, 0.875f, 0.875f, 1.f};
    ShellWindows::Get().ShowStartWindow();
    // PlayAni is named by a string, so the compiler will not notice if the method is renamed. The
    // delay leaves the logo still for one second.
    Invoke("PlayAni", 1.f);
    AudioManager::Instance()->PlayAudio(kMusicBundle, kMusic, true);
}

void StartState::PlayAni() {
    TAMBLE_PATCH(void, "Tamble.StartState.PlayAni", this);
    if (!ani) return;
    engine::ControllerPtr controller = ani->runtimeAnimatorController();
    const std::vector<engine::ClipPtr> clips =
        controller ? controller->animationClips() : std::vector<engine::ClipPtr>{};
    // A logo without clips has nothing to play (an index into an empty list would be out of range).
    if (clips.empty()) return;
    // Not a run draw: the title animation uses the engine's unseeded random.
    const int index = engine::Random::Range(0, static_cast<int>(clips.size()));
    ani->SetSpeed(1.f);
    // Indexing relies on Range leaving out its upper bound: with three clips, index must be 0, 1
    // or 2. A null entry skips Play, but the speed is already back at 1.
    if (clips[index]) ani->Play(clips[index]->name, 0, 0.f);
}

// With ani dropped, a PlayAni call that comes after the exit returns at its first test.
void StartState::OnExit() {
    TAMBLE_PATCH(void, "Tamble.StartState.OnExit", this);
    CleanAssets();
    ShellWindows::Get().HideAllWindows();
    // This is a fixed light, not the value that stood before OnAllLoadEnd changed it.
    engine::RenderSettings::ambientLight = {0.6588235f, 0.6588235f, 0.6588235f, 1.f};
}

}  // namespace Tamble
