/*
 * Opens a shop for a green crystal and stocks it on its first load. The passed flag limits the
 * goods and the hero's pass action to that load, while the price tags are refreshed on each load,
 * after any new goods are laid out. An advertisement offer may join the goods, with a chance that
 * falls as the hero's count of earlier offers grows.
 */
#include "dungeon/RoomShop.h"

#include "app/Game.h"
#include "app/services/SDKMgr.h"
#include "engine/core/Random.h"
#include "engine/script/PatchSlot.h"
#include "framework/scene/Level.h"
#include "hero/HeroData.h"
#include "items/ItemPoolManager.h"
#include "items/ItemUi.h"
#include "table.pb.h"

namespace Tamble {

bool RoomShop::TryToUnlock(bool free) {
    TAMBLE_PATCH(bool, "Tamble.RoomShop.TryToUnlock", this, free);
    return UnlockForGreenCrystal(static_cast<int32_t>(ActionType::UnlockRoomShop), free);
}

engine::Routine RoomShop::OnLevelLoadRes() {
    TAMBLE_PATCH_CO("Tamble.RoomShop.OnLevelLoadRes", this);
    engine::Routine base = Room::OnLevelLoadRes();
    co_await std::move(base);
    if (!passed) {
        // Set before the goods are made, so a later load finds the room passed and does not stock
        // it again.
        SetPassed();
        CreatGoods();
        if (HeroData* hero = Game::curHeroData()) {
            hero->Action(ActionType::PassRoom);
            hero->RechargeActiveItem(false, ActionType::PassRoom);
        }
    }
    ItemUi::Get().RefreshPriceTags();
}

float RoomShop::AdsOfferChance(int32_t offersPlaced) {
    TAMBLE_PATCH(float, "Tamble.RoomShop.AdsOfferChance", offersPlaced);
    // A count of 0 gives 0.7, 1 gives 0.1, and 2 or more gives 0.
    if (offersPlaced <= 0) return 0.7f;
    if (offersPlaced == 1) return 0.1f;
    return 0.0f;
}

void RoomShop::CreatGoods() {
    TAMBLE_PATCH(void, "Tamble.RoomShop.CreatGoods", this);
    framework::Level* level = framework::Level::Instance.get();
    const glm::vec3 c = level ? level->centerPos() : glm::vec3(0.0f);
    // Three pool draws stand in one row at z -3.3 and three fixed attribute items in another at z
    // 5.5, all relative to the centre.
    ItemPoolManager::DropConsumable_Shop(c + glm::vec3(-3.0f, 0.0f, -3.3f));
    ItemPoolManager::DropConsumable_Shop(c + glm::vec3(0.0f, 0.0f, -3.3f));
    ItemPoolManager::DropItem_Shop(c + glm::vec3(3.0f, 0.0f, -3.3f));
    DropItem(ItemPoolManager::ADD_CRIT_ID, c + glm::vec3(0.0f, 0.0f, 5.5f), true);
    DropItem(ItemPoolManager::ADD_LUCKY_ID, c + glm::vec3(-3.0f, 0.0f, 5.5f), true);
    DropItem(ItemPoolManager::ADD_ATTACK_ID, c + glm::vec3(3.0f, 0.0f, 5.5f), true);
    if (!SDKMgr::ShowAd()) return;
    HeroData* hero = Game::curHeroData();
    if (hero == nullptr) return;
    const float p = AdsOfferChance(hero->shopAdsDropCount);
    if (p <= 0.0f) return;  // no draw once two offers were placed
    // Unseeded: the offer is no part of the run's replay.
    if (engine::Random::value() < p) {
        DropItem(Table::ITEM_TYPE_SHOP_ADS, c, false);
        // Kept on the hero, so the count carries over to the next shop; only a placed offer raises
        // it.
        hero->shopAdsDropCount += 1;
    }
}

}  // namespace Tamble
