/*
 * Does the work of IHeroWindows when there are no windows: each method passes its interface name
 * to framework::NullCalled and drops its arguments.
 */
#include "hero/HeroWindows.h"

#include "engine/script/PatchSlot.h"

namespace Tamble {

void NullHeroWindows::ShowTip(const std::string& text, float waitTime) {
    TAMBLE_PATCH(void, "Tamble.NullHeroWindows.ShowTip", this, text, waitTime);
    framework::NullCalled("IHeroWindows::ShowTip");
}

void NullHeroWindows::AchievementChange(int32_t type, int32_t value, bool override_) {
    TAMBLE_PATCH(void, "Tamble.NullHeroWindows.AchievementChange", this, type, value, override_);
    framework::NullCalled("IHeroWindows::AchievementChange");
}

bool NullHeroWindows::ShowRebornConfirm() {
    TAMBLE_PATCH(bool, "Tamble.NullHeroWindows.ShowRebornConfirm", this);
    framework::NullCalled("IHeroWindows::ShowRebornConfirm");
    // Means no dialog came up, so the caller must not wait for the player's answer.
    return false;
}

}  // namespace Tamble
