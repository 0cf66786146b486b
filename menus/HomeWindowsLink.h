#pragma once

#include "app/state/HomeWindows.h"

namespace Tamble {

// The home screen, the unlock notices, the codex and the run result as the first scene holds them.
class HomeWindowsLink : public IHomeWindows {
public:
    void ShowHome() override;
    void ShowUnlockInformation() override;
    void LeaveCodex() override;
    bool ShowPlayData(const std::shared_ptr<PlayDataStatistics>& stats) override;
};

}  // namespace Tamble
