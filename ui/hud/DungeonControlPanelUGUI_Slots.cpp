// The HUD's buttons, touch input and item slots.
#include <any>

#include "app/Game.h"
#include "app/HotInput.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/script/PatchSlot.h"
#include "engine/tween/Shortcuts.h"
#include "engine/ui/Layout.h"
#include "framework/avatar/SkillInfo.h"
#include "framework/core/Util.h"
#include "hero/HeroControllerBase.h"
#include "hero/HeroData.h"
#include "hero/SkillBase.h"
#include "ui/ClientUtil.h"
#include "ui/ItemInfo.h"
#include "ui/Pause.h"
#include "ui/UGUIEventListener.h"
#include "ui/UIUtil.h"
#include "ui/hud/DungeonControlPanelUGUI.h"
#include "engine/core/TextFormat.h"
#include "ui/hud/HudParts.h"
#include "ui/hud/UIGuider.h"

namespace Tamble {

namespace {

// Holds are measured in real time, so slowing or stopping game time does not change what counts as
// a short press.
float RealNow() {
    return engine::Time::realtimeSinceStartup();
}

const Table::ITEM* RowOf(const ItemData* item) {
    return item ? item->iTbl() : nullptr;
}
const Table::ITEM* RowOf(const std::shared_ptr<ItemData>& item) {
    return RowOf(item.get());
}

// Null when there is no hero or no weapon, which callers treat as having nothing to show or use.
const Table::ITEM* WeaponRow() {
    HeroData* hero = Game::curHeroData();
    return hero && hero->weaponData ? hero->weaponData->iTbl() : nullptr;
}

}  // namespace

// ---- buttons ----

void DungeonControlPanelUGUI::RefreshAttackButton(bool isPressed) {
    TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.RefreshAttackButton", this, isPressed);
    // Without a hero neither the key nor the pictures change, so button and controller stay in
    // step.
    if (!HudHero()) return;
    if (isPressed) {
        UIGuider::ClearLearned(Table::GUIDER_ID_PICK_UP);
        UIGuider::ClearLearned(Table::GUIDER_ID_OPEN_CHEST);
        // The button acts as the J key, so the hero controller handles touch and keyboard alike.
        // Each press needs the matching KeyUp below, or the key would stay down for the
        // controller.
        HeroControllerBase::KeyDown(engine::KeyCode::J);
        if (attackNormal) attackNormal->gameObject()->SetActive(false);
        if (attackPress) attackPress->gameObject()->SetActive(true);
    } else {
        HeroControllerBase::KeyUp(engine::KeyCode::J);
        if (attackNormal) attackNormal->gameObject()->SetActive(true);
        if (attackPress) attackPress->gameObject()->SetActive(false);
    }
}

void DungeonControlPanelUGUI::RefreshHeavyAttackButton(bool isPressed) {
    TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.RefreshHeavyAttackButton", this, isPressed);
    if (!HudHero()) return;
    if (isPressed) {
        // Same scheme as the attack button, on K and without any guide to clear.
        HeroControllerBase::KeyDown(engine::KeyCode::K);
        if (heavyAttackNormal) heavyAttackNormal->gameObject()->SetActive(false);
        if (heavyAttackPress) heavyAttackPress->gameObject()->SetActive(true);
    } else {
        HeroControllerBase::KeyUp(engine::KeyCode::K);
        if (heavyAttackNormal) heavyAttackNormal->gameObject()->SetActive(true);
        if (heavyAttackPress) heavyAttackPress->gameObject()->SetActive(false);
    }
}

void DungeonControlPanelUGUI::RefreshDodgeButton(bool isPressed) {
    TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.RefreshDodgeButton", this, isPressed);
    // Only the press is passed on; a release does nothing here.
    if (isPressed && HudHeroPsm()) HeroControllerBase::KeyDown(engine::KeyCode::LeftShift);
}

void DungeonControlPanelUGUI::OnClickBombButton() {
    TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.OnClickBombButton", this);
    framework::PlayerStateManager* psm = HudHeroPsm();
    HeroData* hero = Game::curHeroData();
    // BombUsable is asked first, so an action already known to be refused does not take a bomb and
    // give it back.
    if (!psm || !hero || !psm->BombUsable()) return;
    // The bomb is taken before the action starts.
    if (!hero->ChangeBomb(ActionType::None, -1)) return;
    if (!psm->TryBomb()) {
        // Refused after all: the bomb goes back by the raw count, without hooks or progress.
        hero->set_bomb(hero->bomb + 1);
        return;
    }
    // The guide and the cooldown change only once the bomb action was accepted; a refunded press
    // leaves both as they were.
    UIGuider::ClearLearned(Table::GUIDER_ID_BOMB);
    if (bombButton) bombButton->OnCDBegin();
}

void DungeonControlPanelUGUI::ReadDesktopKeys() {
    TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.ReadDesktopKeys", this);
    static constexpr engine::KeyCode kKeys[4] = {engine::KeyCode::U, engine::KeyCode::I, engine::KeyCode::O,
                                                 engine::KeyCode::H};
    // Like the keys the hero controller reads: only while the player may steer.
    const bool allowed = CanControl();
    for (int i = 0; i < 4; ++i) {
        // Losing control makes every key read as released. A key held at that moment therefore
        // goes through its release branch once, just as if the finger had been lifted.
        const bool held = allowed && HotInput::GetKey(kKeys[i]);
        if (held == desktopKeysHeld_[i]) continue;
        // Stored before the handlers run, so one change of the key is handled once however long it
        // is held.
        desktopKeysHeld_[i] = held;
        switch (i) {
            case 0:
                if (held) {
                    OnDownWeaponSkillBtn(nullptr);
                } else {
                    OnUpWeaponSkillBtn(nullptr);
                    // The key respects the screen: the skill is not used while its button is
                    // hidden, as it is for a passive weapon.
                    if (WeaponSkillBtn && WeaponSkillBtn->activeInHierarchy()) OnClickWeaponSkillBtn(nullptr);
                }
                break;
            case 1:
                if (held) {
                    OnDownItemActive(nullptr);
                } else {
                    // The release comes first because the click measures the hold from the time it
                    // stores. Swapped, the click would see the previous release and a negative
                    // hold.
                    OnUpItemActive(nullptr);
                    OnClickItemActive(nullptr);
                }
                break;
            case 2:
                if (held) {
                    OnDownCard(nullptr);
                } else {
                    OnUpCard(nullptr);
                    OnClickCard(nullptr);
                }
                break;
            case 3:
                // The bomb acts on the press and has no hold or tip, so its release is ignored.
                if (held && bombButObj && bombButObj->activeInHierarchy()) OnClickBombButton();
                break;
        }
    }
}

void DungeonControlPanelUGUI::OnPauseClick() {
    TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.OnPauseClick", this);
    if (Pause* pause = Pause::Instance()) pause->Show();
}

bool DungeonControlPanelUGUI::IsWeaponSkillBtnTip() {
    TAMBLE_PATCH(bool, "Tamble.DungeonControlPanelUGUI.IsWeaponSkillBtnTip", this);
    const Table::ITEM* row = WeaponRow();
    // The weapon row has three cases: no effect function means a skill of the hero, an effect with
    // a negative recharge means a passive weapon, and any other effect is used by pressing. Only
    // the passive one shows a tip on this button.
    return row && !row->effect_func().empty() && row->recharge() < 0;
}

void DungeonControlPanelUGUI::OnClickWeaponSkillBtn(engine::GameObject*) {
    TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.OnClickWeaponSkillBtn", this);
    framework::PlayerStateManager* psm = HudHeroPsm();
    HeroData* hero = Game::curHeroData();
    if (!psm || !hero || !hero->weaponData) return;
    const Table::ITEM* row = hero->weaponData->iTbl();
    if (!row) return;
    if (row->effect_func().empty()) {
        // The skill comes from the control info that RefreshWeaponSkill gave the button. If it has
        // none, there is nothing to use and the press ends here.
        framework::SkillControlInfo* slot = weaponSkillButton ? weaponSkillButton->ControlInfo() : nullptr;
        if (!slot || weaponSkillButton->CoolingDown()) return;
        // The skill's own cooldown start starts the button's.
        psm->TryUseSkill(slot->skillInfo.get(), false, true, "");
    } else {
        // A passive weapon cannot be used by pressing. For the others the button's own cooldown is
        // the gate, and it is started right after the use.
        if (row->recharge() < 0 || (weaponSkillButton && weaponSkillButton->CoolingDown())) return;
        hero->weaponData->OnUse();
        if (weaponSkillButton) weaponSkillButton->OnCDBegin();  // whatever the effect answered
    }
    // Reached by both kinds of weapon once a use was attempted; the early returns above leave the
    // guide in place.
    UIGuider::ClearLearned(Table::GUIDER_ID_WEAPON_ACTIVE_SKILL);
}

void DungeonControlPanelUGUI::OnDownWeaponSkillBtn(engine::GameObject*) {
    TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.OnDownWeaponSkillBtn", this);
    if (!IsWeaponSkillBtnTip()) return;
    // The tip is asked for without delay, because a passive weapon has no quick press to tell
    // apart from a hold.
    weaponSkillBtnShowTipId = ItemInfo::ShowItemInfoDelay(WeaponRow(), 0.f);
    UIGuider::ClearLearned(Table::GUIDER_ID_WEAPON_PASSIVE_SKILL);
}

void DungeonControlPanelUGUI::OnUpWeaponSkillBtn(engine::GameObject*) {
    TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.OnUpWeaponSkillBtn", this);
    if (IsWeaponSkillBtnTip()) ItemInfo::CancelShowItemInfoDelay(weaponSkillBtnShowTipId);
}

void DungeonControlPanelUGUI::OnDownItemActive(engine::GameObject*) {
    TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.OnDownItemActive", this);
    HeroData* hero = Game::curHeroData();
    if (!hero || !hero->activeItem()) return;
    UIGuider::ClearLearned(Table::GUIDER_ID_ACTIVE_ITEM);
    UIGuider::ClearLearned(Table::GUIDER_ID_BATTERY);
    itemActiveDownTime = RealNow();
    // The tip waits 0.2 seconds, so a quick tap does not flash it. A press of up to 0.3 still
    // counts as a click, so one held for 0.25 can bring up the tip and use the item too.
    itemActiveShowTipId = ItemInfo::ShowItemInfoDelay(RowOf(hero->activeItem()), 0.2f);
}

void DungeonControlPanelUGUI::OnUpItemActive(engine::GameObject*) {
    TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.OnUpItemActive", this);
    HeroData* hero = Game::curHeroData();
    // If the item vanished during the press, no release time is stored and the older one stays. A
    // later click then finds a release before the press and is refused.
    if (!hero || !hero->activeItem()) return;
    itemActiveUpTime = RealNow();
    ItemInfo::CancelShowItemInfoDelay(itemActiveShowTipId);
}

void DungeonControlPanelUGUI::OnClickItemActive(engine::GameObject*) {
    TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.OnClickItemActive", this);
    HeroData* hero = Game::curHeroData();
    if (!hero || !hero->activeItem()) return;
    const float hold = itemActiveUpTime - itemActiveDownTime;
    // For a press at 12.0 with the last release at 9.4 the hold is -2.6, which means this press
    // has no release yet.
    if (hold > 0.3f || hold < 0.f) return;
    if (m_ItemActiveCoolDown && m_ItemActiveCoolDown->CoolingDown()) return;
    // UseActiveItem may refuse, and then no cooldown starts, so the player can try again at once.
    if (hero->UseActiveItem(true) && m_ItemActiveCoolDown) m_ItemActiveCoolDown->OnCDBegin();
}

void DungeonControlPanelUGUI::OnDownCard(engine::GameObject*) {
    TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.OnDownCard", this);
    HeroData* hero = Game::curHeroData();
    if (!hero || !hero->card) return;
    UIGuider::ClearLearned(Table::GUIDER_ID_CARD);
    // Times and tip follow the active item's pattern, but no cooldown guards the card.
    cardDownTime = RealNow();
    cardShowTipId = ItemInfo::ShowItemInfoDelay(RowOf(hero->card), 0.2f);
}

void DungeonControlPanelUGUI::OnUpCard(engine::GameObject*) {
    TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.OnUpCard", this);
    HeroData* hero = Game::curHeroData();
    if (!hero || !hero->card) return;
    cardUpTime = RealNow();
    ItemInfo::CancelShowItemInfoDelay(cardShowTipId);
}

void DungeonControlPanelUGUI::OnClickCard(engine::GameObject*) {
    TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.OnClickCard", this);
    HeroData* hero = Game::curHeroData();
    if (!hero || !hero->card) return;
    const float hold = cardUpTime - cardDownTime;
    // Both ends count: holds of 0 and of 0.3 use the card, which is what lets SimulateClickCard
    // work with two equal times.
    if (hold >= 0.f && hold <= 0.3f) hero->UseCardItem();
}

void DungeonControlPanelUGUI::SimulateClickCard() {
    TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.SimulateClickCard", this);
    // Equal times give a hold of exactly 0 and pass the click's test. They also overwrite a press
    // in progress: a finger lifted at 50.1 then reads as a hold of 50.1 and does not use a second
    // card.
    cardDownTime = 0.f;
    cardUpTime = 0.f;
    OnClickCard(nullptr);
}

void DungeonControlPanelUGUI::OnDownTrinket(engine::GameObject*) {
    TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.OnDownTrinket", this);
    HeroData* hero = Game::curHeroData();
    if (!hero || !hero->trinket) return;
    UIGuider::ClearLearned(Table::GUIDER_ID_TRINKET);
    trinketDownTime = RealNow();
    // The tip opens at once, since pressing a trinket only shows what it is.
    trinketShowTipId = ItemInfo::ShowItemInfoDelay(RowOf(hero->trinket), 0.f);
}

void DungeonControlPanelUGUI::OnUpTrinket(engine::GameObject*) {
    TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.OnUpTrinket", this);
    HeroData* hero = Game::curHeroData();
    if (!hero || !hero->trinket) return;
    trinketUpTime = RealNow();
    ItemInfo::CancelShowItemInfoDelay(trinketShowTipId);
}

void DungeonControlPanelUGUI::OnDownItem(engine::GameObject* obj) {
    TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.OnDownItem", this, obj);
    if (!obj) return;
    UGUIEventListener::UserData data = UGUIEventListener::GetData(obj);
    // A cell carries two values set by SetPassiveItem: the item row, then the tip handle. Any
    // other size means the data was not put there by it.
    if (!data || data->size() != 2) return;
    // The pointer form of any_cast gives null on a type mismatch instead of throwing, and the
    // stored type must match exactly. A mismatch leads to a null row here.
    const Table::ITEM* const* row = std::any_cast<const Table::ITEM*>(&(*data)[0]);
    (*data)[1] = ItemInfo::ShowItemInfoDelay(row ? *row : nullptr, 0.f);
}

void DungeonControlPanelUGUI::OnUpItem(engine::GameObject* obj) {
    TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.OnUpItem", this, obj);
    if (!obj) return;
    UGUIEventListener::UserData data = UGUIEventListener::GetData(obj);
    if (!data || data->size() != 2) return;
    // The handle is read from the cell itself, so several cells can each cancel their own tip. If
    // the second value is not a uint32_t, nothing is cancelled.
    if (const uint32_t* id = std::any_cast<uint32_t>(&(*data)[1])) ItemInfo::CancelShowItemInfoDelay(*id);
}

void DungeonControlPanelUGUI::UpdateStrengthCovers() {
    TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.UpdateStrengthCovers", this);
    HeroData* hero = Game::curHeroData();
    const Table::ITEM* row = WeaponRow();
    if (!hero || !row || !strengthBar) return;
    const std::string& prof = row->profession();
    // The heavy attack threshold depends on the weapon's profession, while the dodge below needs
    // 30 for each profession listed. For other professions the function returns and both covers
    // keep their last state.
    float threshold;
    if (prof == "zhujue_jian" || prof == "zhujue_dajian")
        threshold = 30.f;
    else if (prof == "zhujue_fazhang")
        threshold = 45.f;
    else
        return;
    const float cur = strengthBar->strengthCur();
    // A fill of 1 covers the button and 0 uncovers it. With 35 strength and a threshold of 45, the
    // dodge is open and the heavy attack is covered.
    if (dodgeCover) dodgeCover->fillAmount = cur >= 30.f ? 0.f : 1.f;
    if (heavyAttackCover) heavyAttackCover->fillAmount = cur >= threshold ? 0.f : 1.f;
}

// ---- item slots ----

void DungeonControlPanelUGUI::RefreshActiveItem(ItemData* item) {
    TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.RefreshActiveItem", this, item);
    // Raised before the early returns, so clearing the slot also makes a sprite still loading for
    // the old item stale.
    ++loadId_RefreshActiveItem;
    if (!itemActive) return;
    if (!item) {
        itemActive->SetActive(false);
        return;
    }
    itemActive->SetActive(true);
    const int max = item->energy ? item->energy->Max() : 0;
    const int cur = item->energy ? item->energy->Current() : 0;
    // An item without energy shows a full bar, which also avoids dividing by zero. The casts keep
    // the fraction: 2 of 4 gives 0.5, where whole numbers would give 0.
    if (Energy) Energy->fillAmount = max == 0 ? 1.f : static_cast<float>(cur) / static_cast<float>(max);
    // The string must keep naming the method, so renaming SlashActiveItemEnergy means changing it
    // here as well.
    Invoke("SlashActiveItemEnergy", 1.f);
    // The effect marks an item that is ready: fully charged or needing no energy. A partly charged
    // one has it stopped.
    if (max != 0 && cur != max)
        UIUtil::StopFX(itemActive.get());
    else
        UIUtil::PlayFX(itemActive.get(), "FX_dian", UIUtil::ONCE_EXCLUSIVE);
    if (EnergyGrid) {
        const std::string want = std::to_string(max);
        // The grid's children are named after the maximum they stand for, so a maximum of 4 shows
        // the child named 4 and hides those with other names. A maximum with no such child leaves
        // the grid empty.
        for (engine::Transform* c : EnergyGrid->children()) c->gameObject()->SetActive(c->gameObject()->name == want);
    }
    // The loader gets the id it starts with and a way to read the latest one. If the HUD is gone
    // the getter gives 0, which never equals an id used here, because the counter starts at 0 and
    // is raised first.
    engine::Ref<DungeonControlPanelUGUI> self(this);
    if (ItemActiveIcon)
        ClientUtil::LoadItemSprite(ItemActiveIcon.get(), item->iTbl(), loadId_RefreshActiveItem,
                                   [self] { return self ? self->loadId_RefreshActiveItem : 0; }, false);
}

void DungeonControlPanelUGUI::SlashActiveItemEnergy() {
    TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.SlashActiveItemEnergy", this);
    if (!Energy) return;
    auto seq = engine::DOTween::Sequence();
    // Three rounds of half a second to black and half a second back take 3 seconds and end on
    // white, so the bar is left untinted.
    for (int i = 0; i < 3; ++i) {
        seq->Append(engine::DOColor(Energy.get(), engine::Color(0, 0, 0, 1), 0.5f));
        seq->Append(engine::DOColor(Energy.get(), engine::Color(1, 1, 1, 1), 0.5f));
    }
}

void DungeonControlPanelUGUI::PlayActiveItemRechargeFX() {
    TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.PlayActiveItemRechargeFX", this);
    if (!itemActive) return;
    // The effect plays even if the item is not full yet; the call a second later decides whether
    // it stays.
    UIUtil::PlayFX(itemActive.get(), "FX_dian", UIUtil::ONCE_NONEXCLUSIVE);
    Invoke("StopRechargeFX", 1.f);
}

void DungeonControlPanelUGUI::StopRechargeFX() {
    TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.StopRechargeFX", this);
    HeroData* hero = Game::curHeroData();
    const auto& item = hero ? hero->activeItem() : nullptr;
    // A full item, or one that needs no energy, keeps the effect that RefreshActiveItem gives it.
    // Otherwise, and when no item is held, it is stopped.
    if (item && item->energy && (item->energy->IsMax() || item->energy->Max() == 0)) return;
    if (itemActive) UIUtil::StopFX(itemActive.get());
}

void DungeonControlPanelUGUI::RefreshTrinket(ItemData* item) {
    TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.RefreshTrinket", this, item);
    ++loadId_RefreshTrinket;
    if (!Trinket) return;
    engine::Ref<DungeonControlPanelUGUI> self(this);
    // An empty slot goes through the same counter as a filled one, so a trinket sprite that
    // arrives late cannot be taken for the transparent one.
    auto cur = [self] { return self ? self->loadId_RefreshTrinket : 0; };
    if (!item)
        ClientUtil::LoadSpriteInPack(Trinket.get(), ClientUtil::kTransparentSprite, loadId_RefreshTrinket, cur, false);
    else
        ClientUtil::LoadItemSprite(Trinket.get(), item->iTbl(), loadId_RefreshTrinket, cur, false);
}

void DungeonControlPanelUGUI::RefreshCard(ItemData* item) {
    TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.RefreshCard", this, item);
    ++loadId_RefreshCard;
    if (!Card) return;
    engine::Ref<DungeonControlPanelUGUI> self(this);
    ClientUtil::RefreshImageNumCard(RowOf(item), Card.get(), CardNum0.get(), CardNum1.get(), loadId_RefreshCard,
                                    [self] { return self ? self->loadId_RefreshCard : 0; });
}

void DungeonControlPanelUGUI::RefreshPassiveItem() {
    TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.RefreshPassiveItem", this);
    // The cells are rebuilt from scratch, so the list has to be cleared with them; an entry left
    // over would point to a destroyed cell and keep its old count.
    if (ItemGrid) framework::Util::DestroyAllChildren(ItemGrid.get(), false);
    m_PassiveListItemData.clear();
    if (HeroData* hero = Game::curHeroData()) {
        for (const auto& item : hero->passiveItemList) {
            auto cell = TryAddPassiveItemCell(item.get(), false);
            if (!cell) continue;
            // A count of 1 means the cell is new and still needs its icon and listeners. Items
            // with ids 7, 7 and 9 give two cells with counts 2 and 1, and the second 7 only
            // changes the number.
            if (cell->cnt == 1) SetPassiveItem(item.get(), cell->go.get(), false);
            cell->RefreshCntUI();
        }
    }
    // The layout is rebuilt once for all cells, which is why false is passed above.
    TryForceRebuildGrid();
}

std::shared_ptr<PassiveListItem> DungeonControlPanelUGUI::TryAddPassiveItemCell(ItemData* data, bool tryRefresh) {
    TAMBLE_PATCH(std::shared_ptr<PassiveListItem>, "Tamble.DungeonControlPanelUGUI.TryAddPassiveItemCell",
                 this, data, tryRefresh);
    const Table::ITEM* row = RowOf(data);
    if (!row) return nullptr;
    for (auto& cell : m_PassiveListItemData)
        if (cell->id == row->id()) {
            // A repeated item changes no layout, so tryRefresh has no effect here. The new count
            // is not drawn until the caller refreshes it.
            ++cell->cnt;
            return cell;
        }
    if (!ItemGrid || !ItemTemplate) return nullptr;
    auto cell = std::make_shared<PassiveListItem>();
    // The entry is kept even if the object could not be made, so users of a cell test its go
    // first, as SetPassiveItem and PickUpPassiveItem do.
    cell->go = UIUtil::AddChild(ItemGrid.get(), ItemTemplate.get());
    if (cell->go) cell->go->SetActive(true);
    cell->id = row->id();
    cell->cnt = 1;
    m_PassiveListItemData.push_back(cell);
    if (tryRefresh) TryForceRebuildGrid();
    return cell;
}

void DungeonControlPanelUGUI::SetPassiveItem(ItemData* data, engine::GameObject* cell, bool temp) {
    TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.SetPassiveItem", this, data, cell, temp);
    if (!data || !cell) return;
    if (!temp)
        if (auto* icon = FindChildComponent<engine::Image>(cell, "Icon"))
            ClientUtil::LoadItemSprite(icon, data->iTbl(), -1, nullptr, false);
    UGUIEventListener* l = UGUIEventListener::Get(cell);
    if (!l) return;
    // The row and an empty tip handle, in the order and with the exact types that OnDownItem and
    // OnUpItem cast to. Change them together.
    l->SetData(std::make_shared<std::vector<std::any>>(
        std::vector<std::any>{std::any(data->iTbl()), std::any(uint32_t{0})}));
    // Removed before being added, so setting the same cell twice does not open two tips for one
    // press. Owner and name form the key, and the owner part also lets PickUpPassiveItem detach a
    // clone.
    l->onDown.Remove({this, "OnDownItem"});
    l->onDown.Add({this, "OnDownItem"}, [this](engine::GameObject* o) { OnDownItem(o); });
    l->onUp.Remove({this, "OnUpItem"});
    l->onUp.Add({this, "OnUpItem"}, [this](engine::GameObject* o) { OnUpItem(o); });
}

void DungeonControlPanelUGUI::TryForceRebuildGrid() {
    TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.TryForceRebuildGrid", this);
    if (!windowGO || !windowGO->activeSelf() || !ItemGrid) return;
    // The panel (and the open-state button it hangs from) is switched on for the duration, so the cells
    // have their places for the flights while the panel is closed.
    std::vector<engine::GameObject*> switched;
    // Only objects that were off are collected, so an open panel is not closed at the end. The
    // walk stops below the HUD's own transform, which is left alone.
    for (engine::Transform* t = ItemGrid->transform(); t && t != transform(); t = t->parent())
        if (!t->gameObject()->activeSelf()) switched.push_back(t->gameObject());
    // Switched on from the outermost parent inwards, then off again in the opposite order once the
    // layout is done.
    for (auto it = switched.rbegin(); it != switched.rend(); ++it) (*it)->SetActive(true);
    engine::LayoutRebuilder::ForceRebuildLayoutImmediate(engine::RectTransform::Of(ItemGrid.get()));
    for (engine::GameObject* go : switched) go->SetActive(false);
}

void DungeonControlPanelUGUI::PropButtonBlink() {
    TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.PropButtonBlink", this);
    // Starting again during a blink would take a half-changed colour as the value to return to.
    // The colour and the scale are tested separately, so one can restart without the other.
    if (propButton && !(propButtonColorTweener && propButtonColorTweener->IsPlaying())) {
        propButtonColorTweener = engine::DOColor(propButton.get(), engine::Color(1, 1, 1, 1), 0.2f);
        // Each Yoyo loop is one way, so 14 loops of 0.2 last 2.8 seconds and the even number ends
        // on the starting value.
        propButtonColorTweener->SetLoops(14, engine::LoopType::Yoyo);
    }
    if (propButtonCheckmark && !(propButtonScaleTweener && propButtonScaleTweener->IsPlaying())) {
        propButtonScaleTweener = engine::DOScale(propButtonCheckmark->transform(), 1.8f, 0.2f);
        propButtonScaleTweener->SetLoops(14, engine::LoopType::Yoyo);
    }
}

void DungeonControlPanelUGUI::RefreshWeaponSkill() {
    TAMBLE_PATCH(void, "Tamble.DungeonControlPanelUGUI.RefreshWeaponSkill", this);
    HeroData* hero = Game::curHeroData();
    // Outside the dungeon state, or without a hero or weapon, the buttons stay as they are and no
    // guide is shown.
    if (!HudHero() || !HudInDungeonState() || !hero || !hero->weaponData) return;
    const Table::ITEM* row = hero->weaponData->iTbl();
    if (!row) return;
    auto show = [](const engine::Ref<engine::GameObject>& g, bool on) {
        if (g) g->SetActive(on);
    };
    bool passive = false;
    if (row->effect_func().empty()) {
        show(PassiveWeapon, false);
        show(WeaponSkillBtn, true);
        if (weaponSkillButton)
            if (SkillWeapon* slot = HudHero() ? HudHero()->GetComponentInChildren<SkillWeapon>(true) : nullptr)
                weaponSkillButton->SetControlInfo(&slot->controlInfo);
    } else if (row->recharge() < 0) {
        passive = true;
        show(PassiveWeapon, true);
        show(WeaponSkillBtn, false);
        // Loaded with an id of -1 and no getter, so this icon is not tied to any of the slot
        // counters.
        if (PassiveWeaponIcon) ClientUtil::LoadItemSprite(PassiveWeaponIcon.get(), row, -1, nullptr, false);
    } else {
        show(PassiveWeapon, false);
        show(WeaponSkillBtn, true);
        if (weaponSkillButton) weaponSkillButton->Refresh();
    }
    if (passive) {
        UIGuider::Show(Table::GUIDER_ID_WEAPON_PASSIVE_SKILL);
        // Only one of the two weapon guides can apply, so the other is taken out of the queue
        // before it can appear for the wrong kind of weapon.
        UIGuider::ClearPending(Table::GUIDER_ID_WEAPON_ACTIVE_SKILL);
    } else {
        UIGuider::ClearPending(Table::GUIDER_ID_WEAPON_PASSIVE_SKILL);
        const auto& game = Game::current();
        // The tutorial chapter teaches the weapon skill at every refresh.
        if (game && game->curChapterIndex == 0 && UIGuider::IsGuiderDone(Table::GUIDER_ID_WEAPON_ACTIVE_SKILL))
            UIGuider::SetGuiderNotDone(Table::GUIDER_ID_WEAPON_ACTIVE_SKILL);
        // Comes after the reset above, so that in chapter 0 a guide already marked as done is no
        // longer marked so when it is asked for.
        UIGuider::Show(Table::GUIDER_ID_WEAPON_ACTIVE_SKILL);
    }
}

float DungeonControlPanelUGUI::WeaponRemainCD() {
    TAMBLE_PATCH(float, "Tamble.DungeonControlPanelUGUI.WeaponRemainCD", this);
    // A missing button counts as no cooldown left.
    return weaponSkillButton ? weaponSkillButton->RemainCD() : 0.f;
}

}  // namespace Tamble
