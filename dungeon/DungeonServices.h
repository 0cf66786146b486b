#pragma once

#include <functional>
#include <string>

#include "engine/script/PatchSlot.h"

namespace Tamble {

// What doors, portals and rooms ask of the windows above them (the minimap, the chapter change screen,
// the hot-wax bar). The interface installs them; unset, the calls do nothing. The dialogs are
// dungeon/DungeonDialogs.h.
struct DungeonServices {
    // Map::Refresh(onlyCurRoom).
    static inline std::function<void(bool onlyCurRoom)> refreshMap;
    // Map::ResetAttr: the minimap's reveal rules of a new run.
    static inline std::function<void()> resetMapAttr;
    // ChapterChange::Show(gateId) and UIPlayData::ShowPass(gateId).
    static inline std::function<void(int gateId)> showChapterChange, showPass;
    // Home::ShowFight.
    static inline std::function<void()> showFight;
    // Map::Show (with the HUD), Map::Pop (the minimap slides open) and Map::HaveTransfer (teleport
    // to cleared rooms).
    static inline std::function<void()> showMap, popMap;
    static inline std::function<bool()> mapHaveTransfer;
    // HotWaxUI: show the bar at a fill rate, and move it.
    static inline std::function<void(float rate)> showHotWaxBar, hotWaxSlider;

    static void ShowHotWaxBar(float rate) {
        TAMBLE_PATCH(void, "Tamble.DungeonServices.ShowHotWaxBar", rate);
        if (showHotWaxBar) showHotWaxBar(rate);
    }
    static void SetHotWaxSlider(float rate) {
        TAMBLE_PATCH(void, "Tamble.DungeonServices.SetHotWaxSlider", rate);
        if (hotWaxSlider) hotWaxSlider(rate);
    }
    static void PopMap() {
        TAMBLE_PATCH(void, "Tamble.DungeonServices.PopMap");
        if (popMap) popMap();
    }
};

}  // namespace Tamble
