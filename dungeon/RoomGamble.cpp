/*
 * Lays out the row's items along the x axis, sets up the gambling machines among them for the
 * current chapter, and passes the room as soon as it has loaded, since there is no fight to win.
 */
#include "dungeon/RoomGamble.h"

#include "app/Game.h"
#include "engine/script/PatchSlot.h"
#include "framework/gameplay/random/ItemEntityRandom.h"
#include "framework/scene/Level.h"
#include "hero/HeroData.h"
#include "items/ItemPoolManager.h"
#include "table.pb.h"
#include "tables/ItemTableManager.h"

namespace Tamble {

// Integer division pairs the slots and odd ones go to the negative side: n = 4 gives 4, and n = 5
// also halves to 2, giving -4.
float RoomGamble::SlotOffset(int32_t n) {
    TAMBLE_PATCH(float, "Tamble.RoomGamble.SlotOffset", n);
    const float x = static_cast<float>((n / 2) * 2);
    return n % 2 == 1 ? -x : x;
}

void RoomGamble::LoadLevelConfig() {
    TAMBLE_PATCH(void, "Tamble.RoomGamble.LoadLevelConfig", this);
    const Table::SCENE* row = sTbl();
    if (row == nullptr) return;
    framework::Level* level = framework::Level::Instance.get();
    const glm::vec3 centre = level ? level->centerPos() : glm::vec3(0.0f);
    const auto& game = Game::current();
    // Without a running game the first chapter's setup is used.
    const int32_t chapterIndex = game ? game->curChapterIndex : 0;
    int32_t n = 1;
    for (const uint32_t id : row->item_list_noraml()) {
        if (id == ItemPoolManager::LEVEL_CONFIG_ITEM_ID) continue;  // takes no slot
        const glm::vec3 at = centre + glm::vec3(SlotOffset(n), 0.0f, 0.0f);
        std::shared_ptr<ItemData> item = id == ItemPoolManager::LEVEL_CONFIG_CONSUMABLE_ID
                                             ? ItemPoolManager::DropConsumable_Gamble(at)
                                             : DropItem(id, at, false);
        // Counted before the null check, so a failed drop leaves a gap and the later items keep
        // their places.
        n += 1;
        if (!item) continue;
        auto* machine = dynamic_cast<framework::MachineEntityRandom*>(item->ItemRandom());
        const auto* list = machine ? machine->MachineList() : nullptr;
        if (list == nullptr) continue;
        // A chapter beyond the list, or an entry of 0, leaves the machine's own DoWrolkNumber
        // untouched.
        if (chapterIndex >= 0 && chapterIndex < list->size() && list->Get(chapterIndex) != 0) {
            if (const Table::MACHINE_BOMB* setup = MachineBombTableManager::Instance().TryGetValue(list->Get(chapterIndex)))
                machine->DoWrolkNumber = setup->wroknumber();
        }
        // Lets the worn-out prize come from the seed's list.
        machine->OwnerIsRoom = true;
    }
}

engine::Routine RoomGamble::OnLevelLoadRes() {
    TAMBLE_PATCH_CO("Tamble.RoomGamble.OnLevelLoadRes", this);
    engine::Routine base = Room::OnLevelLoadRes();
    co_await std::move(base);
    // Later visits stop here, so the pass action and the recharge are granted once.
    if (passed) co_return;
    SetPassed();
    if (HeroData* hero = Game::curHeroData()) {
        hero->Action(ActionType::PassRoom);
        hero->RechargeActiveItem(false, ActionType::PassRoom);
    }
}

}  // namespace Tamble
