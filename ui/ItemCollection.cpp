/*
 * Shows the item slices of all chapters as a tabbed, scrolling grid with a detail panel for the
 * selected one. OnShow gathers and sorts the rows and opens the weapon tab; OnTabClick filters
 * them by type and hands them to the grid, which binds cells through TryRefreshUI. A click on a
 * cell updates the static selection shared by cells and window, then calls RefreshSelectInfo to
 * fill the panel. Scroll positions are remembered per tab until LeaveGameStateClean.
 */
#include "ui/ItemCollection.h"

#include <algorithm>
#include <string>

#include "app/Game.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/ResetRegistry.h"
#include "engine/ui/ScrollRect.h"
#include "framework/core/Util.h"
#include "tables/ItemTableManager.h"
#include "tables/QNLocalize.h"
#include "ui/ClientUtil.h"
#include "ui/QNSelectable.h"
#include "ui/StaticTextLocalize.h"
#include "ui/TabMgr.h"
#include "ui/UIUtil.h"

namespace Tamble {

namespace {

// The selection is static and outlives any single cell or window, so a reset has to clear it
// explicitly.
TAMBLE_REGISTER_RESET("ui.itemCollection", [] {
    ItemCollectionItem::selectedItem.reset();
    ItemCollectionItem::selectedId = 0;
    ItemCollectionItem::tryFirstSeleted = 0;
});

bool Locked(const Table::ITEM& row) {
    const auto& game = Game::current();
    // Without a running game, a row counts as locked when it needs any slices at all.
    return game ? game->IsItemSliceLocked(&row) : row.unlock_slice_count() > 0;
}

void ShowImage(engine::Image* img, bool on) {
    if (img) img->gameObject()->SetActive(on);
}

}  // namespace

// ---- cell ----

const ItemCollectionItem::ItemData& ItemCollectionItem::ItemDataChange::Diff(
    const std::optional<ItemData>& oriD, const ItemData& newD) {
    TAMBLE_PATCH(const ItemData&, "Tamble.ItemDataChange.Diff", this, oriD, newD);
    // Compares ids rather than row pointers; a missing row counts as id 0. The first bind of a
    // cell is always a change.
    const uint32_t before = oriD && oriD->itbl ? oriD->itbl->id() : 0;
    const uint32_t after = newD.itbl ? newD.itbl->id() : 0;
    hadChanged = !oriD || before != after;
    return newD;
}

bool ItemCollectionItem::IsNumberedCard(const Table::ITEM& row) {
    TAMBLE_PATCH(bool, "Tamble.ItemCollectionItem.IsNumberedCard", row);
    // These cards are drawn with two extra number images; card slices whose effect is "SKILL" use
    // a plain sprite.
    return row.item_type() == Table::ITEM_TYPE_CARD_SLICE && row.effect_func() != "SKILL";
}

std::string ItemCollectionItem::CountText(const Table::ITEM& row) {
    TAMBLE_PATCH(std::string, "Tamble.ItemCollectionItem.CountText", row);
    const auto& game = Game::current();
    const ItemSliceData* slice = game ? game->FindSlice(row.id()) : nullptr;
    // No game or no record of the slice counts as 0. With 3 collected of 10, the text is a green 3
    // followed by /10.
    const int32_t collected = slice ? slice->count : 0;
    return "<color=#00FF00FF>" + std::to_string(collected) + "</color>/" +
           std::to_string(row.unlock_slice_count());
}

void ItemCollectionItem::Awake() {
    TAMBLE_PATCH(void, "Tamble.ItemCollectionItem.Awake", this);
    engine::GameObject* root = gameObject();
    icon = FindChildComponent<engine::Image>(root, "Icon");
    if (icon) {
        num0 = FindChildComponent<engine::Image>(icon->gameObject(), "num0");
        num1 = FindChildComponent<engine::Image>(icon->gameObject(), "num1");
    }
    checkmark = FindChildComponent<engine::Image>(root, "Checkmark");
    count = FindChildComponent<engine::Text>(root, "Count");
    btn = root->GetComponent<QNButton>();
    // The button may sit on the cell itself or on a child named "Btn".
    if (!btn) btn = FindChildComponent<QNButton>(root, "Btn");
    if (btn) {
        // Removing first keeps a single handler even if this runs again.
        btn->onClick().Remove(this, "ItemCollectionItem.OnClick");
        btn->onClick().Add(this, "ItemCollectionItem.OnClick", [this] { OnClick(); });
    }
    _awaked = true;
    // Data may have arrived before the children were looked up; TryFill held it back until now.
    TryFill();
}

void ItemCollectionItem::TryRefreshUI(ILayoutItemData* data) {
    TAMBLE_PATCH(void, "Tamble.ItemCollectionItem.TryRefreshUI", this, data);
    auto* d = dynamic_cast<ItemData*>(data);
    // Keeps a copy, so the cell does not depend on the grid's list staying alive. Null or data of
    // another type becomes empty.
    newData = d ? std::optional<ItemData>(*d) : std::nullopt;
    isDataDirty = true;
    TryFill();
}

// Fills the cell once it is awake and has new data, whichever comes last.
void ItemCollectionItem::TryFill() {
    TAMBLE_PATCH(void, "Tamble.ItemCollectionItem.TryFill", this);
    if (!_awaked || !isDataDirty) return;
    isDataDirty = false;
    // An empty bind leaves the previous content on display.
    if (!newData) return;
    curData = dataChange.Diff(curData, *newData);
    const Table::ITEM* row = curData->itbl;
    if (!row) return;
    // One-shot preselection requested by OnTabClick. It stands before the change test so that it
    // also works when the cell already shows this item, and after curData is set because OnClick
    // reads it.
    if (tryFirstSeleted != 0 && tryFirstSeleted == row->id()) {
        OnClick();
        tryFirstSeleted = 0;
    }
    // A rebind to the same item skips the image loads and the text below.
    if (!dataChange.hadChanged) return;
    // Null for unlocked items also removes the gray left by the item this cell showed before.
    const auto material = Locked(*row) ? UIUtil::GrayMat() : nullptr;
    if (icon) icon->material = material;
    // Each fill takes a new id. The callback below reports the current one, so a load started for
    // an earlier item can be told from the latest; -2 stands for a cell that is gone.
    const int loadId = ++loadId_RefreshCard;
    if (IsNumberedCard(*row)) {
        for (engine::Image* n : {num0.get(), num1.get()})
            if (n) {
                n->material = material;
                ShowImage(n, true);
            }
        engine::Ref<ItemCollectionItem> self(this);
        ClientUtil::RefreshImageNumCard(row, icon.get(), num0.get(), num1.get(), loadId,
                                        [self] { return self ? self->loadId_RefreshCard : -2; });
    } else {
        ClientUtil::LoadItemSprite(icon.get(), row, -1, nullptr, false);
        // A recycled cell may still show the number images of a card.
        ShowImage(num0.get(), false);
        ShowImage(num1.get(), false);
    }
    if (count) {
        count->SetText(CountText(*row));
        // Items that need no slices have no count to show.
        count->SetEnabled(row->unlock_slice_count() > 0);
    }
    RefreshSelected();
}

void ItemCollectionItem::OnClick() {
    TAMBLE_PATCH(void, "Tamble.ItemCollectionItem.OnClick", this);
    if (!curData || !curData->itbl) return;
    const Table::ITEM* row = curData->itbl;
    if (selectedId == row->id()) return;
    // Set before the old cell is refreshed, because RefreshSelected compares against it; otherwise
    // the old checkmark would stay on.
    selectedId = row->id();
    if (selectedItem && selectedItem.get() != this) selectedItem->RefreshSelected();
    selectedItem = this;
    RefreshSelected();
    if (ItemCollection* window = ItemCollection::Instance()) window->RefreshSelectInfo(row);
}

void ItemCollectionItem::RefreshSelected() {
    TAMBLE_PATCH(void, "Tamble.ItemCollectionItem.RefreshSelected", this);
    if (!checkmark) return;
    // The mark follows the item id, not the cell, so a cell rebound to another item loses it.
    checkmark->SetEnabled(curData && curData->itbl && selectedId == curData->itbl->id());
}

// ---- window ----

bool ItemCollection::CodexBefore(const Table::ITEM* a, const Table::ITEM* b) {
    // Orders by type, then locked before unlocked, then by random_pool, then by slices needed.
    // Neither pointer may be null; OnShow drops null rows before sorting.
    TAMBLE_PATCH(bool, "Tamble.ItemCollection.CodexBefore", a, b);
    if (a->item_type() != b->item_type()) return a->item_type() < b->item_type();
    const bool la = Locked(*a), lb = Locked(*b);
    if (la != lb) return la;
    if (a->random_pool() != b->random_pool()) return a->random_pool() < b->random_pool();
    return a->unlock_slice_count() < b->unlock_slice_count();
}

void ItemCollection::Awake() {
    TAMBLE_PATCH(void, "Tamble.ItemCollection.Awake", this);
    SingleWindow<ItemCollection>::Awake();
    engine::GameObject* root = gameObject();
    if (engine::GameObject* c = FindChildDeep(root, "content")) content = c->transform();
    ItemName = FindChildComponent<engine::Text>(root, "ItemName");
    ItemDesc = FindChildComponent<engine::Text>(root, "ItemDesc");
    DropInfo = FindChildComponent<engine::Text>(root, "DropInfo");
    SelectItemImg = FindChildComponent<engine::Image>(root, "SelectItemImg");
    SelectItemImgNum0 = FindChildComponent<engine::Image>(root, "SelectItemImgNum0");
    SelectItemImgNum1 = FindChildComponent<engine::Image>(root, "SelectItemImgNum1");
    RightBG = FindChildDeep(root, "RightBG");
    Tabs = FindChildDeep(root, "Tabs");
    if (content) {
        // The grid scrolls the content it sits on, inside its parent viewport.
        if (auto* scroll = content->gameObject()->GetComponentInParent<engine::ScrollRect>())
            if (!scroll->content) {
                scroll->content = engine::RectTransform::Ensure(content->gameObject());
                if (engine::Transform* view = content->parent())
                    scroll->viewport = engine::RectTransform::Ensure(view->gameObject());
            }
        layout = content->gameObject()->AddComponent<ItemCollectionLayout>();
        config = std::make_shared<LayoutConfig>(content.get());
        // Spreads the filling of a tab over several updates instead of binding the whole window at
        // once. Set after the constructor, which does not take this value from the editor.
        config->frameWorkCnt = 9;
        config->bufHalfCnt = 1;
        if (!config->cellTemplate) config->cellTemplate = FindChildDeep(root, "ItemTemplate");
        // The template is only a source for clones, which are requested as active.
        if (config->cellTemplate) config->cellTemplate->SetActive(false);
    }
    if (Tabs) tabMgr = Tabs->GetComponent<TabMgr>();
}

void ItemCollection::OnShow() {
    TAMBLE_PATCH(void, "Tamble.ItemCollection.OnShow", this);
    SingleWindowCore::OnShow();
    // Clears what the last showing left selected; otherwise OnClick would ignore a preselection of
    // the same item.
    UnSelectItem();
    for (engine::Text* t : {ItemName.get(), ItemDesc.get(), DropInfo.get()})
        if (t) t->SetText("");
    orderList.clear();
    for (const auto& [chapter, list] : ItemTableManager::Instance().chapterToItemSliceList)
        for (const Table::ITEM* row : list)
            if (row) orderList.push_back(row);
    // Stable, so rows that tie on all four keys keep the order in which the chapters listed them.
    std::stable_sort(orderList.begin(), orderList.end(), CodexBefore);
    if (tabMgr) {
        tabMgr->Clear();
        auto defs = std::make_shared<std::vector<TabMgr::TabData>>();
        // The tab callbacks hold this reference and test it, so a late click after the window is
        // gone does nothing.
        engine::Ref<ItemCollection> self(this);
        for (const TabDef& tab : kTabs)
            defs->push_back({int(tab.type), QNLocalizeEx::Localize(std::string(tab.caption)),
                             "Tab" + std::to_string(int(tab.type)), tab.type == Table::ITEM_TYPE_WEAPON_SLICE,
                             [self](int flag, bool state) {
                                 if (self) self->OnTabClick(flag, state);
                             }});
        tabMgr->AddTabs(defs);
    }
    // The default tab's toggle is switched on before it listens, so it never reports itself.
    fromOnShow = true;
    OnTabClick(Table::ITEM_TYPE_WEAPON_SLICE, true);
}

void ItemCollection::OnHide() {
    TAMBLE_PATCH(void, "Tamble.ItemCollection.OnHide", this);
    SingleWindowCore::OnHide();
    // Must come before the type is reset below, since the position is stored under it.
    SaveLastPro(m_LastType);
    orderList.clear();
    if (tabMgr) tabMgr->Clear();
    // With no valid type, the save at the start of the next OnTabClick is skipped.
    m_LastType = Table::ITEM_TYPE_INVALID;
}

void ItemCollection::OnClickClose() {
    TAMBLE_PATCH(void, "Tamble.ItemCollection.OnClickClose", this);
    Hide();
}

void ItemCollection::OnTabClick(int flag, bool state) {
    TAMBLE_PATCH(void, "Tamble.ItemCollection.OnTabClick", this, flag, state);
    // Switching tabs may also report the one switched off; only the one switched on matters.
    if (!state) return;
    // Stores the position of the tab being left, so it has to run before m_LastType and the grid's
    // data change.
    SaveLastPro(m_LastType);
    UnSelectItem();
    m_LastType = static_cast<Table::ItemType>(flag);
    ItemCollectionLayout::DataList data;
    // Filtering keeps the sorted order, so the first entry is the one preselected below.
    for (const Table::ITEM* row : orderList)
        if (row->item_type() == flag) {
            auto d = std::make_shared<ItemCollectionItem::ItemData>();
            d->itbl = row;
            data.push_back(d);
        }
    // Only opening the window preselects an entry; a later tab change leaves the panel hidden
    // until a click.
    if (fromOnShow) {
        if (!data.empty()) ItemCollectionItem::tryFirstSeleted = data.front()->itbl->id();
        fromOnShow = false;
    }
    if (!layout || !config) return;
    const float progress = GetLastPro(m_LastType);
    // After the first set-up the list is swapped in place. LeaveGameStateClean clears the flag,
    // which sends the next tab through DoInit again.
    if (layout->Inited()) {
        ModifyConfig change;
        change.progress = progress;
        layout->RefreshDatas(&data, &change);
    } else {
        // DoInit's set-up positions the content from this value, so it is stored first.
        config->progress = progress;
        layout->DoInit(config, &data);
    }
}

void ItemCollection::SaveLastPro(Table::ItemType type) {
    TAMBLE_PATCH(void, "Tamble.ItemCollection.SaveLastPro", this, type);
    if (type == Table::ITEM_TYPE_INVALID || !tabMgr || !layout || !layout->Inited()) return;
    m_DicLastPro[type] = layout->CurProgress();
}

float ItemCollection::GetLastPro(Table::ItemType type) const {
    TAMBLE_PATCH(float, "Tamble.ItemCollection.GetLastPro", this, type);
    auto it = m_DicLastPro.find(type);
    // A tab without a stored position opens at the start.
    return it == m_DicLastPro.end() ? 0.f : it->second;
}

void ItemCollection::UnSelectItem() {
    TAMBLE_PATCH(void, "Tamble.ItemCollection.UnSelectItem", this);
    if (RightBG) RightBG->SetActive(false);
    // Zeroed before the refresh below, so the selected cell finds no match and switches its
    // checkmark off.
    ItemCollectionItem::selectedId = 0;
    if (ItemCollectionItem::selectedItem) {
        ItemCollectionItem::selectedItem->RefreshSelected();
        ItemCollectionItem::selectedItem.reset();
    }
}

void ItemCollection::RefreshSelectInfo(const Table::ITEM* itbl) {
    TAMBLE_PATCH(void, "Tamble.ItemCollection.RefreshSelectInfo", this, itbl);
    if (!itbl) return;
    if (RightBG) RightBG->SetActive(true);
    if (ItemName) {
        TextLocalizeAdapter adapter(ItemName.get());
        QNLocalizeEx::Localize(&adapter, itbl->name());
    }
    // The panel has its own counter, separate from those of the cells, so quick clicks are told
    // apart in the same way.
    const int loadId = ++loadId_RefreshCard;
    if (ItemCollectionItem::IsNumberedCard(*itbl)) {
        ShowImage(SelectItemImgNum0.get(), true);
        ShowImage(SelectItemImgNum1.get(), true);
        engine::Ref<ItemCollection> self(this);
        ClientUtil::RefreshImageNumCard(itbl, SelectItemImg.get(), SelectItemImgNum0.get(),
                                        SelectItemImgNum1.get(), loadId,
                                        [self] { return self ? self->loadId_RefreshCard : -2; });
    } else {
        ClientUtil::LoadItemSprite(SelectItemImg.get(), itbl, -1, nullptr, false);
        ShowImage(SelectItemImgNum0.get(), false);
        ShowImage(SelectItemImgNum1.get(), false);
    }
    if (ItemDesc) {
        std::string desc = ClientUtil::ItemDescProcess(itbl);
        // Weapon slices with properties get a first line such as "name + 15", built from the first
        // property only, above the description.
        if (itbl->item_type() == Table::ITEM_TYPE_WEAPON_SLICE && itbl->prop_info_list_size() > 0) {
            const Table::ItemPropInfo& p = itbl->prop_info_list(0);
            desc = ClientUtil::ItemPropInfoName2ShowName(&p.prop_name()) + " + " + std::to_string(p.prop()) +
                   "\n" + desc;
        }
        ItemDesc->SetText(desc);
    }
    if (DropInfo) {
        TextLocalizeAdapter adapter(DropInfo.get());
        // A locked item names the chapter that drops it: random_pool 3 gives "第 3 章掉落" with the 3
        // in green. Otherwise the text says it is unlocked.
        if (Locked(*itbl))
            QNLocalizeEx::LocalizeFormat(&adapter, std::string("第 <color=#00FF00FF>{0}</color> 章掉落"),
                                         itbl->random_pool());
        else
            QNLocalizeEx::Localize(&adapter, std::string("<color=#00FF00FF>已解锁</color>"));
    }
}

// Drops what belongs to the game being left: scroll positions, cells and the panel's sprites. The
// layout component and its config stay for the next showing.
void ItemCollection::LeaveGameStateClean() {
    TAMBLE_PATCH(void, "Tamble.ItemCollection.LeaveGameStateClean", this);
    m_DicLastPro.clear();
    if (layout) {
        // Stops the grid's Update from building cells again until the next DoInit.
        layout->SetInited(false);
        layout->itemList.clear();
    }
    if (content) framework::Util::DestroyAllChildren(content->gameObject(), true);
    for (engine::Image* img : {SelectItemImg.get(), SelectItemImgNum0.get(), SelectItemImgNum1.get()})
        if (img) img->SetSprite(nullptr);
}

}  // namespace Tamble
