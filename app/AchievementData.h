#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/script/PatchSlot.h"
#include "items/ItemSliceData.h"

namespace Tamble {

// Achievement progress, unlock queues, item fragment counters and the
// counters of the current run. Progress operations come with the achievements.
class AchievementData {
public:
    std::vector<int32_t> Achievement;
    std::vector<uint32_t> UnlockAchievementId;
    std::vector<uint32_t> curUnlockAchievementId;
    std::vector<uint32_t> curUnlockItemId;
    std::vector<std::shared_ptr<ItemSliceData>> itemSliceDataList;
    int32_t orgionUnlockItemSliceCount = 0;
    int32_t orgionUnlockAchievementCount = 0;
    std::vector<uint32_t> AchievementAward;
    int32_t CurGameGetPassiveNumber = 0;
    int32_t CurGameGetHurtByTouch = 0;
    int32_t CurGameUseActiveItemNumber = 0;
    int32_t CurGameAttack = 0;
    int32_t CurGameDropGoaldHeart = 0;

    // Set-up of a brand-new profile; the progress rules come with the achievements.
    void Init();
    // Achievement or item unlocks wait for the notice at home.
    bool NeedShowUnlockInfomation() const {
        TAMBLE_PATCH(bool, "Tamble.AchievementData.NeedShowUnlockInfomation", this);
        return !curUnlockAchievementId.empty() || !curUnlockItemId.empty();
    }
};

}  // namespace Tamble
