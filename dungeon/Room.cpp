#include "dungeon/Room.h"

#include <algorithm>

#include "app/Game.h"
#include "dungeon/Chapter.h"
#include "dungeon/Gate.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/script/PatchSlot.h"
#include "engine/core/ResetRegistry.h"
#include "engine/core/Time.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/scene/Level.h"
#include "hero/HeroHud.h"
#include "monsters/Monster.h"
#include "monsters/MonsterData.h"
#include "monsters/MonsterSpawn.h"
#include "monsters/MovementTasks.h"
#include "tables/DungeonTableManagers.h"
#include "tables/ItemTableManager.h"
#include "table.pb.h"

namespace Tamble {

TAMBLE_REGISTER_RESET("dungeon.room.sceneSide", [] {
    Room::placePickup = nullptr;
    Room::shatterClearedProps = nullptr;
});

Room::Room(Vec p, int32_t id, const std::shared_ptr<Chapter>& owner, SceneType kind)
    : pos(p), roomID(id), chapter(owner) {
    TAMBLE_PATCH_CTOR("Tamble.Room.Room", this, p, id, owner, kind);
    if (owner) difficulty = owner->difficulty();
    // The scene-row draw comes before the room's stream is seeded; kept so saved runs replay.
    const Table::SCENE* row = SceneTableManager::Instance().GetRandomSceneTable(ChapterNumber(), kind, difficulty);
    if (row) set_sceneID(SceneTableManager::RowKey(*row));
}

int32_t Room::ChapterNumber() const {
    TAMBLE_PATCH(int32_t, "Tamble.Room.ChapterNumber", this);
    const auto owner = chapter.lock();
    return owner ? owner->chapterID() : 0;
}

void Room::set_sceneID(int64_t key) {
    TAMBLE_PATCH(void, "Tamble.Room.set_sceneID", this, key);
    auto& scenes = SceneTableManager::Instance();
    _sceneID = key;
    // A stale key that keeps drawing stale rows cannot happen (drawn rows are in the table), but
    // the loop is bounded all the same.
    for (int guard = 0; guard < 1024; ++guard) {
        if (_sceneID == 0) {
            _sTbl = nullptr;
            return;
        }
        if ((_sTbl = scenes.TryGetValue(_sceneID, false))) return;
        // The tables changed since the save was written: a fresh row of the same kind.
        _sTbl = scenes.GetRandomSceneTable(ChapterNumber(), sceneType(), difficulty);
        if (_sTbl == nullptr) return;  // the stale key stays stored
        _sceneID = SceneTableManager::RowKey(*_sTbl);
    }
}

void Room::SetTableID(uint32_t id) {
    TAMBLE_PATCH(void, "Tamble.Room.SetTableID", this, id);
    set_sceneID(SceneTableManager::MakeKey(ChapterNumber(), sceneType(), difficulty, id));
}

std::shared_ptr<ItemData> Room::DropItem(uint32_t id, glm::vec3 position, bool goods) {
    TAMBLE_PATCH(std::shared_ptr<ItemData>, "Tamble.Room.DropItem", this, id, position, goods);
    if (HeroData* hero = Game::curHeroData()) hero->BeforeDropItem(id);
    const Table::ITEM* row = ItemTableManager::Instance().TryGetValue(id, false);
    if (row == nullptr) return nullptr;
    const auto& game = Game::current();
    if (row->item_type() == Table::ITEM_TYPE_GOLD && game && game->curChapterIndex == 0) return nullptr;
    auto item = std::make_shared<ItemData>(id, position);
    item->sellingGoods = goods;
    itemDataList.push_back(item);
    return item;
}

void Room::ReDropItem(const std::shared_ptr<ItemData>& data, std::optional<glm::vec3> startPos,
                      const std::string& component) {
    TAMBLE_PATCH(void, "Tamble.Room.ReDropItem", data, startPos, component);
    const auto& game = Game::current();
    Room* room = game ? game->curRoom() : nullptr;
    if (room == nullptr || !data) return;
    if (placePickup && !placePickup(*data, startPos, component)) return;
    auto& list = room->itemDataList;
    if (std::find(list.begin(), list.end(), data) == list.end()) list.push_back(data);
    HeroHud::Call(HeroHud::Get().refreshMapRoom);
}

void Room::RemoveItem(const std::shared_ptr<ItemData>& data) {
    TAMBLE_PATCH(void, "Tamble.Room.RemoveItem", data);
    const auto& game = Game::current();
    Room* room = game ? game->curRoom() : nullptr;
    if (room == nullptr) return;
    auto& list = room->itemDataList;
    if (auto it = std::find(list.begin(), list.end(), data); it != list.end()) list.erase(it);
    HeroHud::Call(HeroHud::Get().refreshMapRoom);
}

void Room::SetPassed() {
    TAMBLE_PATCH(void, "Tamble.Room.SetPassed", this);
    if (!passed) {
        const auto& game = Game::current();
        if (game && game->playDataStatistics) {
            const SceneType kind = sceneType();
            if (kind == SCENE_TYPE_START || kind == SCENE_TYPE_NORMAL)
                game->playDataStatistics->cleanRoomCnt += 1;
            else
                game->playDataStatistics->cleanSpecialRoomCnt += 1;
        }
        if (game && game->GetAttrNodeDataById(kAttrNodeRoomClean) && shatterClearedProps) shatterClearedProps(*this);
    }
    pre_passed = true;
    passed = true;
}

bool Room::UnlockForGreenCrystal(int32_t cause, bool free) {
    TAMBLE_PATCH(bool, "Tamble.Room.UnlockForGreenCrystal", this, cause, free);
    if (!free) {
        HeroData* hero = Game::curHeroData();
        if (!hero || !hero->ChangeGreenCrystal(static_cast<ActionType>(cause), -1)) return false;
    }
    locked = false;
    return true;
}

void Room::ShowGates() {
    TAMBLE_PATCH(void, "Tamble.Room.ShowGates", this);
    m_IsGateShowed = true;
    Gate::ShowGates();
}

void Room::HideGates() {
    TAMBLE_PATCH(void, "Tamble.Room.HideGates", this);
    m_IsGateShowed = false;
    Gate::HideGates();
}

void Room::TryAutoUnlockGates() {
    TAMBLE_PATCH(void, "Tamble.Room.TryAutoUnlockGates", this);
    Gate::TryAutoUnlockGates();
}

engine::Routine Room::OnLevelLoadRes() {
    TAMBLE_PATCH_CO("Tamble.Room.OnLevelLoadRes", this);
    // Every room opens on load; kinds that keep the hero in hide the gates again in their own steps.
    locked = false;
    TryAutoUnlockGates();
    ShowGates();
    lastMonsterPos = glm::vec3(0.0f);
    // Copy: rebuilding a pickup may move its record in the list.
    const std::vector<std::shared_ptr<ItemData>> items = itemDataList;
    for (const auto& item : items)
        if (item) item->CreatSceneItem();
    // The standing props come back with the prop objects.
    if (!entered) LoadLevelConfig();
    co_await engine::NextFrame{};
}

void Room::OnLoadEnd() {
    TAMBLE_PATCH(void, "Tamble.Room.OnLoadEnd", this);
    enterTime = engine::Time::time();
    entered = true;
    Game::Save("Room.OnLoadEnd", true);
}

void Room::OnExit() {
    TAMBLE_PATCH(void, "Tamble.Room.OnExit", this);
    if (enterTime == 0.0f) return;  // left before its load finished
    const auto& game = Game::current();
    if (game && game->playDataStatistics)
        game->playDataStatistics->gameTime += static_cast<int64_t>(engine::Time::time() - enterTime);
    enterTime = 0.0f;
}

}  // namespace Tamble

namespace Tamble {

engine::Routine Room::LoadMonsters() {
    TAMBLE_PATCH_CO("Tamble.Room.LoadMonsters", this);
    // Copy: a destroyed monster takes itself out of the list.
    const std::vector<MonsterData*> left = enemyDataList;
    for (MonsterData* md : left)
        if (framework::AvatarBase* av = md ? md->LiveAvatar() : nullptr) engine::Destroy(av->gameObject());
    enemyDataList.clear();
    co_return;
}

int Room::GetSpawnPosWeight(glm::vec3 pos, glm::vec3 center) {
    TAMBLE_PATCH(int, "Tamble.Room.GetSpawnPosWeight", pos, center);
    const glm::vec3 d = pos - center;
    const float d2 = d.x * d.x + d.y * d.y + d.z * d.z;
    if (d2 < 0.01f) return 100000000;
    return static_cast<int>(1000000.0f / d2);
}

glm::vec3 Room::DrawSpawnPos(std::vector<glm::vec3>& points, glm::vec3 center) {
    TAMBLE_PATCH(glm::vec3, "Tamble.Room.DrawSpawnPos", points, center);
    // One pass with a running total; the last point that wins its draw is taken.
    size_t chosen = 0;
    int total = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const int w = GetSpawnPosWeight(points[i], center);
        if (engine::Random::Range(0, total + w) >= total) chosen = i;
        total += w;
    }
    const glm::vec3 p = points[chosen];
    points.erase(points.begin() + static_cast<std::ptrdiff_t>(chosen));
    return p;
}

engine::Routine Room::LoadMonster(uint32_t id, int32_t count, std::optional<glm::vec3> pos) {
    TAMBLE_PATCH_CO("Tamble.Room.LoadMonster", this, id, count, pos);
    const int group = monsterGroupIndex++;
    auto pending = std::make_shared<int>(std::max(count, 0));
    for (int32_t i = 0; i < count; ++i) {
        Tamble::LoadMonster(id, glm::vec3(0.0f), this, [this, group, pos, pending](Monster* m) {
            --*pending;
            if (!m) return;
            // A late load for a cleared boss room places nothing.
            if (sceneType() == SCENE_TYPE_BOSS && pre_passed) {
                engine::Destroy(m->gameObject());
                return;
            }
            m->SetGroupIndex(group);
            auto* md = dynamic_cast<MonsterData*>(m->avatarData());
            if (md && md->IsBoss()) return;  // already at the level centre
            framework::Level* level = framework::Level::Instance.get();
            glm::vec3 at = level ? level->centerPos() : glm::vec3(0.0f);
            if (pos) {
                // A point inside the unit circle, times 2, in the floor plane.
                glm::vec2 off;
                do {
                    off = {engine::Random::Range(-1.0f, 1.0f), engine::Random::Range(-1.0f, 1.0f)};
                } while (off.x * off.x + off.y * off.y > 1.0f);
                at = *pos + glm::vec3(off.x * 2.0f, 0.0f, off.y * 2.0f);
            } else if (level) {
                if (spawnPosList.empty()) spawnPosList = level->spawnPosList;
                if (!spawnPosList.empty())
                    at = DrawSpawnPos(spawnPosList, level->centerPos());
                else
                    engine::Log::Error((sTbl() ? sTbl()->file_name() : level->gameObject()->name) +
                                       " spawnPosList.Count == 0");
            }
            PlaceAvatar(m, at);
        });
    }
    std::function<bool()> placed = [pending] { return *pending <= 0; };
    engine::WaitUntil allPlaced{placed};
    co_await allPlaced;
}

void Room::OnMonsterDead(framework::AvatarBase* avatar) {
    TAMBLE_PATCH(void, "Tamble.Room.OnMonsterDead", this, avatar);
    if (!avatar) {
        engine::Log::Error("OnMonsterDead avatar == null");
        return;
    }
    auto* md = dynamic_cast<MonsterData*>(avatar->avatarData());
    if (!md) {
        engine::Log::Error("MonsterData is null " + avatar->gameObject()->name);
        return;
    }
    lastMonsterPos = avatar->transform()->position();
    std::erase(enemyDataList, md);
    CheckMonstersAllDead();
}

void Room::CheckMonstersAllDead() {
    TAMBLE_PATCH(void, "Tamble.Room.CheckMonstersAllDead", this);
    if (enemyDataList.empty()) OnLevelPassed();
}

void Room::SetAIRunning(bool v) {
    TAMBLE_PATCH(void, "Tamble.Room.SetAIRunning", this, v);
    aiRunning = v;
    const std::vector<MonsterData*> live = enemyDataList;
    for (MonsterData* md : live)
        if (framework::AvatarBase* av = md ? md->LiveAvatar() : nullptr) av->SetAIRunning(v);
}

glm::vec3 Room::LastMonsterPos() const {
    TAMBLE_PATCH(glm::vec3, "Tamble.Room.LastMonsterPos", this);
    if (lastMonsterPos == glm::vec3(0.0f) && framework::Level::Instance) return framework::Level::Instance->centerPos();
    return lastMonsterPos;
}

}  // namespace Tamble
