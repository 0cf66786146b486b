#pragma once

#include "engine/core/Ref.h"
#include "engine/script/PatchSlot.h"
#include "engine/ui/Text.h"
#include "table.pb.h"
#include "ui/SingleWindow.h"

namespace Tamble {

// The hero on an augmented-reality rig. This platform has no rig: the window only tells the player
// that the feature is not available here, and closes.
class UIHeroAR : public SingleWindow<UIHeroAR> {
public:
    static constexpr const char* kUnavailable = "该功能只有iOS真机设备支持";

    engine::Ref<engine::Text> tip;
    int32_t maskClickCnt = 0;
    const Table::HERO_UNLOCK* heroTbl = nullptr;

    using SingleWindowCore::Show;
    void Show(const Table::HERO_UNLOCK* row);
    void Awake() override;
    void OnShow() override;
    void OnHide() override;
    void OnClickMask();
    void OnClickClose();
};

}  // namespace Tamble
