#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/gameplay/avatar/AvatarData.h"
#include "framework/stats/FixedStat.h"
#include "framework/stats/FluidStat.h"
#include "items/ItemData.h"
#include "items/ItemPoolManager.h"

namespace Tamble {

class Game;

// The hero's record for one run. Events, hooks, damage and revive come with
// the hero; this holds the data, its set-up and the saved members.
class HeroData : public StoredStatsAvatarData {
public:
    static constexpr int32_t HALF_HEART = 1;
    static constexpr int32_t ONE_HEART = 2;
    static constexpr int32_t MAX_HEART = 24;
    static constexpr uint32_t DEFAULT_HERO_ID = 100001;

    HeroData() = default;

    // New record for a run of `game` (its counters pick the starting bombs).
    void Init(uint32_t heroId, const Game& game);
    // Hero level stats; with `init` the stats are made anew.
    void SetUpgradeAttr(bool init, const Game& game);
    void OnLoaded() { isFromLoad = true; }
    // Releases the held items.
    void Dispose();
    // Ends the run: a new run state at home. The advertisement owed for a
    // revive comes with the advertisement service.
    void GoHome(bool needShowPlayData);


    framework::FluidStat* hp() const { return hp_.get(); }
    void set_hp(std::unique_ptr<framework::FluidStat> v) { hp_ = std::move(v); }
    framework::FluidStat* armour() const { return armour_.get(); }
    void set_armour(std::unique_ptr<framework::FluidStat> v) { armour_ = std::move(v); }
    framework::FixedStat* luck() const { return luck_.get(); }
    void set_luck(std::unique_ptr<framework::FixedStat> v) { luck_ = std::move(v); }

    const std::shared_ptr<ItemData>& activeItem() const { return activeItem_; }
    // Holds the item; an item without a charge gets one of its row's recharge
    // (and a durability of its row's maximum).
    void set_activeItem(std::shared_ptr<ItemData> item);

    int32_t coin() const { return coin_; }
    // Coins stay within 0..99.
    void set_coin(int32_t v);

    // Not saved.
    bool waitSwitchAvatar = false;
    bool isFromLoad = false;
    int32_t abilityOfOpenGreenCrystalGate = 0;
    bool HasCtrBombAbility = false;

    // Saved.
    std::shared_ptr<ItemData> clothesData;
    std::shared_ptr<ItemData> weaponData;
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
    std::unique_ptr<framework::FluidStat> hp_, armour_;
    std::unique_ptr<framework::FixedStat> luck_;
    int32_t coin_ = 0;
    std::shared_ptr<ItemData> activeItem_;
};

}  // namespace Tamble
