#pragma once

#include "engine/core/MonoBehaviour.h"
#include "engine/core/Ref.h"
#include "engine/script/PatchSlot.h"
#include "engine/ui/Selectable.h"
#include "hero/HudLink.h"

namespace Tamble {

// The stamina bar: 0 to 100, spent by dodges, heavy attacks and energy skills, refilled in fixed steps.
class Strength : public engine::MonoBehaviour, public IStrength {
public:
    engine::Ref<engine::Slider> slider;
    float addVal = 0.7f;
    float strengthMax = 100.f;
    float passedTime = 0.f;

    float strengthCur() const override {
        TAMBLE_PATCH(float, "Tamble.Strength.strengthCur", this);
        return _strengthCur;
    }
    bool CanUse(float val) override;
    void ReduceStrength(float val) override;
    // Full again (a new run).
    void SetStrengthCur(float v) {
        TAMBLE_PATCH(void, "Tamble.Strength.SetStrengthCur", this, v);
        _strengthCur = v;
    }

    void Awake() override;
    void FixedUpdate() override;
    // One fixed step of `dt` seconds of game time.
    void Step(float dt);
    void Visit(engine::FieldVisitor& visitor) override;

private:
    void ShowValue();
    float _strengthCur = 100.f;
    engine::GameObjectRef sliderRef_;
};

}  // namespace Tamble
