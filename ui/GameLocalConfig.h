#pragma once

#include "engine/core/Ref.h"
#include "engine/script/PatchSlot.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "ui/SingleWindow.h"

namespace Tamble {

// The movement tuning window, opened from the pause window: the stick's walk radius and the hero's run
// speed on two sliders, and the fixed-stick setting the pause window's toggle writes.
class GameLocalConfig : public SingleWindow<GameLocalConfig> {
public:
    float walkRadius = 60.f;
    float maxRadius = 80.f;
    engine::Ref<engine::Slider> RadiusScrollbar;
    engine::Ref<engine::Text> radiusTex;
    float maxSpeedX = 10.f;
    float runSpeedX = 4.8f;
    engine::Ref<engine::Slider> runSpeedXScrollbar;
    engine::Ref<engine::Text> speedXTex;
    bool fixedStick = false;

    bool FixedStick() const {
        TAMBLE_PATCH(bool, "Tamble.GameLocalConfig.FixedStick", this);
        return fixedStick;
    }
    // Stored, and kept in the preferences as 1 or 0.
    void SetFixedStick(bool value);

    // The live window, or null; never makes one.
    static GameLocalConfig* Live();

    void Awake() override;
    void Start() override;
    void OnShow() override;
    void OnWalkRadiusChange(float value);
    void OnSpeedXChnge(float value);
    void OnClickContinue();

private:
    void RefreshTexts();
};

}  // namespace Tamble
