#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/script/PatchSlot.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "table.pb.h"
#include "ui/AchievementItem.h"
#include "ui/SingleWindow.h"

namespace Tamble {

// The achievements window: every achievement with its progress, the unlocked share as a bar, and the
// milestone awards along that bar, each paid once when enough achievements are unlocked.
class Achievement : public SingleWindow<Achievement> {
public:
    static constexpr const char* kAwardSaveTag = "GetAchievementAward";

    engine::Ref<engine::GameObject> Content;
    engine::Ref<AchievementLayout> layout;
    std::shared_ptr<LayoutConfig> config;
    engine::Ref<engine::Slider> Slider;
    engine::Ref<engine::RectTransform> SliderRectTransform;
    engine::Ref<engine::Text> SliderRate;
    engine::Ref<engine::Transform> StartAwardPost;
    engine::Ref<engine::GameObject> AwardTemplate;

    void Awake() override;
    void OnShow() override;
    void Continue();
    void OnClickAward(engine::GameObject* marker);
    // The award's gold: the count of its first goods entry (0 without one).
    static int32_t AwardGold(const Table::ACHIEVEMENT_AWARD& row);
    static bool IsClaimed(uint32_t awardId);

protected:
    WinAniType AniType() const override {
        TAMBLE_PATCH(WinAniType, "Tamble.Achievement.AniType", this);
        return WinAniType::ScaleBig2Small;
    }

private:
    AchievementLayout::DataList ListData() const;
    void MarkClaimed(engine::GameObject* marker);
};

}  // namespace Tamble
