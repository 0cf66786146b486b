#pragma once

#include "framework/core/InterfaceSlot.h"

namespace Tamble {

// The run's windows as doors, portals, rooms, item effects, the hero record and the chapter state see
// them: the minimap, the chapter change screen, the run-passed window, the home's hero window, the
// hot-wax bar and the edge arrows towards the gates. They live in ui/ and menus/, above every caller; each
// call goes to the window the scene holds and does nothing while there is none.
class IDungeonWindows {
public:
    virtual ~IDungeonWindows() = default;
    // The minimap: shown with the HUD, redrawn (the whole map, or only the current room's cell), slid
    // open on a room's pass, asked whether a tap may teleport to cleared rooms.
    virtual void ShowMap() = 0;
    virtual void RefreshMap(bool onlyCurRoom) = 0;
    virtual void PopMap() = 0;
    virtual bool MapHaveTransfer() = 0;
    // Map::ResetAttr: the minimap's reveal rules of a new run.
    virtual void ResetMapAttr() = 0;
    virtual void ShowChapterChange(int gateId) = 0;
    virtual void ShowPass(int gateId) = 0;
    // Home::ShowFight: the hero window from the home door.
    virtual void ShowFight() = 0;
    // The hot-wax bar: shown at a fill rate, and moved.
    virtual void ShowHotWaxBar(float rate) = 0;
    virtual void SetHotWaxSlider(float rate) = 0;
    // The edge arrows towards the gates, shown with a room and hidden when it goes.
    virtual void ShowSceneArrow(bool visible) = 0;
};

// Without windows: nothing is shown and no teleport is offered.
class NullDungeonWindows : public IDungeonWindows {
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

using DungeonWindows = framework::InterfaceSlot<IDungeonWindows, NullDungeonWindows>;

}  // namespace Tamble
