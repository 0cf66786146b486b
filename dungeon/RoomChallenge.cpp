/*
 * Runs the challenge fight as a chain of waves. PickUpItem shuts the gates and loads the first
 * wave; OnLevelPassed then steps curMonsterListIdx and either loads the next wave or, when none is
 * left, passes the room, pays and saves. GetMonsterList turns that index into a list of the design
 * row, so the loading and the end of the chain both hang on it. bTrigger marks a started fight and
 * lets OnLevelLoadRes begin it again. The last functions are the hooks in which the two kinds of
 * room differ.
 */
#include "dungeon/RoomChallenge.h"

#include <memory>
#include <vector>

#include "app/Game.h"
#include "dungeon/DungeonWindows.h"
#include "dungeon/RoomBossChallenge.h"
#include "engine/script/PatchSlot.h"
#include "framework/core/CoroutineManager.h"
#include "framework/scene/Level.h"
#include "hero/HeroData.h"
#include "hero/HeroServices.h"
#include "items/ItemPoolManager.h"
#include "table.pb.h"

namespace Tamble {

namespace {
// The vector is taken by value so that the coroutine owns the routines itself and does not depend
// on the caller's variable while suspended.
engine::Routine AllOf(std::vector<engine::Routine> tasks) {
    engine::Routine all = framework::CoroutineManager::DoIEnumerators_IE(std::move(tasks), true);
    co_await std::move(all);
}

glm::vec3 LevelCentre() {
    framework::Level* level = framework::Level::Instance.get();
    return level ? level->centerPos() : glm::vec3(0.0f);
}
}  // namespace

// Index 3 falls to the default and yields null, which is how the chain ends after a third wave.
const google::protobuf::RepeatedPtrField<Table::MonsterInfo>* RoomChallengeBase::GetMonsterList() const {
    TAMBLE_PATCH(const google::protobuf::RepeatedPtrField<Table::MonsterInfo>*,
                 "Tamble.RoomChallengeBase.GetMonsterList", this);
    const Table::SCENE* row = sTbl();
    if (!row) return nullptr;
    switch (curMonsterListIdx) {
        case 0:
            return &row->monster_list();
        case 1:
            return &row->monster_list2();
        case 2:
            return &row->monster_list3();
        default:
            return nullptr;
    }
}

// An empty list ends the chain just as a missing one does: if monster_list2 is empty,
// monster_list3 is not reached.
bool RoomChallengeBase::HasMonsterList() const {
    TAMBLE_PATCH(bool, "Tamble.RoomChallengeBase.HasMonsterList", this);
    const auto* wave = GetMonsterList();
    return wave && !wave->empty();
}

void RoomChallengeBase::LoadLevelConfig() {
    TAMBLE_PATCH(void, "Tamble.RoomChallengeBase.LoadLevelConfig", this);
    const Table::SCENE* row = sTbl();
    if (!row) return;
    const glm::vec3 at = LevelCentre();
    // Two ids are placeholders that draw from the pools of the room's kind through the virtual
    // hooks; other ids are dropped as they are, all at the same spot.
    for (uint32_t id : row->item_list_noraml()) {
        if (id == ItemPoolManager::LEVEL_CONFIG_CONSUMABLE_ID)
            DropKindConsumable(at);
        else if (id == ItemPoolManager::LEVEL_CONFIG_ITEM_ID)
            DropKindItem(at);
        else
            DropItem(id, at, false);
    }
}

void RoomChallengeBase::PickUpItem() {
    TAMBLE_PATCH(void, "Tamble.RoomChallengeBase.PickUpItem", this);
    // Both kinds refuse once bTrigger is set, so picking up another item during the fight does not
    // restart the waves.
    if (!CanStartFight()) return;
    // Not saved here: the next save point stores the started fight.
    bTrigger = true;
    curMonsterListIdx = 0;
    HideGates();
    std::make_shared<framework::CorTask>(LoadMonsters(), true);
}

engine::Routine RoomChallengeBase::OnLevelLoadRes() {
    TAMBLE_PATCH_CO("Tamble.RoomChallengeBase.OnLevelLoadRes", this);
    engine::Routine base = Room::OnLevelLoadRes();
    co_await std::move(base);
    // A fight cut short by leaving or a reload starts again from the first wave.
    if (!passed && bTrigger) {
        curMonsterListIdx = 0;
        HideGates();
        engine::Routine load = LoadMonsters();
        co_await std::move(load);
    }
}

engine::Routine RoomChallengeBase::LoadMonsters() {
    TAMBLE_PATCH_CO("Tamble.RoomChallengeBase.LoadMonsters", this);
    // Copied again for each wave, so changes made to the list during the wave before do not carry
    // over.
    if (RefillsSpawnPoints())
        if (framework::Level* level = framework::Level::Instance.get()) spawnPosList = level->spawnPosList;
    engine::Routine clear = Room::LoadMonsters();
    co_await std::move(clear);
    if (HasMonsterList()) {
        // Remembered because the index can move on while the loads below are suspended; the check
        // after them must judge only the wave it started.
        const int32_t wave = curMonsterListIdx;
        // Shared with the handler, so the counter stays valid for as long as either side holds it.
        auto arrived = std::make_shared<int32_t>(0);
        onInitMonster.Add(this, "CountWave", [arrived](MonsterData*) { ++*arrived; });
        std::vector<engine::Routine> tasks;
        for (const Table::MonsterInfo& entry : *GetMonsterList())
            tasks.push_back(Room::LoadMonster(entry.id(), static_cast<int32_t>(entry.count())));
        engine::Routine all = AllOf(std::move(tasks));
        co_await std::move(all);
        // Each wave adds its own handler and counter, so the old handler must go before the next
        // wave adds one under the same name.
        onInitMonster.Remove(this, "CountWave");
        // A wave none of whose monsters loaded counts as beaten; the gates would stay shut otherwise.
        if (*arrived == 0 && wave == curMonsterListIdx && !passed) OnLevelPassed();
    } else if (curMonsterListIdx > 0) {
        OnLevelPassed();
    }
}

void RoomChallengeBase::OnLevelPassed() {
    TAMBLE_PATCH(void, "Tamble.RoomChallengeBase.OnLevelPassed", this);
    // With two filled lists the first call moves 0 to 1 and loads the second wave; the next moves
    // 1 to 2, finds monster_list3 empty and goes on to the pay-out.
    curMonsterListIdx += 1;
    if (HasMonsterList()) {
        std::make_shared<framework::CorTask>(LoadMonsters(), true);
        return;
    }
    SetPassed();
    DropKindConsumable(lastMonsterPos);
    ShowGates();
    DungeonWindows::Get().PopMap();
    if (HeroData* hero = Game::curHeroData()) {
        hero->Action(ActionType::PassRoom);
        hero->RechargeActiveItem(false, ActionType::PassRoom);
    }
    HeroServices::Achievement(PassAchievement(), 1);
    // Saving comes last, after the pass, the drop and the recharge have been carried out.
    Game::Save(PassSaveTag(), true);
}

// Without a first wave no fight can start here, so there is no reason to hold the map back.
bool RoomChallenge::showMapOnLoaded() const {
    TAMBLE_PATCH(bool, "Tamble.RoomChallenge.showMapOnLoaded", this);
    const Table::SCENE* row = sTbl();
    return passed || !row || row->monster_list().empty();
}

// Entries with counts 2 and 3 give 5; once the index is past the last wave the sum is 0.
int32_t RoomChallenge::MonsterCount() const {
    TAMBLE_PATCH(int32_t, "Tamble.RoomChallenge.MonsterCount", this);
    int32_t total = 0;
    if (const auto* wave = GetMonsterList())
        for (const Table::MonsterInfo& entry : *wave) total += static_cast<int32_t>(entry.count());
    return total;
}

bool RoomChallenge::CanStartFight() const {
    TAMBLE_PATCH(bool, "Tamble.RoomChallenge.CanStartFight", this);
    const Table::SCENE* row = sTbl();
    return !bTrigger && !passed && row && !row->monster_list().empty();
}

// Serves both the consumable placeholder of the row and the payment after the last wave.
std::shared_ptr<ItemData> RoomChallenge::DropKindConsumable(glm::vec3 at) {
    TAMBLE_PATCH(std::shared_ptr<ItemData>, "Tamble.RoomChallenge.DropKindConsumable", this, at);
    return ItemPoolManager::DropConsumable_Challenge(at);
}

std::shared_ptr<ItemData> RoomChallenge::DropKindItem(glm::vec3 at) {
    TAMBLE_PATCH(std::shared_ptr<ItemData>, "Tamble.RoomChallenge.DropKindItem", this, at);
    return ItemPoolManager::DropItem_Challenge(at);
}

bool RoomBossChallenge::CanStartFight() const {
    TAMBLE_PATCH(bool, "Tamble.RoomBossChallenge.CanStartFight", this);
    const Table::SCENE* row = sTbl();
    return !bTrigger && row && !row->monster_list().empty();
}

std::shared_ptr<ItemData> RoomBossChallenge::DropKindConsumable(glm::vec3 at) {
    TAMBLE_PATCH(std::shared_ptr<ItemData>, "Tamble.RoomBossChallenge.DropKindConsumable", this, at);
    return ItemPoolManager::DropConsumable_BossChallenge(at);
}

std::shared_ptr<ItemData> RoomBossChallenge::DropKindItem(glm::vec3 at) {
    TAMBLE_PATCH(std::shared_ptr<ItemData>, "Tamble.RoomBossChallenge.DropKindItem", this, at);
    return ItemPoolManager::DropItem_BossChallenge(at);
}

}  // namespace Tamble
