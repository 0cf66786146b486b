/*
 * Shows one item row in a list cell and takes part in a selection shared by all cells.
 * TryRefreshUI stores a copy of the row data and marks it dirty; RefreshUI uses it once the cell
 * is awake and repaints only if the item id changed. The selection lives in statics: the id
 * decides which cell is marked, and selectedItem is the cell to unmark next. A tap updates both
 * and then raises onSelectRow.
 */
#include "ui/DropCtrItem.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/ResetRegistry.h"
#include "engine/script/PatchSlot.h"
#include "ui/ClientUtil.h"
#include "ui/SingleWindow.h"

namespace Tamble {

// Statics outlive the cells, so the selection and its subscribers are cleared together here.
TAMBLE_REGISTER_RESET("ui.dropCtrItem", [] {
    DropCtrItem::selectedItem.reset();
    DropCtrItem::selectedId = 0;
    DropCtrItem::onSelectRow.Clear();
});

const DropCtrItem::ItemData* DropCtrItem::ItemDataChange::Diff(const ItemData* oldData,
                                                               const ItemData* newData) {
    TAMBLE_PATCH(const DropCtrItem::ItemData*, "Tamble.ItemDataChange.Diff", this, oldData,
                 newData);
    // Missing data or a missing row counts as id 0.
    const uint32_t oldId = oldData && oldData->itbl ? oldData->itbl->id() : 0;
    const uint32_t newId = newData && newData->itbl ? newData->itbl->id() : 0;
    hadChanged = !oldData || LayoutItem::ValDiff(&oldId, &newId);
    return newData;
}

void DropCtrItem::Awake() {
    TAMBLE_PATCH(void, "Tamble.DropCtrItem.Awake", this);
    engine::GameObject* root = gameObject();
    icon = FindChildComponent<engine::Image>(root, "Icon");
    if (icon) {
        num0 = FindChildComponent<engine::Image>(icon->gameObject(), "num0");
        num1 = FindChildComponent<engine::Image>(icon->gameObject(), "num1");
    }
    checkmark = FindChildComponent<engine::Image>(root, "Checkmark");
    btn = root->GetComponent<engine::Button>();
    if (btn) btn->onClick.Add(this, "OnClick", [this] { OnClick(); });
    // Data can arrive before Awake; RefreshUI then returns with the dirty flag still set, and this
    // call paints it.
    _awaked = true;
    RefreshUI();
}

void DropCtrItem::TryRefreshUI(ILayoutItemData* data) {
    TAMBLE_PATCH(void, "Tamble.DropCtrItem.TryRefreshUI", this, data);
    auto* d = static_cast<ItemData*>(data);
    // The cell keeps its own copy, so later changes to the caller's object do not reach it.
    newData = d ? std::make_shared<ItemData>(*d) : nullptr;
    isDataDirty = true;
    RefreshUI();
}

void DropCtrItem::RefreshUI() {
    TAMBLE_PATCH(void, "Tamble.DropCtrItem.RefreshUI", this);
    if (!_awaked || !isDataDirty) return;
    isDataDirty = false;
    dataChange.Diff(curData.get(), newData.get());
    curData = newData;
    if (!dataChange.hadChanged || !curData || !curData->itbl) return;
    const Table::ITEM* row = curData->itbl;
    // Each repaint takes the next number. If a card's digits start loading under 1 and a second
    // repaint makes it 2, the first load no longer matches. A destroyed cell answers -2, which
    // equals no number handed out here.
    const int loadId = ++loadId_RefreshCard;
    engine::Ref<DropCtrItem> self(this);
    ClientUtil::CurLoadId current = [self] { return self ? self->loadId_RefreshCard : -2; };
    if (row->item_type() == Table::ITEM_TYPE_CARD && row->effect_func() != "SKILL") {
        if (num0) num0->gameObject()->SetActive(true);
        if (num1) num1->gameObject()->SetActive(true);
        ClientUtil::RefreshImageNumCard(row, icon.get(), num0.get(), num1.get(), loadId, current);
    } else {
        ClientUtil::LoadItemSprite(icon.get(), row, -1, current, false);
        if (num0) num0->gameObject()->SetActive(false);
        if (num1) num1->gameObject()->SetActive(false);
    }
    // The cell may now show another row, so its mark is worked out again from the shared id.
    RefreshSelectState();
}

void DropCtrItem::RefreshSelectState() {
    TAMBLE_PATCH(void, "Tamble.DropCtrItem.RefreshSelectState", this);
    if (!checkmark) return;
    const bool selected = curData && curData->itbl && selectedId == curData->itbl->id();
    checkmark->SetEnabled(selected);
}

void DropCtrItem::OnClick() {
    TAMBLE_PATCH(void, "Tamble.DropCtrItem.OnClick", this);
    if (!curData || !curData->itbl) return;
    const uint32_t id = curData->itbl->id();
    if (selectedId == id) return;
    // The id changes before the old cell refreshes. Going from item 5 to item 9, the old cell
    // compares 9 with its 5 and drops its mark; in the other order it would keep it.
    selectedId = id;
    if (selectedItem) selectedItem->RefreshSelectState();
    selectedItem = this;
    RefreshSelectState();
    onSelectRow.Invoke(curData->itbl);
}

void DropCtrItem::ClearSelection() {
    TAMBLE_PATCH(void, "Tamble.DropCtrItem.ClearSelection");
    // As in OnClick, the id goes first so that the cell finds itself unselected. Subscribers are
    // not told.
    selectedId = 0;
    if (selectedItem) selectedItem->RefreshSelectState();
    selectedItem.reset();
}

}  // namespace Tamble
