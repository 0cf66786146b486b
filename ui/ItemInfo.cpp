/*
 * Shows, fills and hides the item tooltip. The static entry points find the living window through
 * Live() and end in ShowRow, which opens the window, writes the row's texts through Fill and may
 * start the timed close. Held-slot presses and timed displays each take a new number from one
 * shared counter, and a delayed display or a release acts only while its number is still the
 * latest. Pickup tooltips take no number and are told apart by touchedShown_. OnHide clears the
 * display state and stops both coroutines.
 */
#include "ui/ItemInfo.h"

#include "app/Game.h"
#include "app/state/GameStateManager.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/ResetRegistry.h"
#include "engine/script/PatchSlot.h"
#include "hero/HeroData.h"
#include "items/ItemBase.h"
#include "tables/QNLocalize.h"
#include "ui/ClientUtil.h"
#include "ui/ItemCollection.h"

namespace Tamble {

namespace {
// The counter is static and not tied to one window, so it is put back to 0 through the reset
// registry.
TAMBLE_REGISTER_RESET("ui.itemInfo", [] { ItemInfo::showItemInfoDelayId = 0; });

// A missing manager object, component or current state counts as not being at home, so OnShow then
// goes by the held slots alone.
bool InHomeState() {
    engine::GameObject* go = engine::GameObject::Find("GameStateManager");
    auto* m = go ? go->GetComponent<GameStateManager>() : nullptr;
    return m && m->CurState() && m->CurState()->StateClassName() == "Tamble::HomeState";
}

// Awake fills this reference. Until then Live() yields null, and the static entry points return
// without touching a window.
engine::Ref<ItemInfo>& LiveInfo() {
    static engine::Ref<ItemInfo> live;
    return live;
}
}  // namespace

void ItemInfo::Awake() {
    TAMBLE_PATCH(void, "Tamble.ItemInfo.Awake", this);
    SingleWindow<ItemInfo>::Awake();
    LiveInfo() = this;
    engine::GameObject* root = gameObject();
    auto text = [root](const char* name) {
        return engine::Ref<engine::Text>(FindChildComponent<engine::Text>(root, name));
    };
    Name = text("Name");
    Desc = text("Desc");
    WeaponDesc = text("WeaponDesc");
    pn = text("pn");
    prop = text("prop");
    atk_diff = text("atk_diff");
    def_diff = text("def_diff");
    PropGrid = FindChildDeep(root, "PropGrid");
    ATK = FindChildDeep(root, "ATK");
    DEF = FindChildDeep(root, "DEF");
    if (engine::GameObject* t = FindChildDeep(root, "top")) top = engine::RectTransform::Of(t);
}

ItemInfo* ItemInfo::Live() {
    TAMBLE_PATCH(ItemInfo*, "Tamble.ItemInfo.Live");
    return LiveInfo().get();
}

uint32_t ItemInfo::ShowItemInfoDelay(const Table::ITEM* row, float delayTime) {
    TAMBLE_PATCH(uint32_t, "Tamble.ItemInfo.ShowItemInfoDelay", row, delayTime);
    // Numbers run from 0 to 54320 and then start again: (54320 + 1) % 54321 is 0. The number is
    // taken before the window is looked up, so the caller gets a valid one even when there is
    // nothing to show.
    showItemInfoDelayId = (showItemInfoDelayId + 1) % 54321;
    const uint32_t id = showItemInfoDelayId;
    ItemInfo* info = Live();
    if (!info) return id;
    // One handle holds the waiting display, so the previous wait must end before the handle is
    // overwritten.
    if (info->delayTask_) info->StopCoroutine(info->delayTask_);
    if (delayTime > 0.f)
        info->delayTask_ = info->StartCoroutine(info->DelayShow(row, delayTime, id));
    else
        info->ShowRow(row);
    return id;
}

engine::Routine ItemInfo::DelayShow(const Table::ITEM* row, float delayTime, uint32_t id) {
    TAMBLE_PATCH_CO("Tamble.ItemInfo.DelayShow", this, row, delayTime, id);
    co_await engine::WaitForSeconds{delayTime};
    // ShowItemInfo raises the counter without stopping this coroutine, so the check is what keeps
    // an outdated wait from replacing the newer tooltip.
    if (id == showItemInfoDelayId) ShowRow(row);
}

void ItemInfo::ShowItemInfo(const Table::ITEM* row) {
    TAMBLE_PATCH(void, "Tamble.ItemInfo.ShowItemInfo", row);
    showItemInfoDelayId = (showItemInfoDelayId + 1) % 54321;
    if (ItemInfo* info = Live()) info->ShowRow(row, true);
}

engine::Routine ItemInfo::AutoCancel() {
    TAMBLE_PATCH_CO("Tamble.ItemInfo.AutoCancel", this);
    co_await engine::WaitForSeconds{3.f};
    Hide();
}

void ItemInfo::CancelShowItemInfoDelay(uint32_t id) {
    TAMBLE_PATCH(void, "Tamble.ItemInfo.CancelShowItemInfoDelay", id);
    // If slot A took number 7 and slot B then took 8, the release of A arrives with 7 and is
    // ignored, leaving B's tooltip open.
    if (id != showItemInfoDelayId) return;
    ItemInfo* info = Live();
    if (!info) return;
    // Stopping the wait covers a release that comes before the delay has run out; otherwise the
    // tooltip would open after the finger is gone.
    if (info->delayTask_) info->StopCoroutine(info->delayTask_);
    info->Hide();
}

void ItemInfo::RefreshItem() {
    TAMBLE_PATCH(void, "Tamble.ItemInfo.RefreshItem");
    ItemInfo* info = Live();
    if (!info) return;
    if (info->showItemInfo && !info->touchedShown_) return;  // a held slot's tooltip stays
    ItemBase* touched = ItemBase::itemTouched.get();
    const Table::ITEM* row = touched ? touched->iTbl : nullptr;
    if (row == nullptr) {
        // Without this test, losing touch with a pickup would also close a tooltip that was not
        // opened for one.
        if (info->touchedShown_) info->Hide();
        return;
    }
    info->ShowRow(row);
    // Must follow ShowRow, which sets the flag to false for its other callers.
    info->touchedShown_ = true;
}

void ItemInfo::ShowRow(const Table::ITEM* row, bool autoHide) {
    TAMBLE_PATCH(void, "Tamble.ItemInfo.ShowRow", this, row, autoHide);
    showItemInfo = true;
    touchedShown_ = false;
    shown_ = row;
    Show();
    if (row) Fill(*row);
    // A countdown left from an earlier timed display would close the new content too early, so it
    // ends here even when the new display has no time limit.
    if (autoCancelTask_) StopCoroutine(autoCancelTask_);
    if (autoHide) autoCancelTask_ = StartCoroutine(AutoCancel());
}

void ItemInfo::OnShow() {
    TAMBLE_PATCH(void, "Tamble.ItemInfo.OnShow", this);
    SingleWindowCore::OnShow();
    if (!top) return;
    HeroData* hero = Game::curHeroData();
    // Any one of the active item, card or trinket is enough to raise the tooltip; without a hero
    // it stays at the low position.
    const bool slotsShown = hero && (hero->activeItem() || hero->card || hero->trinket);
    // Above the held-item slots in a run; near the bottom at home.
    top->anchoredPosition = !InHomeState() && slotsShown ? glm::vec2(0.f, 105.f) : glm::vec2(0.f, 10.f);
}

namespace {
// Writes the gain or loss against the bonus that the stat holds under the weapon type. A value of
// 12 against a bonus of 9 gives a green "↑3", 5 against 9 a red "↓4", and equal values a white
// "--". A null stat counts as a bonus of 0, so the whole value appears as a gain.
void Compare(engine::Text* text, int32_t value, const framework::StatBase* stat) {
    if (!text) return;
    const int32_t d = value - (stat ? stat->GetBonus(Table::ITEM_TYPE_WEAPON) : 0);
    if (d > 0) {
        text->SetText("↑" + std::to_string(d));
        text->SetColor(engine::Color(0.f, 1.f, 0.f, 1.f));
    } else if (d < 0) {
        text->SetText("↓" + std::to_string(-d));
        text->SetColor(engine::Color(1.f, 0.f, 0.f, 1.f));
    } else {
        text->SetText("--");
        text->SetColor(engine::Color(1.f, 1.f, 1.f, 1.f));
    }
}
void SetActive(const engine::Ref<engine::GameObject>& go, bool on) {
    if (go) go->SetActive(on);
}
}  // namespace

void ItemInfo::Fill(const Table::ITEM& row) {
    TAMBLE_PATCH(void, "Tamble.ItemInfo.Fill", this, row);
    const auto type = static_cast<Table::ItemType>(row.item_type());
    const std::string name = QNLocalizeEx::Localize(row.name());
    if (Name) Name->SetText(name + " " + ClientUtil::ItemTypeName(type));
    if (type == Table::ITEM_TYPE_WEAPON) {
        SetActive(DescGo(), false);
        SetActive(PropGrid, true);
        const Table::ItemPropInfo* p = row.prop_info_list_size() > 0 ? &row.prop_info_list(0) : nullptr;
        if (pn) pn->SetText(p ? ClientUtil::ItemPropInfoName2ShowName(&p->prop_name()) : "");
        if (prop) prop->SetText(p ? std::to_string(p->prop()) : "");
        // At most one of the two is compared below, so both are reset first and neither keeps the
        // number or colour of the previous weapon.
        for (engine::Text* diff : {atk_diff.get(), def_diff.get()})
            if (diff) {
                diff->SetText("0");
                diff->SetColor(engine::Color(1.f, 1.f, 1.f, 1.f));
            }
        if (WeaponDesc) WeaponDesc->SetText(ClientUtil::ItemDescProcess(&row));
        HeroData* hero = Game::curHeroData();
        if (p && p->prop_name() == "GJ") {
            SetActive(DEF, false);
            SetActive(ATK, true);
            Compare(atk_diff.get(), p->prop(), hero ? hero->atk() : nullptr);
        } else if (p && p->prop_name() == "FY") {
            SetActive(DEF, true);
            SetActive(ATK, false);
            Compare(def_diff.get(), p->prop(), hero ? hero->def() : nullptr);
        }
        return;
    }
    SetActive(DescGo(), true);
    SetActive(PropGrid, false);
    // The range test relies on the fragment types having neighbouring enum values; a type inserted
    // between the two ends would be treated as a fragment too.
    if (type >= Table::ITEM_TYPE_ACTIVE_SLICE && type <= Table::ITEM_TYPE_CARD_SLICE) {
        // Replaces the name line written above, so a fragment shows its marker instead of the type
        // name. The progress text comes from the codex's own CountText, which keeps both displays
        // alike.
        if (Name) Name->SetText(name + QNLocalizeEx::Localize("（<color=#2FFFFBFF>碎片</color>）"));
        if (Desc)
            Desc->SetText(QNLocalizeEx::Localize("收集碎片可解锁道具：") + name +
                          QNLocalizeEx::Localize(" （") + ItemCollectionItem::CountText(row) +
                          QNLocalizeEx::Localize("）"));
        return;
    }
    if (Desc) Desc->SetText(ClientUtil::ItemDescProcess(&row));
}

void ItemInfo::OnHide() {
    TAMBLE_PATCH(void, "Tamble.ItemInfo.OnHide", this);
    SingleWindowCore::OnHide();
    // With both flags cleared, RefreshItem is free to show a touched pickup again.
    showItemInfo = false;
    touchedShown_ = false;
    shown_ = nullptr;
    if (delayTask_) StopCoroutine(delayTask_);
    if (autoCancelTask_) StopCoroutine(autoCancelTask_);
}

}  // namespace Tamble
