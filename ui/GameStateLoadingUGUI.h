#pragma once

#include <string>

#include "app/state/GameStateManager.h"
#include "engine/core/Ref.h"
#include "engine/script/PatchSlot.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "ui/SingleWindow.h"

namespace Tamble {

// The loading screen of a state switch: "Loading..." and the whole percent, the four phases weighted,
// on an opaque backdrop over everything else on screen.
class GameStateLoadingUGUI : public SingleWindow<GameStateLoadingUGUI>,
                             public IHideAllExempt,
                             public ILoadingScreen {
public:
    engine::Ref<engine::Text> text;
    engine::Ref<engine::Image> img;
    float pro_a = 0.12f;
    float pro_b = 0.10f;
    float pro_c = 0.39f;
    float pro_d = 0.39f;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void ShowLoading() override;
    // Shown text: "Loading..." + the whole part of fraction × 100 (single precision) + "%".
    void SetProgress(float fraction);
    void SetBundlePro(float fraction, bool unloading) override;
    void SetResPro(float fraction, bool second) override;
    void HideLoading() override {
        TAMBLE_PATCH(void, "Tamble.GameStateLoadingUGUI.HideLoading", this);
        Hide();
    }
    void OnLoadEnd(IGameState* state);

    static std::string ProgressText(float fraction);
};

}  // namespace Tamble
