#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/script/PatchSlot.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "table.pb.h"
#include "ui/SingleWindow.h"

namespace Tamble {

// The unlock notices shown at home, one at a time: first every achievement unlocked since the run
// began, then every item unlocked by its fragments. The same class carries the achievement progress
// operations, which work whether or not the window is shown.
class UnlockInformation : public SingleWindow<UnlockInformation> {
public:
    static constexpr const char* kBackdropPath = "UI/BigSprite/chendi";
    static constexpr const char* kHideSaveTag = "UnlockAchievement";

    engine::Ref<engine::GameObject> UnlockInfo, UnLockItemGo, UnLockAchievementGo;
    engine::Ref<engine::Text> UnlockName, UnlockItemRate, UnlockAchievementRate;
    engine::Ref<engine::Image> UnlockIcon, chendi;
    engine::Ref<engine::Slider> Slider;
    std::shared_ptr<engine::Sprite> gbChenDi;
    int32_t orgionUnlockItemSliceCount = 0;
    int32_t SliceCount = 0;
    int32_t orgionUnlockAchievementCount = 0;
    int32_t AchievementCount = 0;

    // Progress of one kind: added, or with `bOverride` kept as the larger value. Kinds outside the
    // progress list or without an achievement row are not recorded at all.
    static void OnAchievementChange(Table::AchievementType type, int32_t value, bool bOverride);
    static void UnlockAchievement(uint32_t id);
    static void UnlockItemId(uint32_t itemId);

    void Awake() override;
    void OnShow() override;
    void OnHide() override;
    void Continue();
    void ShowNext();
    void ShowUnlockAchievement(uint32_t id);
    void ShowUnlockItem(uint32_t id);

protected:
    WinAniType AniType() const override {
        TAMBLE_PATCH(WinAniType, "Tamble.UnlockInformation.AniType", this);
        return WinAniType::ScaleBig2Small;
    }
};

}  // namespace Tamble
