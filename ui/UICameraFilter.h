#pragma once

#include "engine/core/Ref.h"
#include "engine/script/PatchSlot.h"
#include "engine/ui/Graphic.h"
#include "ui/SingleWindow.h"

namespace Tamble {

// A full-screen colour over the game view in every state but the title; lighter in three scene families.
class UICameraFilter : public SingleWindow<UICameraFilter>, public IHideAllExempt {
public:
    engine::Ref<engine::Image> m_Mask;
    static constexpr float kLightAlpha = 0.588f;

    void Awake() override;
    void OnShow() override {
        TAMBLE_PATCH(void, "Tamble.UICameraFilter.OnShow", this);
        AdjustMask();
    }
    void AdjustMask();
};

}  // namespace Tamble
