#pragma once

#include <cstdint>
#include <string>

#include "framework/core/InterfaceSlot.h"

namespace Tamble {

// What the hero record, the rooms, the items and the monsters show through the windows above them: the
// toast, the achievement window's progress and the revive dialog of a dead hero.
class IHeroWindows {
public:
    virtual ~IHeroWindows() = default;
    // The toast with an already localised text.
    virtual void ShowTip(const std::string& text, float waitTime) = 0;
    // Progress of an achievement kind; `override_` keeps a single-run best instead of adding.
    virtual void AchievementChange(int32_t type, int32_t value, bool override_) = 0;
    // The revive dialog; false when there is none to show.
    virtual bool ShowRebornConfirm() = 0;
};

// Without windows: no toast, no progress kept and no revive dialog.
class NullHeroWindows : public IHeroWindows {
public:
    void ShowTip(const std::string& text, float waitTime) override;
    void AchievementChange(int32_t type, int32_t value, bool override_) override;
    bool ShowRebornConfirm() override;
};

using HeroWindows = framework::InterfaceSlot<IHeroWindows, NullHeroWindows>;

}  // namespace Tamble
