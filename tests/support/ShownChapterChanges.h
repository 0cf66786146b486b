#pragma once

// The chapter change screen's shows recorded into the test's own list instead of shown, for as long as
// this lives; every other window call goes on to the windows installed before.
#include <vector>

#include "dungeon/DungeonWindows.h"

namespace testsupport {

class ShownChapterChanges final : public Tamble::IDungeonWindows {
public:
    explicit ShownChapterChanges(std::vector<int>& shown) : shown_(shown) {}
    ShownChapterChanges(const ShownChapterChanges&) = delete;
    ShownChapterChanges& operator=(const ShownChapterChanges&) = delete;

    void ShowChapterChange(int gateId) override { shown_.push_back(gateId); }
    void ShowMap() override { real_.ShowMap(); }
    void RefreshMap(bool onlyCurRoom) override { real_.RefreshMap(onlyCurRoom); }
    void PopMap() override { real_.PopMap(); }
    bool MapHaveTransfer() override { return real_.MapHaveTransfer(); }
    void ResetMapAttr() override { real_.ResetMapAttr(); }
    void ShowPass(int gateId) override { real_.ShowPass(gateId); }
    void ShowFight() override { real_.ShowFight(); }
    void ShowHotWaxBar(float rate) override { real_.ShowHotWaxBar(rate); }
    void SetHotWaxSlider(float rate) override { real_.SetHotWaxSlider(rate); }
    void ShowSceneArrow(bool visible) override { real_.ShowSceneArrow(visible); }

private:
    std::vector<int>& shown_;
    Tamble::IDungeonWindows& real_ = Tamble::DungeonWindows::Get();
    Tamble::DungeonWindows::Scoped installed_{this};
};

}  // namespace testsupport
