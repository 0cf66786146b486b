#pragma once

#include <memory>

#include "framework/core/InterfaceSlot.h"

namespace Tamble {

class PlayDataStatistics;

// The windows between runs that the home state and the run record open: the home screen, the unlock
// notices, the codex and the run result. They live in ui/ and menus/, above the callers.
class IHomeWindows {
public:
    virtual ~IHomeWindows() = default;
    virtual void ShowHome() = 0;
    virtual void ShowUnlockInformation() = 0;
    // Leaving home forgets the codex's positions and cells.
    virtual void LeaveCodex() = 0;
    // The defeat result of the run whose statistics these are. False when no result window is there
    // to show them; the caller then goes home itself, since no window's close will.
    virtual bool ShowPlayData(const std::shared_ptr<PlayDataStatistics>& stats) = 0;
};

// Without windows: nothing is shown, and no result window takes the way home.
class NullHomeWindows : public IHomeWindows {
public:
    void ShowHome() override;
    void ShowUnlockInformation() override;
    void LeaveCodex() override;
    bool ShowPlayData(const std::shared_ptr<PlayDataStatistics>& stats) override;
};

using HomeWindows = framework::InterfaceSlot<IHomeWindows, NullHomeWindows>;

}  // namespace Tamble
