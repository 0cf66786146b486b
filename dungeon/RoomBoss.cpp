/*
 * Runs a boss room from level load to pay-out. Loading clears leftover monsters, then either puts
 * the portal back in a passed room or hides the gates and loads a monster group, whose first row
 * id is kept in bossId to find the story and the beaten-boss entry. The group's death reaches
 * OnLevelPassed, which starts the slow motion; its end calls OnBulletTimeEnd, where the room is
 * marked passed, rewards drop and the run is saved. A room whose load ends without enemies goes
 * there directly. Two flags prevent a double reward: bossBeaten for the visit, passed for good.
 */
#include "dungeon/RoomBoss.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "app/AudioManager.h"
#include "app/Game.h"
#include "app/services/SDKMgr.h"
#include "app/state/DungeonState.h"
#include "app/state/GameStateManager.h"
#include "dungeon/BossRoomCreateMonster.h"
#include "dungeon/Chapter.h"
#include "dungeon/DungeonDialogs.h"
#include "dungeon/DungeonWindows.h"
#include "dungeon/Gate.h"
#include "dungeon/LevelMarkers.h"
#include "dungeon/SceneManager.h"
#include "engine/assets/Asset.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/script/PatchSlot.h"
#include "framework/assets/ABMgr.h"
#include "framework/core/CoroutineManager.h"
#include "framework/core/Util.h"
#include "framework/scene/Level.h"
#include "hero/HeroData.h"
#include "hero/HudLink.h"
#include "items/ItemPoolManager.h"
#include "monsters/TimeManager.h"
#include "table.pb.h"
#include "tables/DungeonTableManagers.h"
#include "tables/MonsterTableManager.h"
#include "tables/OtherTableManagers.h"

namespace Tamble {

namespace {

engine::Routine AllOf(std::vector<engine::Routine> tasks) {
    engine::Routine all = framework::CoroutineManager::DoIEnumerators_IE(std::move(tasks), true);
    co_await std::move(all);
}

// Without a game the result is 0, the same value as the chapter that loads tutorial monsters and
// pays hearts instead of a chest.
int32_t ChapterIndex() {
    const auto& game = Game::current();
    return game ? game->curChapterIndex : 0;
}

glm::vec3 LevelCentre() {
    framework::Level* level = framework::Level::Instance.get();
    return level ? level->centerPos() : glm::vec3(0.0f);
}

// A missing hero counts as having beaten nothing, so the drawn boss then stays. The key must come
// from BossKey, the form OnLevelPassed appends.
bool InBeatenList(const HeroData* hero, const std::string& key) {
    if (!hero) return false;
    const auto& list = hero->showBossNameList;
    return std::find(list.begin(), list.end(), key) != list.end();
}

// A group of exactly one entry whose boss row exists; its row, else null.
const Table::MONSTER* SingleBoss(const google::protobuf::RepeatedPtrField<Table::MonsterInfo>& group) {
    // Only the number of entries matters, not the count inside one: a single entry asking for
    // three monsters still qualifies, while a group of two different rows is neither replaced nor
    // used as a replacement.
    if (group.size() != 1) return nullptr;
    return MonsterTableManager::Instance().TryGetValue(group.Get(0).id(), false);
}

// The chapter's own handle on the room, for callbacks that may outlive the run.
std::weak_ptr<Room> Held(Room* room) {
    // Looks the room up in the chapter's grid at its own position. The handle is empty when the
    // chapter is gone, the position is out of bounds or the cell holds another room, and a
    // callback using it then does nothing.
    auto chapter = room->chapterPtr();
    if (!chapter || !chapter->roomArray || !chapter->roomArray->CheckBounds(room->pos)) return {};
    auto held = (*chapter->roomArray)[room->pos];
    return held.get() == room ? std::weak_ptr<Room>(held) : std::weak_ptr<Room>();
}

}  // namespace

// Joins the two parts without a separator, so model "Golem" with behavior index 2 gives "Golem2".
// Changing the form would stop entries already in showBossNameList from matching.
std::string RoomBoss::BossKey(const Table::MONSTER& row) {
    TAMBLE_PATCH(std::string, "Tamble.RoomBoss.BossKey", row);
    return row.model_name() + std::to_string(row.behavior_index());
}

void RoomBoss::OnEnter() {
    TAMBLE_PATCH(void, "Tamble.RoomBoss.OnEnter", this);
    Room::OnEnter();
    if (!passed) pre_passed = false;
}

// Places monsters at the level's markers instead of drawing a group. It leaves bossId alone, so
// this path by itself gives HasStory no boss to look up.
engine::Routine RoomBoss::LoadTutorialMonsters() {
    TAMBLE_PATCH_CO("Tamble.RoomBoss.LoadTutorialMonsters", this);
    auto& monsters = MonsterTableManager::Instance();
    const int32_t chapterId = sTbl() ? sTbl()->chapter() : 0;
    std::vector<engine::Routine> tasks;
    for (MonsterConfig* marker : MonsterConfig::Live()) {
        auto it = monsters.dicMonsterChapterToMonster.find(chapterId);
        if (it == monsters.dicMonsterChapterToMonster.end() || it->second.empty()) continue;
        const std::vector<Table::MONSTER*>& list = it->second;
        const glm::vec3 at = marker->transform()->position();
        // An unnamed marker gets one random row of the chapter, drawn with the engine random and
        // not the room stream, so the run's seed does not fix it.
        if (marker->modelName.empty()) {
            const Table::MONSTER* row =
                list[static_cast<size_t>(engine::Random::Range(0, static_cast<int32_t>(list.size())))];
            tasks.push_back(Room::LoadMonster(row->id(), 1, at));
        } else {
            // There is no break after a match: if two rows share the marker's model name, both are
            // loaded at the same spot.
            for (const Table::MONSTER* row : list)
                if (row->model_name() == marker->modelName)
                    tasks.push_back(Room::LoadMonster(row->id(), 1, at));
        }
    }
    engine::Routine all = AllOf(std::move(tasks));
    co_await std::move(all);
}

engine::Routine RoomBoss::OnLevelLoadRes() {
    TAMBLE_PATCH_CO("Tamble.RoomBoss.OnLevelLoadRes", this);
    // Read before the base marks anything: the tutorial boss and the marker items come on the first visit
    // only.
    const bool firstVisit = !entered;
    engine::Routine base = Room::OnLevelLoadRes();
    co_await std::move(base);
    // Reset on each load, since OnLevelPassed ignores every call while it is set.
    bossBeaten = false;
    // Monsters left from an interrupted visit go first, or the room could never pass.
    engine::Routine clear = Room::LoadMonsters();
    co_await std::move(clear);
    if (ChapterIndex() == 0 && firstVisit) {
        engine::Routine tutorial = LoadTutorialMonsters();
        co_await std::move(tutorial);
    }
    // The portal is built anew each time a passed room loads. Returning here also keeps the gates
    // from being hidden and a new boss from being loaded.
    if (passed) {
        ShowNextStageGate();
        co_return;
    }
    // Once only: a reload of an unpassed boss room would hand out the marker items again.
    if (firstVisit)
        for (ItemLevelConfig* marker : ItemLevelConfig::Live())
            DropItem(marker->ItemId, marker->transform()->position(), false);
    // The gates stay hidden for the fight; OnBulletTimeEnd brings them back, or LoadMonsters does
    // when it finds no group.
    HideGates();
    if (ChapterIndex() != 0) {
        engine::Routine load = LoadMonsters();
        co_await std::move(load);
    }
}

// Chooses the group in three steps: the one named by the seed, else a draw from the pool, then a
// possible swap for an unbeaten boss. The swap applies to a seeded group too.
engine::Routine RoomBoss::LoadMonsters() {
    TAMBLE_PATCH_CO("Tamble.RoomBoss.LoadMonsters", this);
    engine::Routine clear = Room::LoadMonsters();
    co_await std::move(clear);
    const int32_t sceneType =
        sTbl() ? static_cast<int32_t>(sTbl()->scene_type()) : static_cast<int32_t>(SCENE_TYPE_BOSS);
    MonsterGroupTableManager::ChapterDifficultyPool* pool =
        MonsterGroupTableManager::Instance().GetMonsterGroup(ChapterIndex(), 1, sceneType);
    // With no pool nothing is loaded, so OnLoadEnd finds the enemy list empty and goes straight to
    // the pay-out.
    if (pool == nullptr) co_return;
    google::protobuf::RepeatedPtrField<Table::MonsterInfo> group;
    framework::RoomRandom* stream = framework::RoomRandom::current;
    if (std::optional<std::vector<Table::MonsterInfo>> seeded =
            stream ? stream->GetListMonsterInfo() : std::nullopt) {
        for (const Table::MonsterInfo& m : *seeded) *group.Add() = m;
    } else if (!pool->listMonster.empty() && stream) {
        // Drawn only when the seed names no boss; both ends inclusive.
        const int32_t k =
            stream->GetCreateMonsterRandom(0, static_cast<int32_t>(pool->listMonster.size()) - 1);
        // With five groups the draw runs from 0 to 4. An index outside the pool or a null entry
        // leaves the group empty, which the next check handles.
        if (k >= 0 && k < static_cast<int32_t>(pool->listMonster.size()) &&
            pool->listMonster[static_cast<size_t>(k)])
            group = *pool->listMonster[static_cast<size_t>(k)];
    }
    if (group.empty()) {
        ShowGates();
        co_return;
    }
    // An unbeaten single boss of the pool, in table order, replaces a beaten one; nothing is drawn here.
    HeroData* hero = Game::curHeroData();
    if (const Table::MONSTER* drawn = SingleBoss(group); drawn && InBeatenList(hero, BossKey(*drawn))) {
        // The first unbeaten candidate wins. If A and B are beaten and C is not, drawing A gives
        // C; if all single bosses are beaten, the drawn one stays.
        for (const auto* candidate : pool->listMonster) {
            if (!candidate) continue;
            const Table::MONSTER* row = SingleBoss(*candidate);
            if (row && !InBeatenList(hero, BossKey(*row))) {
                group = *candidate;
                break;
            }
        }
    }
    // The group cannot be empty here. When it has several entries, only the first decides the
    // story and the beaten-boss entry.
    bossId = group.Get(0).id();
    std::vector<engine::Routine> tasks;
    for (const Table::MonsterInfo& entry : group)
        tasks.push_back(Room::LoadMonster(entry.id(), static_cast<int32_t>(entry.count())));
    engine::Routine all = AllOf(std::move(tasks));
    co_await std::move(all);
}

// Besides answering, it stores the model name in storyKey, which OnLoadEnd passes to ShowStory
// right after this call. An early false leaves the old key in place.
bool RoomBoss::HasStory() const {
    TAMBLE_PATCH(bool, "Tamble.RoomBoss.HasStory", this);
    if (passed || bossId == 0) return false;
    const Table::MONSTER* row = MonsterTableManager::Instance().TryGetValue(bossId, false);
    if (!row) return false;
    storyKey = row->model_name();
    return StoryTableManager::Instance().TryGetValue(storyKey, false) != nullptr;
}

void RoomBoss::OnLoadEnd() {
    TAMBLE_PATCH(void, "Tamble.RoomBoss.OnLoadEnd", this);
    Room::OnLoadEnd();
    if (HasStory()) {
        // The callback asks for the current room when it runs and captures nothing, so it does not
        // depend on this room still existing.
        DungeonDialogs::Get().ShowStory(storyKey, [] {
            HudLink::ShowDungeonHud();
            const auto& game = Game::current();
            if (Room* room = game ? game->curRoom() : nullptr) room->SetAIRunning(true);
        });
    }
    if (!passed && enemyDataList.empty()) {
        // Nothing to fight: the pay-out at once, with no slow motion, mission event or beaten-boss entry.
        OnBulletTimeEnd(nullptr, std::string());
        return;
    }
    // Made only when none is held. OnLevelPassed destroys the object and clears the pointer.
    if (!passed && !bossRoomCreateMonster) {
        engine::GameObject* go = engine::GameObject::Create(BossRoomCreateMonster::kObjectName);
        bossRoomCreateMonster = go->AddComponent<BossRoomCreateMonster>();
    }
}

void RoomBoss::OnLevelPassed() {
    TAMBLE_PATCH(void, "Tamble.RoomBoss.OnLevelPassed", this);
    // The boss group is down once per visit; a stray second call must not start another pay-out.
    if (bossBeaten || passed) return;
    bossBeaten = true;
    if (SDKMgr* sdk = SDKMgr::Existing())
        sdk->Analytics_MissionCompleted("Chapter_" + std::to_string(ChapterIndex()));
    // The slow motion ends later, when the room may be gone. The weak handle does not keep it
    // alive, and a failed lock skips the pay-out.
    std::weak_ptr<Room> weak = Held(this);
    TimeManager::Instance()->BulletTime([weak](engine::GameObject* aniGO, const std::string& clip) {
        if (auto room = std::dynamic_pointer_cast<RoomBoss>(weak.lock())) room->OnBulletTimeEnd(aniGO, clip);
    });
    // Recorded before the pay-out and without a duplicate check; a repeated key does not change
    // what InBeatenList returns.
    if (const Table::MONSTER* row = MonsterTableManager::Instance().TryGetValue(bossId, false))
        if (HeroData* hero = Game::curHeroData()) hero->showBossNameList.push_back(BossKey(*row));
    if (bossRoomCreateMonster) engine::Destroy(bossRoomCreateMonster->gameObject());
    bossRoomCreateMonster = nullptr;
}

// The pay-out for both a won fight and a room with nothing to fight. The slice drops on rolls 0 to
// 49 of the 101 possible values, so slightly less than half the time.
void RoomBoss::OnBulletTimeEnd(engine::GameObject* /*aniGO*/, const std::string& /*clip*/) {
    TAMBLE_PATCH(void, "Tamble.RoomBoss.OnBulletTimeEnd", this);
    const auto& game = Game::current();
    Room* cur = game ? game->curRoom() : nullptr;
    const bool inDungeon = GameStateManager::Instance()->CurState() == DungeonState::Instance();
    // If the game has left the dungeon state or the current room is not a boss room, nothing is
    // paid and passed stays false. A null current room does not stop the pay-out.
    if (!inDungeon || (cur && cur->sceneType() != SCENE_TYPE_BOSS)) {
        pre_passed = false;
        return;
    }
    // Pays once: a room already passed (a second clip end, a reload) gets nothing more.
    if (passed) return;
    // Comes before the rewards so that the check above turns away a later call.
    SetPassed();
    ShowGates();
    ShowNextStageGate();
    // Replaces the last death's spot with the level centre, so rewards gather there wherever the
    // boss fell. For a centre of (10, 0, 20) the chest starts from (10, 0, 23).
    lastMonsterPos = LevelCentre();
    const glm::vec3 at = lastMonsterPos;
    const int32_t chapter = ChapterIndex();
    // Key kind 0: the boss's chest opens without a key (its key-kind draw still happens).
    if (chapter != 0) Room::DropItem(kSilverChestId, at + glm::vec3(0.0f, 0.0f, 3.0f), false, 0, false);
    ItemPoolManager::DropItem_BossRoom(at);
    ItemPoolManager::DropConsumable_BossRoom(at);
    if (chapter == 0) {
        DropItem(kRedHeartId, at, false);
        DropItem(kGrayHeartId, at, false);
    }
    // 0..100 inclusive on the room stream; kept so saved runs replay.
    if (framework::RoomRandom* stream = framework::RoomRandom::current; stream && stream->Next(100) < 50)
        ItemPoolManager::RandomDropSlice(at);
    DungeonWindows::Get().PopMap();
    if (HeroData* hero = Game::curHeroData()) {
        hero->Action(ActionType::PassRoom);
        hero->RechargeActiveItem(false, ActionType::PassRoom);
    }
    if (AudioManager* audio = AudioManager::Instance()) audio->Stop(false);
    // Saved last, so that the passed mark, the dropped items and the recharge are already in
    // place.
    Game::Save("RoomBoss.OnLevelPassed", true);
}

void RoomBoss::ShowNextStageGate() {
    TAMBLE_PATCH(void, "Tamble.RoomBoss.ShowNextStageGate");
    AddOneGate(LevelCentre(), 0);
}

// Builds a working portal at once and adds its effect when the asset arrives. The height of the
// position is dropped: (4, 1.5, 7) becomes (4, 0, 7).
void RoomBoss::AddOneGate(glm::vec3 pos, int32_t gateId) {
    TAMBLE_PATCH(void, "Tamble.RoomBoss.AddOneGate", pos, gateId);
    engine::GameObject* go = SceneManager::NewSceneObject(kPortalName);
    go->transform()->SetPosition(glm::vec3(pos.x, 0.0f, pos.z));
    auto* gate = go->AddComponent<GateToNextChapter>();
    gate->GateId = gateId;
    auto* box = go->AddComponent<engine::BoxCollider>();
    box->SetIsTrigger(true);
    framework::Util::SetLayer(go, "Gate");
    // The load may finish after the portal has been destroyed; the checked reference lets the
    // callback notice that, where a raw pointer would dangle.
    engine::Ref<engine::GameObject> holder = go;
    framework::ABMgr::LoadAssetAsync<engine::TemplateAsset>(
        "fx", kPortalName, [holder](std::shared_ptr<engine::TemplateAsset> asset) {
            // A missing effect leaves a working, invisible portal.
            if (!asset || !holder) return;
            const engine::Template tpl(asset->json());
            if (engine::GameObject* fx = SceneManager::Instantiate(&tpl))
                framework::Util::BindTo(fx->transform(), holder->transform());
        });
}

}  // namespace Tamble
