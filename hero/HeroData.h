#pragma once

#include <cstdint>
#include <functional>
#include <glm/vec3.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/script/PatchSlot.h"
#include "framework/core/HookList.h"
#include "framework/gameplay/avatar/AvatarData.h"
#include "framework/stats/FixedStat.h"
#include "framework/stats/FluidStat.h"
#include "items/ItemData.h"
#include "items/ItemPoolManager.h"

namespace engine {
class GameObject;
}
namespace framework {
class AvatarBase;
class HitBox;
}  // namespace framework

namespace Tamble {

class Game;

// The cause passed with currency changes, recharges and hero actions.
enum class ActionType : int32_t {
    None = 0,
    PickUpCoin = 1,
    PickUpGreenCrystal = 2,
    PickUpBomb = 3,
    UnlockBronzeChest = 5,
    UnlockSilverChest = 6,
    UnlockGoldChest = 7,
    UnlockRoomShop = 8,
    UnlockRoomTreasure = 9,
    PassRoom = 10,
    UseItemMachine = 11,
};

// The hero's record for one run: hearts, stats, currencies, held items, revive counters, and the
// events, by-reference hooks and asked-in-turn lists through which item effects change the run.
// Hooks keep duplicates and a removal takes one occurrence out; see framework::HookList.
class HeroData : public StoredStatsAvatarData {
public:
    static constexpr int32_t HALF_HEART = 1;
    static constexpr int32_t ONE_HEART = 2;
    static constexpr int32_t MAX_HEART = 24;
    static constexpr uint32_t DEFAULT_HERO_ID = 100001;
    // The first weapon of the very first run.
    static constexpr uint32_t kFirstRunWeaponId = 21012;

    template <class... A>
    using Hook = framework::HookList<void(A...)>;
    template <class R>
    using FuncList = framework::HookList<R()>;

    HeroData() = default;
    ~HeroData() override;

    // New record for a run of `game` (its counters pick the starting bombs and weapon).
    void Init(uint32_t heroId, const Game& game);
    // Hero level stats; with `init` the stats are made anew.
    void SetUpgradeAttr(bool init, const Game& game);
    // The starting currencies and items of the hero's unlock row.
    void SetHeroItems();
    // Talent bonuses, keyed by the talent node id.
    void RefreshAttr();
    void SwitchHeroAvatar(uint32_t heroId);
    void OnLoaded() {
        TAMBLE_PATCH(void, "Tamble.HeroData.OnLoaded", this);
        isFromLoad = true;
    }
    // Re-applies the held items once after a load.
    void RefreshSaveItems();
    // Releases the held items.
    void Dispose();
    // Ends the run: the next run's record (with the result window when asked), then the advertisement
    // owed for an advertisement revive.
    void GoHome(bool needShowPlayData);

    // ---- damage, death and revive ----
    // Damage kinds of the attacker's record.
    static constexpr int32_t kDamageNone = 0, kDamageNormal = 1, kDamageBomb = 2, kDamageTrap = 3,
                             kDamageTouch = 4, kDamageHotWax = 5, kDamageSnowBall = 6;
    // A hit by a creature: its cost by the attacker's damage kind, at least half a heart.
    void OnDamage(framework::AvatarBase* self, framework::AvatarBase* attacker,
                  framework::HitBox* attackerHitBox) override;
    using AvatarData::MakeDamage;
    // A hit of a given size (item effects call it directly too).
    void MakeDamage(int32_t damage, int32_t type);
    // Would the hero survive this hit; changes nothing.
    bool TryMakeDamage(int32_t damage, int32_t type);
    // Armour first, then red hearts; false when nothing was taken (the first chapter's protection).
    bool SubtractAramourOrHP(int32_t value);
    // Red hearts first, then armour.
    void SubtractHPOrAramour(int32_t value);
    void OnDead();
    // The end of the death slow motion; handed to the dungeon state, which runs it while a room is shown.
    void OnDeadBulletTimeEnd(engine::GameObject* aniGO, const std::string& name);
    void SetRebornState();
    // A revive bought in the revive dialog: one heart.
    void OneHeartHealthReborn(bool adsReborn);
    void SendFailedEvent();
    // The current room's SCENE row as "chapter-type-difficulty-id" (empty without one), as events name it.
    static std::string CurRoomTableID();

    // Currencies: the only way pickups, rooms and effects change them.
    bool ChangeCoin(ActionType cause, int32_t delta);
    bool ChangeGreenCrystal(ActionType cause, int32_t delta);
    bool ChangeBomb(ActionType cause, int32_t delta);
    // Shop goods as a purchase sees them: the goods' record and where it lies. The goods component
    // fills it and gives the call that destroys its own object once the goods are paid.
    struct Goods {
        std::shared_ptr<ItemData> item;
        glm::vec3 position{0.0f};
        std::function<void()> destroyObject;
    };
    // Buys goods with coins (or, PurchaseArmour, with armour, one heart always left): pays, drops a
    // fresh pickup of the goods' item near them, takes the goods out of the room.
    bool Purchase(const Goods& goods);
    bool PurchaseArmour(const Goods& goods);
    // Sum of the discount sources, capped at 1.
    float ShopDiscount() const;
    void AddDiscount(const void* owner, std::string name, std::function<float()> fn);
    void RemoveDiscount(const void* owner, const std::string& name);

    // Held items.
    void PickUpActive(std::shared_ptr<ItemData> item);
    void PickUpTrinket(std::shared_ptr<ItemData> item);
    void PickUpCard(std::shared_ptr<ItemData> item);
    void AddPassiveItem(std::shared_ptr<ItemData> item);
    bool UseActiveItem(bool needEnergyLowTip);
    void UseCardItem();
    bool CanRechargeActiveItem(bool needTips) const;
    void RechargeActiveItem(bool fullUp, ActionType cause);
    // Replaces the first passive items, as many as the passive pool still holds, by new ones.
    void RollPassiveItem();
    void Action(ActionType type) {
        TAMBLE_PATCH(void, "Tamble.HeroData.Action", this, type);
        afterAction.Invoke(type);
    }
    void BeforeDropItem(uint32_t& id) {
        TAMBLE_PATCH(void, "Tamble.HeroData.BeforeDropItem", this, id);
        beforeDropItem.Invoke(id);
    }
    void ProcessDropItemCount(int32_t& count, int32_t itemType) {
        TAMBLE_PATCH(void, "Tamble.HeroData.ProcessDropItemCount", this, count, itemType);
        dropItemCountFuncList.Invoke(count, itemType);
    }

    // Hearts outside damage.
    void AddHp(int32_t val);
    void PickUpReadHeart(int32_t val);
    void AddArmour(int32_t count);

    // Flight.
    void AddFlyAbility(const void* owner, std::string name, std::function<bool()> fn);
    void AddFlyAbilityNoRepeat(const void* owner, std::string name, std::function<bool()> fn);
    void RemoveFlyAbility(const void* owner, const std::string& name);
    // Asks the fly sources in order; true when one said yes (the avatar then flies).
    bool JudgeFlyAbility();

    // Binds the record to its creature (and remembers it by a checked reference, so a record that goes
    // first unbinds itself from a creature that stays).
    void SetAvatar(framework::AvatarBase* a) override;

    // Combat overrides: each raises its hook.
    void OnKill(AvatarData* avatarData) override;
    void OnAttack(AvatarData* targetData, bool isCrit) override {
        TAMBLE_PATCH(void, "Tamble.HeroData.OnAttack", this, targetData, isCrit);
        onAttackAvatar.Invoke(targetData, isCrit);
    }
    void ChangeATKValue(int32_t enemyCurrentHp, int32_t enemyMaxHp, int32_t& attackValue) override {
        TAMBLE_PATCH(void, "Tamble.HeroData.ChangeATKValue", this, enemyCurrentHp, enemyMaxHp, attackValue);
        tryChangeATKValue.Invoke(enemyCurrentHp, enemyMaxHp, attackValue);
    }
    void BeforeAttackDamage(int32_t& totalDamage) override {
        TAMBLE_PATCH(void, "Tamble.HeroData.BeforeAttackDamage", this, totalDamage);
        beforeAttackAvatarDamage.Invoke(totalDamage);
    }

    framework::FluidStat* hp() const {
        TAMBLE_PATCH(framework::FluidStat*, "Tamble.HeroData.hp", this);
        return hp_.get();
    }
    void set_hp(std::unique_ptr<framework::FluidStat> v);
    framework::FluidStat* armour() const {
        TAMBLE_PATCH(framework::FluidStat*, "Tamble.HeroData.armour", this);
        return armour_.get();
    }
    void set_armour(std::unique_ptr<framework::FluidStat> v);
    framework::FixedStat* luck() const {
        TAMBLE_PATCH(framework::FixedStat*, "Tamble.HeroData.luck", this);
        return luck_.get();
    }
    void set_luck(std::unique_ptr<framework::FixedStat> v) {
        TAMBLE_PATCH(void, "Tamble.HeroData.set_luck", this, v);
        luck_ = std::move(v);
    }

    const std::shared_ptr<ItemData>& activeItem() const {
        TAMBLE_PATCH(const std::shared_ptr<ItemData>&, "Tamble.HeroData.activeItem", this);
        return activeItem_;
    }
    // Holds the item; an item without a charge gets one of its row's recharge
    // (and a durability of its row's maximum).
    void set_activeItem(std::shared_ptr<ItemData> item);
    // The weapon setter: holds the weapon, applies its stat bonuses and raises onChangeWeapon.
    // (The save reader stores `weaponData` directly; the avatar re-applies it when it equips it.)
    void set_weaponData(std::shared_ptr<ItemData> item);

    int32_t coin() const {
        TAMBLE_PATCH(int32_t, "Tamble.HeroData.coin", this);
        return coin_;
    }
    // Coins stay within 0..99; a change raises onCoinChange.
    void set_coin(int32_t v);
    // Unclamped (ChangeGreenCrystal and ChangeBomb cap them); both refresh their HUD counter.
    void set_greenCrystal(int32_t v);
    void set_bomb(int32_t v);
    void set_trinket(std::shared_ptr<ItemData> item);
    void set_card(std::shared_ptr<ItemData> item);
    // Remote detonation: while set, the hero's bombs do not go off by their fuse; clearing it
    // restarts the fuse of the hero's bombs lying in the current room.
    bool HasCtrBombAbility() const {
        TAMBLE_PATCH(bool, "Tamble.HeroData.HasCtrBombAbility", this);
        return hasCtrBombAbility_;
    }
    void set_HasCtrBombAbility(bool v);

    // ---- events and before-hooks ----
    Hook<ActionType> afterAction;
    Hook<ActionType> afterActiveItemRechage;
    Hook<uint32_t&> beforeDropItem;
    Hook<> afterUseActiveItem;
    Hook<int32_t> onPickUpReadHeart;
    Hook<int32_t&> beforePurchaseArmour;
    Hook<glm::vec3> onPurchase;
    Hook<int32_t&> beforePurchase;
    Hook<int32_t&, ActionType> beforeChangeGreenCrystal;
    Hook<> afterConsumeGreenCrystal;
    Hook<int32_t&, ActionType> beforeChangeCoin;
    Hook<int32_t&, ActionType> beforeChangeBomb;
    Hook<int32_t&, int32_t> beforeDamageJudgment;
    Hook<int32_t&, int32_t> beforeDamage;
    Hook<int32_t, int32_t> afterDamage;
    Hook<AvatarData*> onKillAvatar;
    Hook<AvatarData*, bool> onAttackAvatar;
    Hook<int32_t&> beforeAttackAvatarDamage;
    Hook<int32_t, int32_t, int32_t&> tryChangeATKValue;
    Hook<> afterReborn;
    Hook<> onChangeWeapon;
    Hook<> onCoinChange;

    // ---- asked-in-turn lists ----
    FuncList<bool> flyAbilityList;
    Hook<> rebornCountFuncList;
    FuncList<bool> tryToRebornFuncList;
    Hook<int32_t&, int32_t> dropItemCountFuncList;
    FuncList<float> discountFuncList;
    FuncList<bool> onActiveItemEnergyEmptyUseFuncList;

    // Not saved.
    bool waitSwitchAvatar = false;
    bool isFromLoad = false;
    int32_t abilityOfOpenGreenCrystalGate = 0;

    // Saved.
    std::shared_ptr<ItemData> clothesData;
    std::shared_ptr<ItemData> weaponData;
    // Written directly only by the save reader; everything else goes through the setters.
    int32_t greenCrystal = 0;
    int32_t bomb = 0;
    std::vector<std::shared_ptr<ItemData>> passiveItemList;
    std::shared_ptr<ItemData> trinket;
    std::shared_ptr<ItemPoolManager> itemPoolManager;
    int32_t adsRebornCount = 0;
    int32_t goldRebornCount = 0;
    int32_t shopAdsDropCount = 0;
    bool dead = false;
    std::shared_ptr<ItemData> card;
    int32_t emptyChargeUseActiveItemCount = 0;
    int32_t itemMachineSuccessRateBonus = 0;
    std::vector<std::string> showBossNameList;
    uint32_t heroId = 0;

private:
    void OnWeaponChange(const ItemData& weapon);
    // The hearts-changed handlers of hp and armour.
    void OnHPOrArmourChanged();
    // Revive sources, else the end of the run or the revive dialog.
    void ReviveOrEndRun();
    // The replaced trinket or card: its drop handler, then back into the room from the hero.
    void ThrowBack(const std::shared_ptr<ItemData>& old);
    void Deliver(const Goods& goods);

    std::unique_ptr<framework::FluidStat> hp_, armour_;
    std::unique_ptr<framework::FixedStat> luck_;
    int32_t coin_ = 0;
    std::shared_ptr<ItemData> activeItem_;
    bool hasCtrBombAbility_ = false;
    engine::Ref<framework::AvatarBase> boundAvatar_;
};

}  // namespace Tamble
