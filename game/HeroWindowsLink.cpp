/*
 * Passes the hero code's calls on to the toast, the unlock window and the revive dialog, looking
 * each window up at the moment of the call so that no pointer is kept between calls.
 */
#include "game/HeroWindowsLink.h"

#include "engine/script/PatchSlot.h"
#include "menus/UnlockInformation.h"
#include "table.pb.h"
#include "ui/RebornConfirm.h"
#include "ui/Tip.h"

namespace Tamble {

void HeroWindowsLink::ShowTip(const std::string& text, float waitTime) {
    TAMBLE_PATCH(void, "Tamble.HeroWindowsLink.ShowTip", this, text, waitTime);
    if (Tip* tip = Tip::Existing()) tip->Show(text, waitTime);
}

void HeroWindowsLink::AchievementChange(int32_t type, int32_t value, bool override_) {
    TAMBLE_PATCH(void, "Tamble.HeroWindowsLink.AchievementChange", this, type, value, override_);
    // Every progress report comes here, the window shown or not.
    if (UnlockInformation::Existing())
        UnlockInformation::OnAchievementChange(static_cast<Table::AchievementType>(type), value, override_);
}

bool HeroWindowsLink::ShowRebornConfirm() {
    TAMBLE_PATCH(bool, "Tamble.HeroWindowsLink.ShowRebornConfirm", this);
    RebornConfirm* w = RebornConfirm::Existing();
    // Only this call reports back: false tells the caller that no dialog was shown.
    if (!w) return false;
    w->Show();
    return true;
}

}  // namespace Tamble
