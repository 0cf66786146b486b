/*
 * Runs a room of monsters from its first load to its rewards. Loading shuts the gates of an
 * uncleared room, drops what an earlier visit left, then spawns either at the level's monster
 * markers or, without markers, from the design row or a generated group. A room that ends its load
 * with no enemy records passes at once through OnLoadEnd. OnLevelPassed marks the room passed,
 * pays the drops, reopens the gates and then saves. The passed flag keeps a revisit from spawning
 * or paying again.
 */
#include "dungeon/RoomNormal.h"

#include <functional>
#include <vector>

#include "app/Game.h"
#include "dungeon/LevelMarkers.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/script/PatchSlot.h"
#include "framework/core/CoroutineManager.h"
#include "framework/scene/Level.h"
#include "dungeon/DungeonWindows.h"
#include "framework/gameplay/random/RoomRandom.h"
#include "hero/HeroData.h"
#include "hero/HeroServices.h"
#include "hero/HudLink.h"
#include "items/ItemPoolManager.h"
#include "table.pb.h"
#include "tables/MonsterTableManager.h"

namespace Tamble {

namespace {
// Takes the tasks by value so that they live in this coroutine's own frame while it is suspended.
// Callers fill a vector, move it in and await one routine.
engine::Routine AllOf(std::vector<engine::Routine> tasks) {
    engine::Routine all = framework::CoroutineManager::DoIEnumerators_IE(std::move(tasks), true);
    co_await std::move(all);
}
}  // namespace

// Upper bounds are exclusive: 9.9 is class 1, 10 is class 2, and 12 or more is class 3. The result
// indexes the second dimension of monsterList, so it must stay within 0 to 3.
int32_t RoomNormal::SizeClass(float area) {
    TAMBLE_PATCH(int32_t, "Tamble.RoomNormal.SizeClass", area);
    if (area < 5.0f) return 0;
    if (area < 10.0f) return 1;
    if (area < 12.0f) return 2;
    return 3;
}

engine::Routine RoomNormal::OnLevelLoadRes() {
    TAMBLE_PATCH_CO("Tamble.RoomNormal.OnLevelLoadRes", this);
    // Read before the base load runs, so that nothing the load does to the flag can change the
    // answer.
    const bool firstVisit = !entered;
    engine::Routine base = Room::OnLevelLoadRes();
    co_await std::move(base);
    // Comes before the passed check, so the level's placed pickups do not depend on whether there
    // is anything to fight.
    if (firstVisit) DropLevelItems();
    // A cleared room spawns nothing and keeps its gates open.
    if (passed) co_return;
    HideGates();
    const std::vector<MonsterConfig*> markers = MonsterConfig::Live();
    if (markers.empty()) {
        engine::Routine load = LoadMonsters();
        co_await std::move(load);
        co_return;
    }
    // Records left from an unfinished visit go first, so the room can always be cleared.
    engine::Routine clear = Room::LoadMonsters();
    // The qualified call bypasses this class's override, which would also add a design or
    // generated group on top of the marker monsters.
    co_await std::move(clear);
    const auto& game = Game::current();
    const int32_t chapterIndex = game ? game->curChapterIndex : 0;
    auto& monsters = MonsterTableManager::Instance();
    std::vector<engine::Routine> tasks;
    for (MonsterConfig* marker : markers) {
        auto it = monsters.dicMonsterChapterToMonster.find(chapterIndex);
        // A chapter with no monster rows leaves each marker empty; OnLoadEnd then decides from the
        // enemy records whether the room is already won.
        if (it == monsters.dicMonsterChapterToMonster.end() || it->second.empty()) continue;
        const std::vector<Table::MONSTER*>& list = it->second;
        const glm::vec3 at = marker->transform()->position();
        // An unnamed marker draws one row of the chapter at random. The upper bound of Range is
        // exclusive, so list.size() is the right limit for an index.
        if (marker->modelName.empty()) {
            const Table::MONSTER* row = list[engine::Random::Range(0, static_cast<int>(list.size()))];
            tasks.push_back(Room::LoadMonster(row->id(), 1, at));
        } else {
            // A named marker spawns one monster for each row with that model, so two matching rows
            // put two monsters on the same spot and a name without a match spawns nothing.
            for (const Table::MONSTER* row : list)
                if (row->model_name() == marker->modelName)
                    tasks.push_back(Room::LoadMonster(row->id(), 1, at));
        }
    }
    engine::Routine all = AllOf(std::move(tasks));
    co_await std::move(all);
}

// Used when the level has no markers: the base call clears the old records first, then LoadMonster
// fills the room anew.
engine::Routine RoomNormal::LoadMonsters() {
    TAMBLE_PATCH_CO("Tamble.RoomNormal.LoadMonsters", this);
    engine::Routine clear = Room::LoadMonsters();
    co_await std::move(clear);
    engine::Routine load = LoadMonster();
    co_await std::move(load);
}

engine::Routine RoomNormal::LoadMonster() {
    TAMBLE_PATCH_CO("Tamble.RoomNormal.LoadMonster", this);
    const auto& game = Game::current();
    const int32_t tries = game ? game->tryCount : 0;
    const int32_t chapterIndex = game ? game->curChapterIndex : 0;
    std::vector<engine::Routine> tasks;
    // The design row is used up to a tryCount of 9 and only if it lists monsters. From 10 on, or
    // with an empty or absent row, the group is generated. Without a game tries is 0, which still
    // prefers the design row.
    if (tries <= 9 && sTbl() && sTbl()->monster_list_size() > 0) {
        for (const Table::MonsterInfo& info : sTbl()->monster_list())
            tasks.push_back(Room::LoadMonster(info.id(), static_cast<int32_t>(info.count())));
    } else {
        float area = 0.0f;
        // The floor's world scale stands for its size. Without a level or floor the area stays 0
        // and the room counts as class 0.
        if (framework::Level* level = framework::Level::Instance.get(); level && level->floor()) {
            const glm::vec3 s = level->floor()->transform()->lossyScale();
            area = s.x * s.z;
        }
        const int32_t size = SizeClass(area);
        const int32_t variant = engine::Random::Range(0, 4);
        auto& monsters = MonsterTableManager::Instance();
        // Each difficulty with a count draws one row and spawns n of it, so a difficulty never
        // mixes kinds. For example, a floor scaled 2.5 by 4.4 has area 11, class 2; variant 1 then
        // reads {0, 0, 3, 2, 1}: three monsters of difficulty 3, two of 4 and one of 5.
        for (int32_t d = 1; d <= 5; ++d) {
            const int32_t n = monsterList[variant][size][d - 1];
            if (n <= 0) continue;
            auto it = monsters.dicMonsterChapterDiffToMonster.find(
                MonsterTableManager::MakeChapterDiffKey(chapterIndex, d));
            if (it == monsters.dicMonsterChapterDiffToMonster.end() || it->second.empty()) continue;
            const Table::MONSTER* row =
                it->second[engine::Random::Range(0, static_cast<int>(it->second.size()))];
            // Shield monsters only for seasoned players or from chapter index 3 on; no redraw.
            const bool shield = row->id() == DUN_MONSTER_ID_1 || row->id() == DUN_MONSTER_ID_2;
            // The skip loses all n monsters of this difficulty, so the group can come out smaller
            // than its table row.
            if (shield && !(tries > 5 || chapterIndex >= 3)) continue;
            tasks.push_back(Room::LoadMonster(row->id(), n));
        }
    }
    engine::Routine all = AllOf(std::move(tasks));
    co_await std::move(all);
}

void RoomNormal::OnLoadEnd() {
    TAMBLE_PATCH(void, "Tamble.RoomNormal.OnLoadEnd", this);
    Room::OnLoadEnd();
    // Covers loads that spawned nothing, which would otherwise leave the gates shut with no
    // monster to kill. The passed test keeps a revisited room from paying its rewards twice.
    if (!passed && enemyDataList.empty()) OnLevelPassed();
}

void RoomNormal::OnLevelPassed() {
    TAMBLE_PATCH(void, "Tamble.RoomNormal.OnLevelPassed", this);
    // Marked before the drops and the save below, so the saved room already counts as cleared.
    SetPassed();
    const auto& game = Game::current();
    const int32_t ci = game ? game->curChapterIndex : 0;
    // Chapter index 0, also assumed without a game, skips the usual drops and gives one silver
    // chest at the centre, provided the design row lists items for it.
    if (ci != 0) {
        if (IsFirstRoom())
            DropItemInFirstRoom();
        else
            ItemPoolManager::DropConsumable_NormalRoom(LastMonsterPos());
        DropItemOnLevelPassed();
    } else if (sTbl() && sTbl()->item_list_noraml_size() > 0) {
        const glm::vec3 centre = framework::Level::Instance ? framework::Level::Instance->centerPos() : glm::vec3(0.f);
        DropItem(Table::ITEM_TYPE_CHEST_SILVER, centre, false, 0, false);
    }
    ShowGates();
    DungeonWindows::Get().PopMap();
    if (HeroData* hero = Game::curHeroData()) {
        hero->Action(ActionType::PassRoom);
        hero->RechargeActiveItem(false, ActionType::PassRoom);
    }
    HeroServices::Achievement(Table::NORMAL_ROOM, 1);
    // Saved after the drops, the open gates and the hero's recharge, so that the save is taken
    // from the finished state.
    Game::Save("RoomNormal.OnLevelPassed", true);
    if (DungeonWindows::Get().MapHaveTransfer())
        if (IGuider* guider = HudLink::guider()) guider->TryShowGuider(Table::GUIDER_ID_TRANSFER);
}

bool RoomNormal::IsFirstRoom() const {
    TAMBLE_PATCH(bool, "Tamble.RoomNormal.IsFirstRoom", this);
    const auto& game = Game::current();
    // All three numbers must match, and the room tested is the game's current one, not this
    // record.
    if (!game || game->tryCount != 1 || game->curChapterIndex != 1) return false;
    const Room* cur = game->curRoom();
    return cur && cur->roomID == 2;
}

void RoomNormal::DropItemInFirstRoom() {
    TAMBLE_PATCH(void, "Tamble.RoomNormal.DropItemInFirstRoom", this);
    // Fixed ids instead of a pool draw, so this room gives the same two items each time.
    DropItem(22013u, LastMonsterPos(), false, std::nullopt, false);
    DropItem(23011u, LastMonsterPos(), false, std::nullopt, false);
}

void RoomNormal::DropItemOnLevelPassed() {
    TAMBLE_PATCH(void, "Tamble.RoomNormal.DropItemOnLevelPassed", this);
    const glm::vec3 at = LastMonsterPos();
    // Unseeded: gold and the attribute item; the fragment chance is on the room stream.
    DropItem(engine::Random::Range(1, 3), Table::ITEM_TYPE_GOLD, at, false, std::nullopt, false);
    // Values 0 to 59 of 0 to 99 pass, a 60 percent chance. The second draw modulo 3 splits 34, 33
    // and 33, so crit comes slightly more often than the other two.
    if (engine::Random::Range(0, 100) < 60) {
        static constexpr uint32_t kAttr[3] = {ItemPoolManager::ADD_CRIT_ID, ItemPoolManager::ADD_LUCKY_ID,
                                              ItemPoolManager::ADD_ATTACK_ID};
        DropItem(kAttr[engine::Random::Range(0, 100) % 3], at, false, std::nullopt, false);
    }
    if (framework::RoomRandom* rr = framework::RoomRandom::current)
        if (rr->Next(100) <= 2) ItemPoolManager::RandomDropSlice(at);  // 0..100 inclusive: 3 in 101
}

// Has no guard of its own against a second call; OnLevelLoadRes calls it on the first visit only,
// or the pickups would double.
void RoomNormal::DropLevelItems() {
    TAMBLE_PATCH(void, "Tamble.RoomNormal.DropLevelItems", this);
    for (ItemLevelConfig* m : ItemLevelConfig::Live())
        DropItem(m->ItemId, m->transform()->position(), false, std::nullopt, false);
    for (RandomConsumable* m : RandomConsumable::Live()) ItemPoolManager::DropConsumable_Level(m->transform()->position());
    // The marker types are separate classes, so a generic lambda serves them all; key supplies the
    // optional chest key type, which only bronze, silver and gold chests carry.
    auto exact = [](auto markers, uint32_t kind, auto key) {
        for (auto* m : markers) DropItem(kind, m->transform()->position(), false, key(m), true);
    };
    auto none = [](auto*) { return std::optional<int32_t>(); };
    auto chestKey = [](auto* m) { return std::optional<int32_t>(m->chestKeyType); };
    exact(Coin::Live(), Table::ITEM_TYPE_COIN, none);
    exact(Chest_Normal::Live(), Table::ITEM_TYPE_CHEST_NORMAL, none);
    exact(Chest_Bronze::Live(), Table::ITEM_TYPE_CHEST_BRONZE, chestKey);
    exact(Chest_Silver::Live(), Table::ITEM_TYPE_CHEST_SILVER, chestKey);
    exact(Chest_Gold::Live(), Table::ITEM_TYPE_CHEST_GOLD, chestKey);
    exact(Heart::Live(), Table::ITEM_TYPE_RED_HEART, none);
    exact(Heart_Half::Live(), Table::ITEM_TYPE_RED_HEART_HALF, none);
    exact(Heart_Gray::Live(), Table::ITEM_TYPE_GRAY_HEART, none);
    exact(Heart_GrayHalf::Live(), Table::ITEM_TYPE_GRAY_HEART_HALF, none);
    exact(Key::Live(), Table::ITEM_TYPE_GREEN_CRYSTAL, none);
    exact(Bomb::Live(), Table::ITEM_TYPE_BOMB, none);
}

}  // namespace Tamble
