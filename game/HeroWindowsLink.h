#pragma once

#include "hero/HeroWindows.h"

namespace Tamble {

// The hero's windows: the toast, the achievement window and the revive dialog the first scene holds.
// A window the scene does not hold (none made yet, or gone with an engine reset) shows nothing; the
// game's start-up installs it.
class HeroWindowsLink final : public IHeroWindows {
public:
    void ShowTip(const std::string& text, float waitTime) override;
    void AchievementChange(int32_t type, int32_t value, bool override_) override;
    bool ShowRebornConfirm() override;
};

}  // namespace Tamble
