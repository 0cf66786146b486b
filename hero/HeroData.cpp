/*
 * Holds the state of one run's hero (hearts, coins, bombs, items, stats and hook lists) and
 * carries out the changes to it: damage, healing, pick-ups, purchases, death and revival. Setters
 * store a value and then redraw the HUD if one exists, while the Change methods first let hooks
 * alter the amount and then check it. Each change of hp or armour reports to OnHPOrArmourChanged,
 * which starts OnDead at zero hearts; from there slow motion leads to ReviveOrEndRun. A run reset
 * can replace the record, so delayed callbacks check that it is still alive and current.
 */
#include "hero/HeroData.h"

#include <algorithm>

#include "app/Analytics.h"
#include "app/Game.h"
#include "app/services/QNSDK.h"
#include "app/services/SDKMgr.h"
#include "app/state/DungeonState.h"
#include "dungeon/DungeonWindows.h"
#include "dungeon/Room.h"
#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "engine/core/Transform.h"
#include "engine/script/PatchSlot.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/avatar/PlayerStateManager.h"
#include "framework/gameplay/avatar/Avatar.h"
#include "hero/Hero.h"
#include "hero/HeroServices.h"
#include "hero/HudLink.h"
#include "hero/SkillBase.h"
#include "items/ItemUi.h"
#include "monsters/Pet.h"
#include "monsters/TimeManager.h"
#include "table.pb.h"
#include "tables/ItemTableManager.h"
#include "tables/OtherTableManagers.h"
#include "tables/QNLocalize.h"

namespace Tamble {

namespace {
void Tip(const char* text) {
    HeroServices::ShowTip(QNLocalizeEx::Localize(text));
}
// The counters' "D2" format: at least two digits.
std::string D2(int32_t v) {
    // Widened before the sign is dropped, since the lowest int32_t has no positive counterpart. 5
    // gives "05", 120 stays "120" and -3 gives "-03".
    std::string digits = std::to_string(v < 0 ? -static_cast<int64_t>(v) : static_cast<int64_t>(v));
    if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
    return v < 0 ? "-" + digits : digits;
}
// The HUD's refreshes go nowhere while no HUD is alive (headless records, tests without windows).
template <class F>
void WithHud(F&& show) {
    if (IDungeonHud* hud = HudLink::hud()) show(*hud);
}
// A stat that has not been built yet reads as 0, so callers need no null check.
int32_t Current(const framework::FluidStat* stat) {
    return stat ? stat->Current() : 0;
}
int32_t Current(const framework::FixedStat* stat) {
    return stat ? stat->Current() : 0;
}
// Death is judged by this sum, so a hero with no red hearts lives on while armour is left.
int32_t HeartsLeft(const HeroData& h) {
    return Current(h.hp()) + Current(h.armour());
}
// Talent nodes whose effect RefreshAttr adds.
constexpr int32_t kNodeCritDamage = 106, kNodeCrit = 107, kNodeLuck = 108, kNodeAttack = 109;
}  // namespace

// Takes ownership of the new stat and listens to it. The assignment itself redraws the HUD but
// does not test for death; only later changes of the stat do.
void HeroData::set_hp(std::unique_ptr<framework::FluidStat> v) {
    TAMBLE_PATCH(void, "Tamble.HeroData.set_hp", this, v);
    hp_ = std::move(v);
    if (hp_) {
        // Removing first keeps a single registration even if the stat already carries this
        // handler.
        hp_->onChange.Remove(this, "Hp_onChange");
        hp_->onChange.Add(this, "Hp_onChange", [this](framework::StatBase&) { OnHPOrArmourChanged(); });
    }
    WithHud([this](IDungeonHud& h) { h.RefreshMyHP(hp_.get(), armour_.get()); });
}

void HeroData::set_armour(std::unique_ptr<framework::FluidStat> v) {
    TAMBLE_PATCH(void, "Tamble.HeroData.set_armour", this, v);
    armour_ = std::move(v);
    if (armour_) {
        armour_->onChange.Remove(this, "Armour_onChange");
        armour_->onChange.Add(this, "Armour_onChange",
                              [this](framework::StatBase&) { OnHPOrArmourChanged(); });
    }
    WithHud([this](IDungeonHud& h) { h.RefreshMyHP(hp_.get(), armour_.get()); });
}

// The one place where lost hearts turn into death. It runs inside the stat's SetCurrent, so code
// after such a call may already face a dead hero.
void HeroData::OnHPOrArmourChanged() {
    TAMBLE_PATCH(void, "Tamble.HeroData.OnHPOrArmourChanged", this);
    WithHud([this](IDungeonHud& h) { h.RefreshMyHP(hp_.get(), armour_.get()); });
    if (HeartsLeft(*this) <= 0) OnDead();
}

void HeroData::set_coin(int32_t v) {
    TAMBLE_PATCH(void, "Tamble.HeroData.set_coin", this, v);
    const int32_t old = coin_;
    // The purse holds 0 to 99, and values outside are cut silently; whether a payment is possible
    // must be decided before the call.
    coin_ = std::clamp(v, 0, 99);
    if (coin_ != old) onCoinChange.Invoke();
    // 0 always refreshes, so a new run's zero shows even when the old run also ended at zero.
    if (coin_ != old || coin_ == 0) WithHud([this](IDungeonHud& h) { h.SetCoinText("x " + D2(coin_)); });
}

void HeroData::set_greenCrystal(int32_t v) {
    TAMBLE_PATCH(void, "Tamble.HeroData.set_greenCrystal", this, v);
    const int32_t old = greenCrystal;
    // Stored without a limit; ChangeGreenCrystal applies the cap of 99 before it calls here.
    greenCrystal = v;
    if (v == 0 || v != old) WithHud([v](IDungeonHud& h) { h.SetGreenCrystalText("x " + D2(v)); });
}

void HeroData::set_bomb(int32_t v) {
    TAMBLE_PATCH(void, "Tamble.HeroData.set_bomb", this, v);
    const int32_t old = bomb;
    // No limit here either: ChangeBomb caps at 99, while SetHeroItems stores the table's number as
    // it is.
    bomb = v;
    if (v == 0 || v != old) WithHud([v](IDungeonHud& h) { h.SetBombText(D2(v)); });
}

void HeroData::set_trinket(std::shared_ptr<ItemData> item) {
    TAMBLE_PATCH(void, "Tamble.HeroData.set_trinket", this, item);
    trinket = std::move(item);
    WithHud([this](IDungeonHud& h) { h.RefreshTrinket(trinket.get()); });
}

void HeroData::set_card(std::shared_ptr<ItemData> item) {
    TAMBLE_PATCH(void, "Tamble.HeroData.set_card", this, item);
    card = std::move(item);
    WithHud([this](IDungeonHud& h) { h.RefreshCard(card.get()); });
}

void HeroData::set_HasCtrBombAbility(bool v) {
    TAMBLE_PATCH(void, "Tamble.HeroData.set_HasCtrBombAbility", this, v);
    // Setting the same value again must not restart fuses; only the step from true to false goes
    // on to the bombs.
    if (v == hasCtrBombAbility_) return;
    hasCtrBombAbility_ = v;
    if (v) return;
    // Released: the hero's held bombs take up their fuse again.
    const auto& game = Game::current();
    Room* room = game && game->heroData ? game->curRoom() : nullptr;
    if (room == nullptr) return;
    const auto bombs = room->bombAvatarList;  // a bomb may leave the list while its fuse restarts
    for (const auto& ref : bombs) {
        auto* bomb = dynamic_cast<RoomBomb*>(ref.get());
        // Bombs laid by other creatures are left alone.
        if (bomb && avatar && bomb->creator() == avatar) bomb->BombDelay();
    }
}

HeroData::~HeroData() {
    // The item can lie on in a room after this record is gone.
    if (activeItem_ && activeItem_->energy)
        activeItem_->energy->onChange.Remove(this, "ActiveItemEnergy_onChange");
    // A run reset replaces the record while the hero still stands in the room (the result window).
    if (framework::AvatarBase* a = boundAvatar_.get(); a && a->avatarData() == this) {
        // Only a creature that still points at this record is unbound; one that already has a
        // newer record keeps it.
        if (auto* logical = dynamic_cast<Avatar*>(a))
            logical->SetLogic(nullptr);
        else
            a->SetAvatarData(nullptr);
    }
}

void HeroData::SetAvatar(framework::AvatarBase* a) {
    TAMBLE_PATCH(void, "Tamble.HeroData.SetAvatar", this, a);
    AvatarData::SetAvatar(a);
    // The destructor uses this reference to find the creature that it must unbind.
    boundAvatar_ = a;
}

void HeroData::set_activeItem(std::shared_ptr<ItemData> item) {
    TAMBLE_PATCH(void, "Tamble.HeroData.set_activeItem", this, item);
    // The outgoing item can live on in a room, and its later energy changes must not redraw this
    // record's HUD slot.
    if (activeItem_ && activeItem_ != item && activeItem_->energy)
        activeItem_->energy->onChange.Remove(this, "ActiveItemEnergy_onChange");
    activeItem_ = std::move(item);
    if (!activeItem_) {
        WithHud([](IDungeonHud& h) { h.RefreshActiveItem(nullptr); });
        return;
    }
    const Table::ITEM* row = activeItem_->iTbl();
    // Energy and durability are created only when missing, so an item that was dropped and taken
    // up again keeps its charge.
    if (!activeItem_->energy)
        activeItem_->energy = std::make_unique<framework::FluidStat>(row ? row->recharge() : 0, false);
    if (!activeItem_->durability)
        activeItem_->durability =
            std::make_unique<framework::FluidStat>(row ? row->durability_max() : 0, false);
    // Setting the same item again skips the removal above, so this one prevents a second handler.
    activeItem_->energy->onChange.Remove(this, "ActiveItemEnergy_onChange");
    activeItem_->energy->onChange.Add(this, "ActiveItemEnergy_onChange", [this](framework::StatBase&) {
        WithHud([this](IDungeonHud& h) { h.RefreshActiveItem(activeItem_.get()); });
    });
    WithHud([this](IDungeonHud& h) { h.RefreshActiveItem(activeItem_.get()); });
}

void HeroData::set_weaponData(std::shared_ptr<ItemData> item) {
    TAMBLE_PATCH(void, "Tamble.HeroData.set_weaponData", this, item);
    weaponData = std::move(item);
    if (weaponData) OnWeaponChange(*weaponData);
    // Fired after the bonuses are written, so listeners read the new stats. It also fires when the
    // weapon is set to null.
    onChangeWeapon.Invoke();
}

void HeroData::OnWeaponChange(const ItemData& weapon) {
    TAMBLE_PATCH(void, "Tamble.HeroData.OnWeaponChange", this, weapon);
    const Table::ITEM* row = weapon.iTbl();
    if (row == nullptr) return;
    // Keyed by the item type (2 for every weapon), so the next weapon replaces the bonus.
    const int64_t key = row->item_type();
    // The props named GJ, FY and BJ go to atk_, def_ and crit_; other names are passed over, as is
    // a prop whose stat has not been built.
    for (const Table::ItemPropInfo& prop : row->prop_info_list()) {
        if (!prop.has_prop_name()) continue;
        if (prop.prop_name() == "GJ" && atk_)
            atk_->SetBonus(key, prop.prop());
        else if (prop.prop_name() == "FY" && def_)
            def_->SetBonus(key, prop.prop());
        else if (prop.prop_name() == "BJ" && crit_)
            crit_->SetBonus(key, prop.prop());
    }
}

// Sets up the record for a new run. The order matters: the stats must exist before the weapon
// writes its bonuses into them, and the item pool must be initialized before it is asked for a
// weapon.
void HeroData::Init(uint32_t id, const Game& game) {
    TAMBLE_PATCH(void, "Tamble.HeroData.Init", this, id, game);
    heroId = id == 0 ? DEFAULT_HERO_ID : id;
    SetUpgradeAttr(true, game);
    set_armour(std::make_unique<framework::FluidStat>(0, true));
    set_luck(std::make_unique<framework::FixedStat>(0));
    // The hero starts without a bomb while tryCount is 0 or 1.
    set_bomb(game.tryCount > 1 ? 1 : 0);
    set_coin(0);
    set_greenCrystal(1);
    itemPoolManager = std::make_shared<ItemPoolManager>();
    itemPoolManager->Init(game);
    const uint32_t weaponId = game.tryCount == 0 ? kFirstRunWeaponId : itemPoolManager->GetStartWeaponId();
    // An id without an ITEM row leaves the hero without a weapon instead of making an item that
    // has no data.
    if (ItemTableManager::Instance().TryGetValue(weaponId, false))
        set_weaponData(std::make_shared<ItemData>(weaponId, glm::vec3(0.f)));
    WithHud([this](IDungeonHud& h) {
        h.RefreshTrinket(nullptr);
        h.RefreshCard(nullptr);
        h.RefreshActiveItem(nullptr);
        h.RefreshLifeCount(true);
        h.RefreshMyHP(hp_.get(), armour_.get());
        h.RefreshProp();
        h.RefreshPassiveItem();
        h.SetNewGameInited(false);
    });
    DungeonWindows::Get().ResetMapAttr();
}

// Works out the base stats for heroId from the owned-hero list and the HERO table. With init, or
// before the stats exist, it builds new ones; otherwise it rewrites the existing ones.
void HeroData::SetUpgradeAttr(bool init, const Game& game) {
    TAMBLE_PATCH(void, "Tamble.HeroData.SetUpgradeAttr", this, init, game);
    // Values of a hero without an owned-hero entry or a HERO row.
    int32_t hpValue = 6, atkValue = 10, defValue = 0, critValue = 10, critDamageValue = 0;
    for (const auto& c : game.charLevelDataList) {
        if (!c || c->id != heroId) continue;
        if (const Table::HERO* row =
                HeroTableManager::Instance().TryGetValue(HeroTableManager::MakeKey(c->id, c->level), false)) {
            // Defence is not taken from the row, so its base stays 0 and only bonuses raise it.
            hpValue = row->hp();
            atkValue = row->atk();
            critValue = row->crit();
            critDamageValue = row->crit_damage();
        }
        // The first entry with this id decides, even when its level has no HERO row and the
        // defaults above stay.
        break;
    }
    if (init || !hp_) {
        auto hp = std::make_unique<framework::FluidStat>(hpValue, false);
        hp->set_baseMax(MAX_HEART);
        set_hp(std::move(hp));
        atk_ = std::make_unique<framework::FixedStat>(atkValue);
        def_ = std::make_unique<framework::FixedStat>(defValue);
        crit_ = std::make_unique<framework::FixedStat>(critValue);
        critDamage_ = std::make_unique<framework::FixedStat>(critDamageValue);
        return;
    }
    // The stat objects are kept here, and with them their change handlers. The hero is also
    // refilled to the new base.
    hp_->SetBase(hpValue);
    hp_->SetCurrent(hpValue);
    atk_->SetBase(atkValue);
    def_->SetBase(defValue);
    crit_->SetBase(critValue);
    critDamage_->SetBase(critDamageValue);
}

void HeroData::SwitchHeroAvatar(uint32_t id) {
    TAMBLE_PATCH(void, "Tamble.HeroData.SwitchHeroAvatar", this, id);
    if (id == heroId) return;
    // Must be set before SetUpgradeAttr, which looks the stats up by heroId.
    heroId = id;
    if (const auto& game = Game::current()) SetUpgradeAttr(false, *game);
    // Only a request: the creature itself is not exchanged here.
    waitSwitchAvatar = true;
}

// Writes the talent effects into the stats as bonuses keyed by node id. Calling it again replaces
// the old values instead of adding to them, and the keys 106 to 109 stay clear of the weapon bonus
// under key 2.
void HeroData::RefreshAttr() {
    TAMBLE_PATCH(void, "Tamble.HeroData.RefreshAttr", this);
    const auto& game = Game::current();
    const auto effect = [&](int32_t node) {
        const AttrNodeData* data = game ? game->GetAttrNodeDataById(node) : nullptr;
        // A node that is not found gives 0, which also wipes a bonus set earlier.
        return data ? data->LevelEffect() : 0;
    };
    if (atk_) atk_->SetBonus(kNodeAttack, effect(kNodeAttack));
    if (critDamage_) critDamage_->SetBonus(kNodeCritDamage, effect(kNodeCritDamage));
    if (crit_) crit_->SetBonus(kNodeCrit, effect(kNodeCrit));
    if (luck_) luck_->SetBonus(kNodeLuck, effect(kNodeLuck));
}

// Hands out the hero's starting resources and items from the HERO_UNLOCK row. It overwrites the
// counts set by Init, so it has to run after Init; without a row those counts stay.
void HeroData::SetHeroItems() {
    TAMBLE_PATCH(void, "Tamble.HeroData.SetHeroItems", this);
    const Table::HERO_UNLOCK* row = HeroUnlockTableManager::Instance().TryGetValue(heroId, false);
    if (row == nullptr) return;
    const auto& game = Game::current();
    // The same condition as in Init: with tryCount at 0 or 1 the table's bombs are withheld.
    if (game && game->tryCount > 1) set_bomb(row->bomb());
    set_coin(row->coin());
    set_greenCrystal(row->green_crystal());
    for (uint32_t id : row->item_list()) {
        const Table::ITEM* item = ItemTableManager::Instance().TryGetValue(id, false);
        if (item == nullptr) continue;
        // A fresh item for each entry, so an id listed twice gives two separate items.
        auto data = std::make_shared<ItemData>(id, glm::vec3(0.f));
        switch (item->item_type()) {
            case Table::ITEM_TYPE_ACTIVE:
                PickUpActive(data);
                break;
            case Table::ITEM_TYPE_PASSIVE: {
                // The cell is asked for before the item's effect runs.
                IDungeonHud* hud = HudLink::hud();
                std::shared_ptr<PassiveListItem> cell =
                    hud ? hud->TryAddPassiveItemCell(data.get(), true) : nullptr;
                AddPassiveItem(data);
                // The item's effect can run other code, so the cell is touched only if the same
                // HUD is still the current one.
                if (cell && HudLink::hud() == hud) {
                    // A count of 1 means a new cell that needs its picture; for a repeated item
                    // only the number is redrawn.
                    if (cell->cnt == 1) hud->SetPassiveItem(data.get(), cell->go.get(), false);
                    cell->RefreshCntUI();
                }
                break;
            }
            case Table::ITEM_TYPE_TRINKET:
                PickUpTrinket(data);
                break;
            case Table::ITEM_TYPE_CARD:
                PickUpCard(data);
                break;
            default:
                break;
        }
    }
}

// Applies the effects of loaded items again, passing false where a real pick-up passes true. The
// card and the weapon are not part of it.
void HeroData::RefreshSaveItems() {
    TAMBLE_PATCH(void, "Tamble.HeroData.RefreshSaveItems", this);
    if (!isFromLoad) return;
    // Cleared first, so the effects are applied once per load even if this is called again.
    isFromLoad = false;
    // Walks a copy, because an item's OnPickUp may change the list.
    const auto passives = passiveItemList;
    for (const auto& item : passives)
        if (item) item->OnPickUp(false);
    if (trinket) trinket->OnPickUp(false);
    if (activeItem_) {
        const Table::ITEM* row = activeItem_->iTbl();
        // As in PickUpActive, an active item without an effect function gets no pick-up call.
        if (row && !row->effect_func().empty()) activeItem_->OnPickUp(false);
    }
    WithHud([](IDungeonHud& h) { h.RefreshPassiveItem(); });
}

// Ends the run and returns home, then shows the advertisement owed for a revival that was granted
// on credit.
void HeroData::GoHome(bool needShowPlayData) {
    TAMBLE_PATCH(void, "Tamble.HeroData.GoHome", this, needShowPlayData);
    // Copied before the reset, since the member is gone with the record afterwards.
    const int32_t owedAds = adsRebornCount;
    const std::shared_ptr<Game> game = Game::current();
    // The reset replaces this record; nothing of it is read after.
    if (game) game->Reset(false, needShowPlayData);
    // One advertisement is shown whatever the count: 2 owed leads to the same single call as 1.
    if (owedAds <= 0) return;
    EngineAnalyticsUtil::CustomEvent_InternetReachability("RebornConfirm.ShowAD");
    if (SDKMgr* sdk = SDKMgr::Existing())
        sdk->AD_ShowAd(
            SDKMgr::ADSceneType::FreeReborn,
            [] {
                EngineAnalyticsUtil::CustomEvent_InternetReachability(
                    "RebornConfirm.AdRewardSuccessCallback");
            },
            nullptr, nullptr);
}

// Turns a hit into an amount by the attacker's damage type: bombs, traps and touch cost half a
// heart, hot wax a whole one, and the rest is the attacker's attack minus the hero's defence.
void HeroData::OnDamage(framework::AvatarBase* /*self*/, framework::AvatarBase* attacker,
                        framework::HitBox* /*attackerHitBox*/) {
    TAMBLE_PATCH(void, "Tamble.HeroData.OnDamage", this, attacker);
    if (!avatar || !attacker || dead) return;
    auto* from = dynamic_cast<AvatarData*>(attacker->avatarData());
    if (!from) return;
    const int32_t type = from->damageType();
    int32_t damage = 0;
    switch (type) {
        case kDamageBomb:
        case kDamageTrap:
        case kDamageTouch:
            damage = HALF_HEART;
            break;
        case kDamageHotWax:
            damage = ONE_HEART;
            break;
        default:
            damage = Current(from->atk()) - Current(def_.get());
            break;
    }
    // A hit asks for at least 1: attack 12 against defence 15 gives -3, which becomes 1. Hooks in
    // MakeDamage can still bring it down to 0.
    MakeDamage(std::max(damage, 1), type);
}

// Applies an amount that is already worked out. Hooks may change it first; hurt protection, slow
// motion and the room's hurt count follow even if nothing is subtracted in the end.
void HeroData::MakeDamage(int32_t damage, int32_t type) {
    TAMBLE_PATCH(void, "Tamble.HeroData.MakeDamage", this, damage, type);
    int32_t d = damage;
    beforeDamage.Invoke(d, type);
    if (avatar) avatar->BeginHurtProtecting();
    if (TimeManager* tm = TimeManager::Instance()) tm->HurtSlowTime();
    const std::shared_ptr<Game> game = Game::current();
    if (Room* room = game ? game->curRoom() : nullptr) room->heroHurtCount += 1;
    // The check on d comes first: a negative amount from a hook would otherwise raise the armour.
    const bool taken = d > 0 && SubtractAramourOrHP(d);
    // Runs also for a hit that took nothing, and receives the hooked amount rather than the hearts
    // really lost.
    afterDamage.Invoke(d, type);
    if (type == kDamageTrap && game && game->achievementData)
        game->achievementData->CurGameGetHurtByTouch += 1;
    // A hit that was blocked or absorbed changes no hearts and causes no save.
    if (taken) Game::Save("HeroData.MakeDamage", true);
}

// Answers whether the hero would survive the amount, without taking hearts. It asks its own hook
// list, not the one used by MakeDamage. With 3 hearts left in total, 2 gives true and 3 gives
// false.
bool HeroData::TryMakeDamage(int32_t damage, int32_t type) {
    TAMBLE_PATCH(bool, "Tamble.HeroData.TryMakeDamage", this, damage, type);
    int32_t d = damage;
    beforeDamageJudgment.Invoke(d, type);
    return HeartsLeft(*this) - d > 0;
}

namespace {
// The first chapter never takes the hero's last red heart, whatever its armour.
bool Protected(const HeroData& h, int32_t value) {
    const auto& game = Game::current();
    // The amount is compared with red hearts alone. With hp 2 and armour 4, a hit of 2 is dropped
    // whole and the armour stays at 4, while a hit of 1 goes through.
    return game && game->curChapterIndex == 0 && value >= Current(h.hp());
}
}  // namespace

// Takes armour first and red hearts for the remainder; the result tells the caller whether the hit
// counted. Armour 1, hp 6 and a hit of 3 give a = -2, so armour goes to 0 and hp to 4.
bool HeroData::SubtractAramourOrHP(int32_t value) {
    TAMBLE_PATCH(bool, "Tamble.HeroData.SubtractAramourOrHP", this, value);
    if (!hp_ || !armour_ || Protected(*this, value)) return false;
    const int32_t a = armour_->Current() - value;
    if (a >= 0) {
        armour_->SetCurrent(a);
    } else {
        // This write already reports to OnHPOrArmourChanged, which then sees the old hp, so the
        // real outcome is judged by the write below.
        armour_->SetCurrent(0);
        hp_->SetCurrent(std::max(0, hp_->Current() + a));
    }
    return true;
}

// The reverse order: red hearts pay first, then armour. With hp 2, armour 4 and an amount of 3, h
// is -1, so hp ends at 0 and armour at 3.
void HeroData::SubtractHPOrAramour(int32_t value) {
    TAMBLE_PATCH(void, "Tamble.HeroData.SubtractHPOrAramour", this, value);
    if (!hp_ || !armour_ || Protected(*this, value)) return;
    const int32_t h = hp_->Current() - value;
    if (h >= 0) {
        hp_->SetCurrent(h);
    } else {
        hp_->SetCurrent(0);
        armour_->SetCurrent(std::max(0, armour_->Current() + h));
    }
}

void HeroData::OnDead() {
    TAMBLE_PATCH(void, "Tamble.HeroData.OnDead", this);
    // A stat change at zero hearts calls this each time, so the flag lets the death sequence start
    // once. SetRebornState clears it.
    if (dead) return;
    dead = true;
    TimeManager* tm = avatar ? TimeManager::Instance() : nullptr;
    if (tm) {
        avatar->SetDead(true);
        // The slow motion ends later, when a reset may have destroyed this record. The callback
        // holds a weak token and tests it before touching this.
        std::weak_ptr<const bool> alive = this->alive();
        tm->BulletTime([this, alive](engine::GameObject* go, const std::string& clip) {
            if (!alive.expired()) OnDeadBulletTimeEnd(go, clip);
        });
    } else {
        // No creature to slow down: the end comes at once, so a death without one still ends or revives.
        OnDeadBulletTimeEnd(nullptr, TimeManager::kBulletTime);
    }
    Pet::SetAI(false);
}

void HeroData::OnDeadBulletTimeEnd(engine::GameObject* /*aniGO*/, const std::string& /*name*/) {
    TAMBLE_PATCH(void, "Tamble.HeroData.OnDeadBulletTimeEnd", this);
    std::weak_ptr<const bool> alive = this->alive();
    // Held for the next room's load end when the room is switching; a run reset meanwhile drops it.
    DungeonState::DeliverDeathEnd([this, alive] {
        // Three ways the death can be out of date by now: the record is gone, another one is
        // current, or the hero has been revived.
        if (alive.expired() || Game::curHeroData() != this || !dead) return;
        ReviveOrEndRun();
    });
}

// Decides what follows a death, in this order: free revival sources, the end of the run if a
// bought or advertised revival was used already, then the dialog.
void HeroData::ReviveOrEndRun() {
    TAMBLE_PATCH(void, "Tamble.HeroData.ReviveOrEndRun", this);
    // Sources are asked in list order up to the first yes, so later ones are not used up. The
    // snapshot allows a source to remove itself while it runs.
    for (const auto& source : tryToRebornFuncList.Snapshot()) {
        if (source.fn && source.fn()) {
            SetRebornState();
            WithHud([](IDungeonHud& h) { h.RefreshLifeCount(false); });
            return;
        }
    }
    // One such revival per record: after OneHeartHealthReborn has raised either count, the next
    // death ends the run without a dialog.
    if (adsRebornCount > 0 || goldRebornCount > 0) {
        // Must come before GoHome, because the event reads coins, stats and the room from the
        // state that the reset replaces.
        SendFailedEvent();
        GoHome(true);
        return;
    }
    if (HeroWindows::Get().ShowRebornConfirm()) return;
    // Without the dialog a dead hero would be left with nothing to press.
    engine::Log::Warn("HeroData: no revive dialog; the run ends");
    SendFailedEvent();
    GoHome(true);
}

// Revives with one whole heart and notes how it was obtained. Both counts close the dialog for the
// next death, and the advertisement count also makes GoHome show the owed advertisement.
void HeroData::OneHeartHealthReborn(bool adsReborn) {
    TAMBLE_PATCH(void, "Tamble.HeroData.OneHeartHealthReborn", this, adsReborn);
    if (adsReborn)
        adsRebornCount += 1;
    else
        goldRebornCount += 1;
    if (hp_) {
        // A base of 1 or less could not hold the whole heart given next, so it is raised first.
        if (hp_->Base() <= 1) hp_->SetBase(ONE_HEART);
        hp_->SetCurrent(ONE_HEART);
    }
    SetRebornState();
}

// The shared end of all revivals in this file: it makes sure there are hearts, clears the dead
// state, runs the hooks, saves and plays the revival skill.
void HeroData::SetRebornState() {
    TAMBLE_PATCH(void, "Tamble.HeroData.SetRebornState", this);
    // Tops up only if the hero still has nothing. Hearts given by the revival source, or the whole
    // heart from OneHeartHealthReborn, are kept. It writes the stat directly because AddHp refuses
    // while dead is set.
    if (hp_ && HeartsLeft(*this) <= 0) hp_->SetCurrent(HALF_HEART);
    // Cleared before the hooks run, since AddHp and AddArmour do nothing for a dead hero.
    dead = false;
    if (avatar) avatar->SetDead(false);
    afterReborn.Invoke();
    Game::Save("HeroData.SetRebornState", true);
    auto* hero = dynamic_cast<Hero*>(avatar);
    if (hero && hero->rebornSkill && hero->rebornSkill->skillInfo)
        if (framework::PlayerStateManager* psm = hero->Psm())
            psm->TryUseSkill(hero->rebornSkill->skillInfo.get(), true, true, "");
    // The pet follows the room's switch again (stopping it for good left it standing after a revive).
    const auto& game = Game::current();
    const Room* room = game ? game->curRoom() : nullptr;
    Pet::SetAI(room ? room->aiRunning : true);
}

// Builds an id for analytics from chapter, scene type, difficulty and row id, so 1, 2, 3 and 40
// give "1-2-3-40". Without a room or a SCENE row it is empty.
std::string HeroData::CurRoomTableID() {
    TAMBLE_PATCH(std::string, "Tamble.HeroData.CurRoomTableID");
    const auto& game = Game::current();
    const Room* room = game ? game->curRoom() : nullptr;
    const Table::SCENE* row = room ? room->sTbl() : nullptr;
    if (!row) return "";
    return std::to_string(row->chapter()) + "-" + std::to_string(row->scene_type()) + "-" +
           std::to_string(row->difficulty()) + "-" + std::to_string(row->id());
}

void HeroData::SendFailedEvent() {
    TAMBLE_PATCH(void, "Tamble.HeroData.SendFailedEvent", this);
    const std::shared_ptr<Game> game = Game::current();
    if (!game) return;
    // Raised before the event is built, so GameFailedCount includes this failure.
    game->failedCount += 1;
    const std::string chapter = std::to_string(game->curChapterIndex), roomId = CurRoomTableID();
    // The same failure goes to two receivers: a short event to the SDK if it exists, and a
    // detailed one to Analytics.
    if (SDKMgr* sdk = SDKMgr::Existing())
        sdk->Analytics_CustomeEvent("HeroDeadToHome",
                                    {{"ChapterIndex", game->curChapterIndex}, {"RoomTableID", roomId}});
    const Room* room = game->curRoom();
    Analytics::CustomEvent("GameFailed",
                           {{"ChapterIndex", chapter},
                            {"RoomTableID", roomId},
                            {"CurRoomHurtCount", std::to_string(room ? room->heroHurtCount : 0)},
                            {"GamePassCount", std::to_string(game->passGameCount)},
                            {"GameTryCount", std::to_string(game->tryCount)},
                            {"GameFailedCount", std::to_string(game->failedCount)},
                            {"HeroATK", std::to_string(Current(atk_.get()))},
                            {"HeroDEF", std::to_string(Current(def_.get()))},
                            {"HeroCoin", std::to_string(coin_)},
                            {"Time", Analytics::NowText()}});
}

void HeroData::Dispose() {
    TAMBLE_PATCH(void, "Tamble.HeroData.Dispose", this);
    const size_t n = passiveItemList.size();
    // Bounded by the starting size and by the current one: an item's Dispose may shorten the list,
    // and entries added meanwhile are not visited.
    for (size_t i = 0; i < n && i < passiveItemList.size(); ++i)
        if (passiveItemList[i]) passiveItemList[i]->Dispose();
    passiveItemList.clear();
    // The braces hold copies of the pointers, so each item stays alive through its Dispose even if
    // a member is cleared by it.
    for (const auto& item : {activeItem_, trinket, card, weaponData})
        if (item) item->Dispose();
}

// Adds or takes coins after the hooks have had their say, and returns false with nothing changed
// if the purse would go below zero. With 3 coins, -5 is refused; with 95, +10 succeeds and leaves
// 99.
bool HeroData::ChangeCoin(ActionType cause, int32_t delta) {
    TAMBLE_PATCH(bool, "Tamble.HeroData.ChangeCoin", this, cause, delta);
    int32_t d = delta;
    beforeChangeCoin.Invoke(d, cause);
    // Counts the hooked amount before the cap, so +10 at 95 coins counts as 10 although 4 fit in.
    if (d > 0) HeroServices::Achievement(HeroServices::GET_COIN, d);
    if (coin_ + d < 0) {
        if (d < 0) Tip("没有足够的[JB]");
        return false;
    }
    set_coin(coin_ + d);  // 100 and above read as 99
    return true;
}

// Works like ChangeCoin, but applies the cap itself because the setter has none: 97 + 5 is stored
// as 99.
bool HeroData::ChangeGreenCrystal(ActionType cause, int32_t delta) {
    TAMBLE_PATCH(bool, "Tamble.HeroData.ChangeGreenCrystal", this, cause, delta);
    int32_t d = delta;
    beforeChangeGreenCrystal.Invoke(d, cause);
    if (d > 0) HeroServices::Achievement(HeroServices::GET_GREEN_CRYSTAL, d);
    if (greenCrystal + d < 0) {
        if (d < 0) Tip("没有足够的[FW]");
        return false;
    }
    set_greenCrystal(std::min(greenCrystal + d, 99));
    // The request decides, not the hooked delta.
    if (delta < 0) afterConsumeGreenCrystal.Invoke();
    return true;
}

// The same pattern for bombs, with no achievement counted here.
bool HeroData::ChangeBomb(ActionType cause, int32_t delta) {
    TAMBLE_PATCH(bool, "Tamble.HeroData.ChangeBomb", this, cause, delta);
    int32_t d = delta;
    beforeChangeBomb.Invoke(d, cause);
    if (bomb + d < 0) {
        if (d < 0) Tip("没有足够的[ZD]");
        return false;
    }
    set_bomb(std::min(bomb + d, 99));
    return true;
}

// Buys with coins: the hooks set the final price, the coins are taken, the goods are delivered,
// and then the listeners are told. Until the price check has passed, neither the purse nor the
// shelf is touched.
bool HeroData::Purchase(const Goods& goods) {
    TAMBLE_PATCH(bool, "Tamble.HeroData.Purchase", this, goods);
    if (!goods.item) return false;
    int32_t price = goods.item->Price();
    beforePurchase.Invoke(price);
    if (coin_ < price) {
        Tip("没有足够的[JB]");
        return false;
    }
    set_coin(coin_ - price);  // not ChangeCoin: paying is no coin pick-up for hooks or achievements
    Deliver(goods);
    onPurchase.Invoke(goods.position);
    HeroServices::Achievement(HeroServices::BUY_ITEM, 1);
    return true;
}

// Buys with armour instead of coins. It has its own price hook and shares onPurchase with the coin
// shop, but counts no BUY_ITEM achievement.
bool HeroData::PurchaseArmour(const Goods& goods) {
    TAMBLE_PATCH(bool, "Tamble.HeroData.PurchaseArmour", this, goods);
    if (!goods.item || !armour_) return false;
    int32_t price = goods.item->Price();
    beforePurchaseArmour.Invoke(price);
    // One heart of armour always stays.
    if (armour_->Current() < price + ONE_HEART) {
        Tip("没有足够的[XZRQ]");
        return false;
    }
    armour_->SetCurrent(armour_->Current() - price);
    Deliver(goods);
    onPurchase.Invoke(goods.position);
    return true;
}

// Drops an item with the same table id where the goods lay, then clears the display: its object,
// its entry in the room and its price tag. The payment must be settled before the call.
void HeroData::Deliver(const Goods& goods) {
    TAMBLE_PATCH(void, "Tamble.HeroData.Deliver", this, goods);
    const auto& game = Game::current();
    if (Room* room = game ? game->curRoom() : nullptr)
        room->DropItem(goods.item->tableID(), goods.position, false);
    if (goods.destroyObject) goods.destroyObject();
    Room::RemoveItem(goods.item);
    ItemUi::Get().RemovePriceTag(*goods.item);
}

float HeroData::ShopDiscount() const {
    TAMBLE_PATCH(float, "Tamble.HeroData.ShopDiscount", this);
    // Single precision, as the prices players saw were computed.
    float sum = 0.f;
    for (const auto& e : discountFuncList.Snapshot())
        if (e.fn) sum += e.fn();
    // Discounts add up and stop at 1: 0.5, 0.3 and 0.4 sum to 1.2 and return 1. There is no lower
    // limit.
    return std::min(sum, 1.f);
}

// Owner and name together identify an entry. Adding the same pair twice is not prevented here, and
// RemoveDiscount takes away one entry per call.
void HeroData::AddDiscount(const void* owner, std::string name, std::function<float()> fn) {
    TAMBLE_PATCH(void, "Tamble.HeroData.AddDiscount", this, owner, name, fn);
    discountFuncList.Add(owner, std::move(name), std::move(fn));
}

void HeroData::RemoveDiscount(const void* owner, const std::string& name) {
    TAMBLE_PATCH(void, "Tamble.HeroData.RemoveDiscount", this, owner, name);
    discountFuncList.RemoveFirst(owner, name);
}

// Replaces the active item. The old one gets OnDrop while it is still in the slot; unlike a
// trinket or card, it is not put back into the room here.
void HeroData::PickUpActive(std::shared_ptr<ItemData> item) {
    TAMBLE_PATCH(void, "Tamble.HeroData.PickUpActive", this, item);
    if (activeItem_) activeItem_->OnDrop();
    set_activeItem(std::move(item));
    // A null item empties the slot, which leaves nothing to pick up.
    if (!activeItem_) return;
    const Table::ITEM* row = activeItem_->iTbl();
    if (row && !row->effect_func().empty()) activeItem_->OnPickUp(true);
}

// Ends an item's effect and lays it back into the room near the hero. Without a creature no
// position is passed on.
void HeroData::ThrowBack(const std::shared_ptr<ItemData>& old) {
    TAMBLE_PATCH(void, "Tamble.HeroData.ThrowBack", this, old);
    old->OnDrop();
    std::optional<glm::vec3> from;
    if (avatar && avatar->transform()) from = avatar->transform()->position();
    Room::ReDropItem(old, from);
}

void HeroData::PickUpTrinket(std::shared_ptr<ItemData> item) {
    TAMBLE_PATCH(void, "Tamble.HeroData.PickUpTrinket", this, item);
    // The old trinket has to be thrown back before the setter overwrites the pointer to it.
    if (trinket) ThrowBack(trinket);
    set_trinket(std::move(item));
    if (trinket) trinket->OnPickUp(true);
}

void HeroData::PickUpCard(std::shared_ptr<ItemData> item) {
    TAMBLE_PATCH(void, "Tamble.HeroData.PickUpCard", this, item);
    // As with the trinket: one card at a time, and the old one returns to the room first.
    if (card) ThrowBack(card);
    set_card(std::move(item));
    if (card) card->OnPickUp(true);
}

void HeroData::AddPassiveItem(std::shared_ptr<ItemData> item) {
    TAMBLE_PATCH(void, "Tamble.HeroData.AddPassiveItem", this, item);
    if (!item) return;
    // Listed before its effect runs, so code called by OnPickUp already finds the item among the
    // passives.
    passiveItemList.push_back(item);
    item->OnPickUp(true);
}

void HeroData::UseCardItem() {
    TAMBLE_PATCH(void, "Tamble.HeroData.UseCardItem", this);
    // The card is used up only if OnUse reports success; a refused card stays in its slot.
    if (card && card->OnUse()) set_card(nullptr);
}

// Tries to use the active item and returns whether it worked. An item with no charge does not get
// as far as OnActive; the empty-energy sources are asked instead.
bool HeroData::UseActiveItem(bool needEnergyLowTip) {
    TAMBLE_PATCH(bool, "Tamble.HeroData.UseActiveItem", this, needEnergyLowTip);
    if (!activeItem_) return false;
    const Table::ITEM* row = activeItem_->iTbl();
    const int32_t recharge = row ? row->recharge() : 0;
    const int32_t charge = activeItem_->energy ? activeItem_->energy->Current() : 0;
    // Some charge is enough to ask the item, which decides for itself. An item with recharge 0
    // needs no energy and passes at charge 0.
    if (charge != 0 || recharge == 0) {
        if (activeItem_->OnActive()) {
            afterUseActiveItem.Invoke();
            return true;
        }
        // With recharge 3 and charge 1 a refusal is put down to energy and the tip appears; at
        // charge 3 the refusal stays silent.
        if (recharge >= 1 && charge < recharge) Tip("能量不足，清理房间可以充能！");
        return false;
    }
    bool anyTrue = false;
    for (const auto& e : onActiveItemEnergyEmptyUseFuncList.Snapshot())
        if (e.fn && e.fn()) anyTrue = true;  // every entry is asked, also after a yes
    // A source that answered yes suppresses the tip, but the method still returns false and
    // afterUseActiveItem does not fire.
    if (needEnergyLowTip && !anyTrue) Tip("能量不足，清理房间可以充能！");
    return false;
}

bool HeroData::CanRechargeActiveItem(bool needTips) const {
    TAMBLE_PATCH(bool, "Tamble.HeroData.CanRechargeActiveItem", this, needTips);
    if (!activeItem_) {
        if (needTips) Tip("没有主动道具，无法拾取[DC]");
        return false;
    }
    // An item without an energy stat counts as full, so a true result guarantees that both the
    // item and its energy exist.
    const bool full = !activeItem_->energy || activeItem_->energy->IsMax();
    if (full && needTips) Tip("道具电量已满");
    return !full;
}

void HeroData::RechargeActiveItem(bool fullUp, ActionType cause) {
    TAMBLE_PATCH(void, "Tamble.HeroData.RechargeActiveItem", this, fullUp, cause);
    // Makes the dereference below valid, and keeps a full item from firing the recharge hook.
    if (!CanRechargeActiveItem(false)) return;
    framework::FluidStat& energy = *activeItem_->energy;
    if (fullUp) {
        energy.SetCurrent(energy.Max());
    } else {
        // One charge whatever the cause (the one-charge item effects pass None); only a room pass
        // offers the battery bubble.
        if (cause == ActionType::PassRoom)
            if (IGuider* guider = HudLink::guider()) guider->TryShowGuider(GUIDER_ID_BATTERY);
        energy.SetCurrent(energy.Current() + 1);
    }
    afterActiveItemRechage.Invoke(cause);
}

// Swaps passive items for new random ones, at most as many as the pool still holds. With 5 items
// and 3 left in the pool, the first three are replaced; the last two move to the front and the new
// ones follow them.
void HeroData::RollPassiveItem() {
    TAMBLE_PATCH(void, "Tamble.HeroData.RollPassiveItem", this);
    const int32_t left = itemPoolManager ? itemPoolManager->passiveItemCount() : 0;
    // A negative count is raised to 0 before the cast, which would otherwise turn it into a huge
    // size.
    const size_t n = std::min(passiveItemList.size(), static_cast<size_t>(std::max(left, 0)));
    if (left <= 0) {
        Tip("道具池被掏空！道具效果无法触发");
        return;
    }
    std::vector<std::shared_ptr<ItemData>> rolled(passiveItemList.begin(),
                                                  passiveItemList.begin() + static_cast<std::ptrdiff_t>(n));
    // The old effects all end before the first new item is drawn and applied.
    for (const auto& item : rolled)
        if (item) item->Dispose();
    passiveItemList.erase(passiveItemList.begin(), passiveItemList.begin() + static_cast<std::ptrdiff_t>(n));
    for (const auto& old : rolled) {
        const uint32_t oldId = old ? old->tableID() : 0;
        // The attack, crit and luck items are replaced from the attribute draw, the others from
        // the general passive draw. A null entry has id 0 here.
        const bool attribute = oldId == ItemPoolManager::ADD_ATTACK_ID ||
                               oldId == ItemPoolManager::ADD_CRIT_ID ||
                               oldId == ItemPoolManager::ADD_LUCKY_ID;
        const uint32_t id =
            attribute ? ItemPoolManager::DropItem_Attribute() : ItemPoolManager::DropItem_Passive();
        // An id without a table row adds nothing, so the list can end up shorter than before.
        if (!ItemTableManager::Instance().TryGetValue(id, false)) continue;
        auto item = std::make_shared<ItemData>(id, glm::vec3(0.f));
        item->OnPickUp(true);
        passiveItemList.push_back(item);
    }
    WithHud([](IDungeonHud& h) { h.RefreshPassiveItem(); });
}

// Changes red hearts by val, which may be negative; the change passes through OnHPOrArmourChanged
// and can lead to death. A dead hero is brought back only through SetRebornState.
void HeroData::AddHp(int32_t val) {
    TAMBLE_PATCH(void, "Tamble.HeroData.AddHp", this, val);
    if (dead || !hp_) return;
    hp_->SetCurrent(hp_->Current() + val);
}

void HeroData::PickUpReadHeart(int32_t val) {
    TAMBLE_PATCH(void, "Tamble.HeroData.PickUpReadHeart", this, val);
    if (dead) return;
    AddHp(val);
    // Listeners get the size of the heart picked up, not the amount that hp really rose by.
    onPickUpReadHeart.Invoke(val);
}

// Adds armour within a limit shared with red hearts. The maximum hp counts, not the current one,
// so lost red hearts leave no extra space for armour.
void HeroData::AddArmour(int32_t count) {
    TAMBLE_PATCH(void, "Tamble.HeroData.AddArmour", this, count);
    if (dead || !hp_ || !armour_) return;
    const int32_t m = hp_->Max();
    const int32_t a = armour_->Current();
    // At or above the cap already, gaining hearts must not take armour away (the plain formula
    // would lower it to 24 - m).
    if (a + m >= MAX_HEART) return;
    // With MAX_HEART at 24, a maximum hp of 16, armour 4 and count 6, the total is 26, is cut to
    // 24, and leaves armour at 8.
    int32_t total = a + m + count;
    if (total < a + m) total = a + m;  // the low bound first: a negative count changes nothing
    if (total > MAX_HEART) total = MAX_HEART;
    armour_->SetCurrent(total - m);
}

void HeroData::AddFlyAbility(const void* owner, std::string name, std::function<bool()> fn) {
    TAMBLE_PATCH(void, "Tamble.HeroData.AddFlyAbility", this, owner, name, fn);
    flyAbilityList.Add(owner, std::move(name), std::move(fn));
    // Judged at once, so the movement changes together with the list.
    JudgeFlyAbility();
}

void HeroData::AddFlyAbilityNoRepeat(const void* owner, std::string name, std::function<bool()> fn) {
    TAMBLE_PATCH(void, "Tamble.HeroData.AddFlyAbilityNoRepeat", this, owner, name, fn);
    // Drops an earlier entry with the same owner and name, so repeated calls do not pile up and
    // one removal is enough.
    flyAbilityList.RemoveFirst(owner, name);
    flyAbilityList.Add(owner, std::move(name), std::move(fn));
    JudgeFlyAbility();
}

void HeroData::RemoveFlyAbility(const void* owner, const std::string& name) {
    TAMBLE_PATCH(void, "Tamble.HeroData.RemoveFlyAbility", this, owner, name);
    flyAbilityList.RemoveFirst(owner, name);
    JudgeFlyAbility();
}

// The hero flies if at least one source says yes; the answer is pushed to the creature as its move
// type. If a source's answer changes without a change of the list, this has to be called again.
bool HeroData::JudgeFlyAbility() {
    TAMBLE_PATCH(bool, "Tamble.HeroData.JudgeFlyAbility", this);
    bool fly = false;
    for (const auto& e : flyAbilityList.Snapshot()) {
        if (e.fn && e.fn()) {
            fly = true;
            break;
        }
    }
    // Without a creature the result is returned but applied to nothing.
    if (avatar) avatar->SetMoveType(fly ? framework::MoveType::Fly : framework::MoveType::Walk);
    return fly;
}

void HeroData::OnKill(AvatarData* avatarData) {
    TAMBLE_PATCH(void, "Tamble.HeroData.OnKill", this, avatarData);
    // The kill is counted before the listeners run, so they see a total that includes it.
    if (const auto& game = Game::current(); game && game->playDataStatistics)
        game->playDataStatistics->killEnemyCnt += 1;
    onKillAvatar.Invoke(avatarData);
}

}  // namespace Tamble
