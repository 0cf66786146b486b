#include "hero/HeroData.h"

#include <algorithm>

#include "app/Game.h"
#include "table.pb.h"

namespace Tamble {

void HeroData::set_coin(int32_t v) {
    coin_ = std::clamp(v, 0, 99);
}

void HeroData::set_activeItem(std::shared_ptr<ItemData> item) {
    activeItem_ = std::move(item);
    if (!activeItem_) return;
    const Table::ITEM* row = activeItem_->iTbl();
    if (!activeItem_->energy)
        activeItem_->energy = std::make_unique<framework::FluidStat>(row ? row->recharge() : 0, false);
    if (!activeItem_->durability)
        activeItem_->durability =
            std::make_unique<framework::FluidStat>(row ? row->durability_max() : 0, false);
    // The charge handler and the HUD slot refresh come with the hero and the HUD.
}

void HeroData::Init(uint32_t id, const Game& game) {
    heroId = id == 0 ? DEFAULT_HERO_ID : id;
    SetUpgradeAttr(true, game);
    set_armour(std::make_unique<framework::FluidStat>(0, true));
    set_luck(std::make_unique<framework::FixedStat>(0));
    bomb = game.tryCount > 1 ? 1 : 0;
    set_coin(0);
    greenCrystal = 1;
    itemPoolManager = std::make_shared<ItemPoolManager>();
    // Pool building, the starting weapon and the HUD refresh need the item
    // tables and the HUD; they come with the hero and item work.
}

void HeroData::SetUpgradeAttr(bool init, const Game& game) {
    // Values of a hero without an owned-hero entry or a HERO row.
    int32_t hpValue = 6, atkValue = 10, defValue = 0, critValue = 10, critDamageValue = 0;
    (void)game;  // the HERO row lookup by (id, level) comes with the hero tables
    if (init || !hp_) {
        hp_ = std::make_unique<framework::FluidStat>(hpValue, false);
        hp_->set_baseMax(MAX_HEART);
        atk_ = std::make_unique<framework::FixedStat>(atkValue);
        def_ = std::make_unique<framework::FixedStat>(defValue);
        crit_ = std::make_unique<framework::FixedStat>(critValue);
        critDamage_ = std::make_unique<framework::FixedStat>(critDamageValue);
        return;
    }
    hp_->SetBase(hpValue);
    hp_->SetCurrent(hpValue);
    atk_->SetBase(atkValue);
    def_->SetBase(defValue);
    crit_->SetBase(critValue);
    critDamage_->SetBase(critDamageValue);
}

void HeroData::GoHome(bool needShowPlayData) {
    const auto& game = Game::current();
    if (game) game->Reset(false, needShowPlayData);
}

void HeroData::Dispose() {
    // Ending each item's effect comes with the item effects.
    passiveItemList.clear();
}

}  // namespace Tamble
