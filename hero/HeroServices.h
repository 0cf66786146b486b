#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/script/PatchSlot.h"

namespace Tamble {

// What the hero record and the items ask of the windows and the progression screens above them.
// Those install the services when they exist; unset, the calls do nothing.
struct HeroServices {
    // The toast (Tip::Show) with an already localised text.
    static inline std::function<void(const std::string& text, float waitTime)> showTip;
    // UnlockInformation::OnAchievementChange.
    static inline std::function<void(int32_t type, int32_t value, bool override_)> achievementChange;
    // RebornConfirm::Show: the revive dialog of a dead hero.
    static inline std::function<void()> showRebornConfirm;

    static void ShowTip(const std::string& text, float waitTime = 1.5f) {
        TAMBLE_PATCH(void, "Tamble.HeroServices.ShowTip", text, waitTime);
        if (showTip) showTip(text, waitTime);
    }
    static void Achievement(int32_t type, int32_t value) {
        TAMBLE_PATCH(void, "Tamble.HeroServices.Achievement", type, value);
        if (achievementChange) achievementChange(type, value, false);
    }

    // Achievement kinds these records report.
    static constexpr int32_t GET_COIN = 3;
    static constexpr int32_t GET_GREEN_CRYSTAL = 4;
    static constexpr int32_t BUY_ITEM = 5;
    static constexpr int32_t USE_CARD_SKILL = 2;
    static constexpr int32_t GET_PASSIVE_NUMBER = 19;
};

}  // namespace Tamble
