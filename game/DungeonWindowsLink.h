#pragma once

#include "dungeon/DungeonWindows.h"

namespace Tamble {

// The run's windows for the dungeon: each call goes to the window the first scene holds. The game's
// start-up installs it.
class DungeonWindowsLink final : public IDungeonWindows {
public:
    void ShowMap() override;
    void RefreshMap(bool onlyCurRoom) override;
    void PopMap() override;
    bool MapHaveTransfer() override;
    void ResetMapAttr() override;
    void ShowChapterChange(int gateId) override;
    void ShowPass(int gateId) override;
    void ShowFight() override;
    void ShowHotWaxBar(float rate) override;
    void SetHotWaxSlider(float rate) override;
    void ShowSceneArrow(bool visible) override;
};

}  // namespace Tamble
