/*
 * Prepares achievement state for a run by emptying the unlock queues, zeroing the run counters and
 * recording how many achievements and item fragments are already unlocked.
 */
#include "app/AchievementData.h"

#include "engine/script/PatchSlot.h"

namespace Tamble {

void AchievementData::Init() {
    TAMBLE_PATCH(void, "Tamble.AchievementData.Init", this);
    curUnlockAchievementId.clear();
    curUnlockItemId.clear();
    orgionUnlockAchievementCount = int32_t(UnlockAchievementId.size());
    CurGameGetPassiveNumber = 0;
    CurGameGetHurtByTouch = 0;
    CurGameUseActiveItemNumber = 0;
    CurGameAttack = 0;
    CurGameDropGoaldHeart = 0;
    int32_t unlocked = 0;
    for (const auto& slice : itemSliceDataList)
        if (slice && slice->bUnlock) ++unlocked;
    orgionUnlockItemSliceCount = unlocked;
    // Existing progress is kept; only an empty list gets 300 zeroed entries.
    if (Achievement.empty()) Achievement.assign(300, 0);
}

}  // namespace Tamble
