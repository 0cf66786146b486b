/*
 * Declares the title state and the asset names it loads. The animator in ani is the one piece of
 * data its methods share: loading fills it, PlayAni reads it and CleanAssets empties it.
 */
#pragma once

#include "app/state/GameState.h"
#include "engine/core/Ref.h"
#include "engine/script/PatchSlot.h"

namespace engine {
class Animator;
}

namespace Tamble {

// The title: the opening scene with the logo, the title music and the title window.
class StartState : public GameState<StartState> {
public:
    static constexpr const char* kSceneBundle = "scene/kaichang";
    static constexpr const char* kScene = "kaichang";
    // The part after the slash is also the controller's asset name in IE_LoadScene, so the two
    // strings have to change together.
    static constexpr const char* kLogoPath = "LOGO/Logo@brenvolaster";
    static constexpr const char* kClickSound = "se_kaichang_click";
    static constexpr const char* kMusicBundle = "bgm/7";
    static constexpr const char* kMusic = "bgm_06_Weightless_240";

    // Null until IE_LoadScene has found the logo, and again after CleanAssets.
    engine::Ref<engine::Animator> ani;

    void OnExit() override;
    void PlayAni();
    void CleanAssets() {
        TAMBLE_PATCH(void, "Tamble.StartState.CleanAssets", this);
        ani.reset();
    }
    engine::Routine IE_LoadScene();

protected:
    engine::Routine LoadResOne(ProgressFn pro) override;
    void OnAllLoadEnd() override;
    bool IsTitleState() const override {
        TAMBLE_PATCH(bool, "Tamble.StartState.IsTitleState", this);
        return true;
    }
};

}  // namespace Tamble
