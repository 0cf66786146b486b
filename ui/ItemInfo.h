#pragma once

#include <cstdint>

#include "engine/core/Routine.h"
#include "engine/script/PatchSlot.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "table.pb.h"
#include "ui/SingleWindow.h"

namespace Tamble {

// The tooltip of an item: its name line and description, for a weapon its first property compared with the
// held weapon's, for a fragment the collection progress. Held-slot requests are numbered, so a late release
// never closes a newer tooltip.
class ItemInfo : public SingleWindow<ItemInfo> {
public:
    engine::Ref<engine::Text> Name, Desc, WeaponDesc, pn, prop, atk_diff, def_diff;
    engine::Ref<engine::GameObject> PropGrid, ATK, DEF;
    engine::Ref<engine::RectTransform> top;
    bool showItemInfo = false;
    static inline uint32_t showItemInfoDelayId = 0;

    // A held-slot press: shows the row after `delayTime` seconds of game time (at once for 0) unless a
    // newer request came first. Returns the request's number.
    static uint32_t ShowItemInfoDelay(const Table::ITEM* row, float delayTime);
    // The matching release: only the latest request hides the tooltip.
    static void CancelShowItemInfoDelay(uint32_t id);
    // Shows the row at once and hides it again after 3 seconds of game time.
    static void ShowItemInfo(const Table::ITEM* row);
    // The touched pickup's tooltip (ItemBase::itemTouched), unless a held slot's tooltip is showing;
    // hidden when nothing with a row is touched.
    static void RefreshItem();
    // The row currently shown (tests and the layout).
    const Table::ITEM* shownRow() const {
        TAMBLE_PATCH(const Table::ITEM*, "Tamble.ItemInfo.shownRow", this);
        return shown_;
    }

    void Awake() override;
    void OnShow() override;
    void OnHide() override;

private:
    static ItemInfo* Live();
    void ShowRow(const Table::ITEM* row, bool autoHide = false);
    void Fill(const Table::ITEM& row);
    engine::Ref<engine::GameObject> DescGo() const {
        TAMBLE_PATCH(engine::Ref<engine::GameObject>, "Tamble.ItemInfo.DescGo", this);
        return Desc ? engine::Ref<engine::GameObject>(Desc->gameObject()) : engine::Ref<engine::GameObject>();
    }
    engine::Routine DelayShow(const Table::ITEM* row, float delayTime, uint32_t id);
    engine::Routine AutoCancel();
    engine::RoutineHandle delayTask_;
    engine::RoutineHandle autoCancelTask_;
    const Table::ITEM* shown_ = nullptr;
    bool touchedShown_ = false;  // what shows is the touched pickup's, not a held slot's
};

}  // namespace Tamble
