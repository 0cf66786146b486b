#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "engine/script/PatchSlot.h"

namespace framework {
class FluidStat;
}

namespace Tamble {

class ItemData;

// What the hero record and the room items show on the heads-up display, the minimap and the price
// tags. The HUD, built above the records, installs the calls it serves; unset ones do nothing, so
// the records run headless and in tests without a HUD.
struct HeroHud {
    // DungeonControlPanelUGUI::RefreshMyHP. Either stat may be null while a new record is built.
    std::function<void(const framework::FluidStat* hp, const framework::FluidStat* armour)> refreshMyHP;
    // Counter texts, already formatted ("x 07" for coins and crystals, "03" for bombs).
    std::function<void(const std::string& text)> setCoinText, setGreenCrystalText, setBombText;
    // Item slots; null empties the slot.
    std::function<void(ItemData* item)> refreshActiveItem, refreshTrinket, refreshCard;
    // The life counter; with reset the extra-life counts start again.
    std::function<void(bool reset)> refreshLifeCount;
    std::function<void()> refreshAttr, refreshPassiveGrid;
    // Clears the HUD's new-run flag m_NewGameInited.
    std::function<void()> newRunStarted;
    // Map::ResetAttr: the minimap's reveal rules of a new run.
    std::function<void()> resetMapAttr;
    // Map::Refresh(true): the current room's items changed.
    std::function<void()> refreshMapRoom;
    // TryAddPassiveItemCell(item, true): asks for a cell before the item is added; the answer binds
    // the item to the cell and refreshes its count afterwards (empty when no cell came back).
    std::function<std::function<void()>(ItemData& item)> tryAddPassiveItemCell;
    // UIGuider::TryShowGuider.
    std::function<void(int32_t guiderId)> tryShowGuider;
    // PayInfo::RemoveItem: the price tag of sold goods.
    std::function<void(ItemData& goods)> removePriceTag;

    static constexpr int32_t GUIDER_ID_BATTERY = 6;

    static HeroHud& Get() {
        TAMBLE_PATCH(HeroHud&, "Tamble.HeroHud.Get");
        static HeroHud hud;
        return hud;
    }
    template <class F, class... A>
    static void Call(const F& fn, A&&... args) {
        if (fn) fn(std::forward<A>(args)...);
    }
};

}  // namespace Tamble
