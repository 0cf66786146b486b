/*
 * Paces extra monsters into an unfinished boss room and follows each from arrival to death. Update
 * accumulates game time, asks Due whether the next plan entry may start, and launches the room's
 * loading routine for it. The room's onInitMonster event later brings the monster back to
 * OnInitMonster, which hooks its death and moves it to a random gate. Those death hooks lower
 * monsterCount, which Due compares with the plan's limit, so a kill can make room for the next
 * entry.
 */
#include "dungeon/BossRoomCreateMonster.h"

#include <cmath>
#include <memory>

#include "app/Game.h"
#include "dungeon/Room.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/script/PatchSlot.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/core/CoroutineManager.h"
#include "framework/scene/Level.h"
#include "monsters/Monster.h"
#include "monsters/MonsterData.h"
#include "monsters/MovementTasks.h"
#include "tables/OtherTableManagers.h"

namespace Tamble {

namespace {
// Null when no game is running or it has no current room, so callers test the result before using
// it.
Room* CurrentRoom() {
    const auto& game = Game::current();
    return game ? game->curRoom() : nullptr;
}
}  // namespace

void BossRoomCreateMonster::Awake() {
    TAMBLE_PATCH(void, "Tamble.BossRoomCreateMonster.Awake", this);
    const auto& game = Game::current();
    const int32_t chapter = game ? game->curChapterIndex : 0;
    mtbl = BossRoomCreateMonsterTableManager::Instance().TryGetValue(chapter, false);
    // A plan without a positive interval would pour every monster in on the first frames.
    if (mtbl && mtbl->start_time() <= 0) {
        engine::Log::Error("BOSS_ROOM_CREATE_MONSTER chapter " + std::to_string(chapter) + ": start_time " +
                           std::to_string(mtbl->start_time()) + " <= 0, no reinforcements");
        // Due divides by start_time and relies on this check. Without a plan Update starts
        // nothing, but OnInitMonster still handles arriving monsters.
        mtbl = nullptr;
    }
    passTime = 0.0f;
    if (Room* room = CurrentRoom()) {
        room->onInitMonster.Remove(this, "OnInitMonster");
        room->onInitMonster.Add(this, "OnInitMonster", [this](MonsterData* md) { OnInitMonster(md); });
    }
}

void BossRoomCreateMonster::OnDestroy() {
    TAMBLE_PATCH(void, "Tamble.BossRoomCreateMonster.OnDestroy", this);
    if (Room* room = CurrentRoom()) room->onInitMonster.Remove(this, "OnInitMonster");
}

// Needs a non-null mtbl, which Update checks first. Elapsed intervals set how many entries may
// have started: with start_time 10 and passTime 25, floor(2.5) is 2, so indexes 0 and 1 are due
// and index 2 waits until 30. Time keeps running while max_monster blocks, so the backlog stays
// due.
bool BossRoomCreateMonster::Due() const {
    TAMBLE_PATCH(bool, "Tamble.BossRoomCreateMonster.Due", this);
    const float step = static_cast<float>(mtbl->start_time());
    return passTime > step && static_cast<float>(curMonsterIndex) < std::floor(passTime / step) &&
           monsterCount < mtbl->max_monster() && curMonsterIndex < mtbl->list_monster_id_size();
}

void BossRoomCreateMonster::Update() {
    TAMBLE_PATCH(void, "Tamble.BossRoomCreateMonster.Update", this);
    Room* room = CurrentRoom();
    // Comes before the plan check so that an idle component also removes its object once the room
    // is passed or left.
    if (!room || room->sceneType() != Room::SCENE_TYPE_BOSS || room->pre_passed || room->passed) {
        engine::Destroy(gameObject());
        return;
    }
    if (!mtbl) return;
    passTime += engine::Time::deltaTime();
    if (!Due()) return;
    // At most one per frame: due reinforcements that waited for a free slot follow one by one.
    const uint32_t id = mtbl->list_monster_id(curMonsterIndex);
    curMonsterIndex += 1;
    std::make_shared<framework::CorTask>(room->LoadMonster(id, 1), true);
    // Counted at the request, not on arrival, so a monster still loading already holds its slot.
    monsterCount += 1;
}

void BossRoomCreateMonster::OnInitMonster(MonsterData* md) {
    TAMBLE_PATCH(void, "Tamble.BossRoomCreateMonster.OnInitMonster", this, md);
    framework::AvatarBase* avatar = md ? md->LiveAvatar() : nullptr;
    // Bosses and avatars without the enemy tag leave here, before they can use up a list_drop
    // entry or get a death hook.
    if (!avatar || md->IsBoss() || avatar->gameObject()->tag.str().find("TagEnemy") == std::string::npos) return;
    // The monster may die after this component is gone.
    engine::Ref<BossRoomCreateMonster> self = this;
    // Drops go by order of arrival, not by curMonsterIndex: with list_drop {0, 1} the first
    // arrival leaves nothing and the second a half heart. Arrivals past the list's end drop
    // nothing.
    if (mtbl && PassInitCount < mtbl->list_drop_size() && mtbl->list_drop(PassInitCount) != 0)
        avatar->onAvatarDead.Add(this, "DropItem", [self](framework::AvatarBase* a) {
            if (self) self->DropItem(a);
        });
    PassInitCount += 1;
    avatar->onAvatarDead.Add(this, "OnMonsterDead", [self](framework::AvatarBase* a) {
        if (self) self->OnMonsterDead(a);
    });
    if (auto* monster = dynamic_cast<Monster*>(avatar)) monster->SetWakeup(true);
    framework::Level* level = framework::Level::Instance.get();
    if (!level || level->gateList.empty()) return;
    const auto& gate = level->gateList[static_cast<size_t>(
        engine::Random::Range(0, static_cast<int32_t>(level->gateList.size())))];
    // A level without that gate keeps the monster where it was placed.
    if (gate) PlaceAvatar(avatar, gate->transform()->position());
}

void BossRoomCreateMonster::DropItem(framework::AvatarBase* avatar) {
    TAMBLE_PATCH(void, "Tamble.BossRoomCreateMonster.DropItem", this, avatar);
    dropNumber += 1;
    Room* room = CurrentRoom();
    if (room && avatar) room->DropItem(kHalfRedHeartId, avatar->transform()->position(), false);
}

void BossRoomCreateMonster::OnMonsterDead(framework::AvatarBase* /*avatar*/) {
    TAMBLE_PATCH(void, "Tamble.BossRoomCreateMonster.OnMonsterDead", this);
    monsterCount -= 1;
}

}  // namespace Tamble
