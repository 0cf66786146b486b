#pragma once

#include <cstdint>

#include "engine/core/FieldVisitor.h"
#include "engine/script/PatchSlot.h"
#include "engine/ui/Text.h"
#include "ui/SingleWindow.h"

namespace Tamble {

// The dead hero's one revive offer: for gold (free with a revive card), for an advertisement shown
// when the run ends, or give up.
class RebornConfirm : public SingleWindow<RebornConfirm> {
public:
    static constexpr int32_t kRebornGold = 200;

    engine::Ref<engine::GameObject> Ads;
    engine::Ref<engine::Text> m_RebornGold;
    int32_t m_NeedGoldCnt = kRebornGold;

    void Awake() override;
    void OnShow() override;
    // Buttons bound by name in the layout.
    void OnGoldReborn();
    void OnAds();
    void OnCancel();
    void Visit(engine::FieldVisitor& visitor) override;

protected:
    WinAniType AniType() const override {
        TAMBLE_PATCH(WinAniType, "Tamble.RebornConfirm.AniType", this);
        return WinAniType::ScaleSmall2Big;
    }
    void OnLocalize() override;

private:
    void CheckAD();
    engine::GameObjectRef adsRef_, goldRef_;
};

}  // namespace Tamble
