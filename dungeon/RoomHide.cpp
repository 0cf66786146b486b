#include "dungeon/RoomHide.h"

#include "engine/script/PatchSlot.h"
#include "framework/scene/Level.h"
#include "hero/HeroData.h"
#include "app/Game.h"
#include "items/ItemPoolManager.h"
#include "table.pb.h"
#include "tables/ItemTableManager.h"

namespace Tamble {

namespace {
glm::vec3 LevelCentre() {
    framework::Level* level = framework::Level::Instance.get();
    return level ? level->centerPos() : glm::vec3(0.0f);
}
}  // namespace

void RoomHide::LoadLevelConfig() {
    TAMBLE_PATCH(void, "Tamble.RoomHide.LoadLevelConfig", this);
    const Table::SCENE* row = sTbl();
    if (row == nullptr) return;
    const glm::vec3 centre = LevelCentre();
    size_t i = 0;
    for (const uint32_t id : row->item_list_noraml()) {
        glm::vec3 at = centre;
        // Only the first 14 offsets are used: the 15th item and later lie at the centre.
        if (i < 14) at += itemPost[i++];
        if (id == ItemPoolManager::LEVEL_CONFIG_CONSUMABLE_ID) {
            ItemPoolManager::DropConsumable_HideRoom(at);
        } else if (id == ItemPoolManager::LEVEL_CONFIG_ITEM_ID) {
            ItemPoolManager::DropItem_HideRoom(at);
        } else if (id == Table::ITEM_TYPE_CARD) {
            ItemPoolManager::DropConsumable_Card(at);
        } else if (const Table::ITEM* item = ItemTableManager::Instance().TryGetValue(id, false)) {
            // The row's kind is dropped, which is the id of the pickups whose id is their kind.
            DropItem(static_cast<uint32_t>(item->item_type()), at, false);
        }
    }
}

engine::Routine RoomHide::OnLevelLoadRes() {
    TAMBLE_PATCH_CO("Tamble.RoomHide.OnLevelLoadRes", this);
    engine::Routine base = Room::OnLevelLoadRes();
    co_await std::move(base);
    if (passed) co_return;
    SetPassed();
    if (HeroData* hero = Game::curHeroData()) {
        hero->Action(ActionType::PassRoom);
        hero->RechargeActiveItem(false, ActionType::PassRoom);
    }
}

}  // namespace Tamble
