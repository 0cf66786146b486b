#pragma once

#include <cstdint>
#include <string>

#include "engine/script/PatchSlot.h"
#include "hero/HeroWindows.h"

namespace Tamble {

// The toast and the achievement reports as the records send them, through the hero's windows.
struct HeroServices {
    static void ShowTip(const std::string& text, float waitTime = 1.5f) {
        TAMBLE_PATCH(void, "Tamble.HeroServices.ShowTip", text, waitTime);
        HeroWindows::Get().ShowTip(text, waitTime);
    }
    static void Achievement(int32_t type, int32_t value) {
        TAMBLE_PATCH(void, "Tamble.HeroServices.Achievement", type, value);
        HeroWindows::Get().AchievementChange(type, value, false);
    }

    // Achievement kinds these records report.
    static constexpr int32_t GET_COIN = 3;
    static constexpr int32_t GET_GREEN_CRYSTAL = 4;
    static constexpr int32_t BUY_ITEM = 5;
    static constexpr int32_t USE_CARD_SKILL = 2;
    static constexpr int32_t GET_PASSIVE_NUMBER = 19;
};

}  // namespace Tamble
