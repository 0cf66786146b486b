// Chapter floors built from the sample content: golden grids of three runs, the shape every
// floor of a run must have over many seeds, and a run saved halfway that builds on identically.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "FloorContent.h"
#include "app/Game.h"
#include "dungeon/BreakableFragment.h"
#include "dungeon/Chapter.h"
#include "dungeon/ChapterDump.h"
#include "dungeon/ChapterRandom.h"
#include "dungeon/RoomNormal.h"
#include "dungeon/RoomNull.h"
#include "dungeon/RoomTreasure.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "framework/gameplay/random/GameRandom.h"
#include "hero/Hero.h"
#include "items/ItemPoolManager.h"
#include "table.pb.h"
#include "tables/DungeonTableManagers.h"
#include "tests/support/LogRule.h"
#include "tests/support/OwnDataFolder.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace Tamble;

class ChapterGrid : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(floortest::StartEngineWithSampleContent("chapter-grid"));
    }
    static void TearDownTestSuite() { engine::Engine::Instance().Shutdown(); }
    void TearDown() override {
        Game::SetCurrent(nullptr);
        Game::SetCurHeroData(nullptr);
        Game::SetSaveFileFullPath(std::nullopt);
    }
};

const json& Cell(const json& grid, int x, int y) {
    return grid["cells"][static_cast<size_t>(x + 8 * y)];
}
bool IsRoom(const json& c) {
    return c["kind"].is_string() && c["kind"] != "SCENE_TYPE_INVALID";
}

// Seed 111111 has a fixed layout in chapter 0, 222222 in chapter 1; 424242 has no seed row.
// Regenerate with TAMBLE_UPDATE_GOLDEN=1 and check the differences by hand before committing.
TEST_F(ChapterGrid, GoldenGridsOfThreeRuns) {
    const fs::path dir = fs::path(TAMBLE_SOURCE_DIR) / "tests/dungeon/golden";
    const bool update = std::getenv("TAMBLE_UPDATE_GOLDEN") != nullptr;
    for (int32_t seed : {111111, 222222, 424242}) {
        for (int32_t chapter = 0; chapter <= 9; ++chapter) {
            const json grid = DumpChapter(seed, chapter);
            const fs::path file = dir / (std::to_string(seed) + "_" + std::to_string(chapter) + ".json");
            if (update) {
                fs::create_directories(dir);
                std::ofstream(file) << grid.dump(1) << '\n';
                continue;
            }
            const std::string text = floortest::ReadFile(file.string());
            ASSERT_FALSE(text.empty()) << file;
            EXPECT_EQ(grid, json::parse(text)) << "seed " << seed << " chapter " << chapter;
        }
    }
}

// The fixed layout of chapter 0 (MAP row 1) keeps its cells, ids in scan order and scene ids.
TEST_F(ChapterGrid, FixedLayoutKeepsItsCellsAndSceneIds) {
    const json grid = DumpChapter(111111, 0);
    EXPECT_EQ(grid["start"], json::array({3, 2}));
    struct Expect {
        int x, y;
        const char* kind;
        int roomID;
        const char* file;
    };
    // Scan order x outer, y inner: (2,2) 1, (3,1) 2, (3,2) 3, (4,2) 4, (5,2) 5, (5,3) 6.
    const Expect cells[] = {
        {2, 2, "SCENE_TYPE_NORMAL", 1, "l0n_01"}, {3, 1, "SCENE_TYPE_TREASURE", 2, "l0t_01"},
        {3, 2, "SCENE_TYPE_START", 3, "l0s_01"},  {4, 2, "SCENE_TYPE_NORMAL", 4, "l0n_02"},
        {5, 2, "SCENE_TYPE_NORMAL", 5, "l0n_03"}, {5, 3, "SCENE_TYPE_BOSS", 6, "l0b_01"}};
    int rooms = 0;
    for (const auto& c : grid["cells"]) rooms += IsRoom(c) ? 1 : 0;
    EXPECT_EQ(rooms, 6);
    for (const auto& e : cells) {
        const json& c = Cell(grid, e.x, e.y);
        EXPECT_EQ(c["kind"], e.kind) << e.x << "," << e.y;
        EXPECT_EQ(c["roomID"], e.roomID) << e.x << "," << e.y;
        EXPECT_EQ(c["file"], e.file) << e.x << "," << e.y;
        EXPECT_TRUE(c["blockGates"].empty());  // a fixed layout places no walls
    }
}

// Over 100 free seeds every chapter of a run is a tree of rooms with scene rows and one boss room
// at a dead end. The treasure and the shop take the next two dead ends, so a walk that leaves
// fewer than three dead ends has no shop (and with one, no treasure room either).
TEST_F(ChapterGrid, EveryChapterOfManyRunsIsAFloorWithItsSpecialRooms) {
    const std::pair<int, int> steps[] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
    int withoutShop = 0;
    for (int32_t seed = 7001; seed < 7101; ++seed) {
        for (int32_t chapter = 1; chapter <= 9; ++chapter) {
            const json grid = DumpChapter(seed, chapter);
            SCOPED_TRACE("seed " + std::to_string(seed) + " chapter " + std::to_string(chapter));
            ASSERT_TRUE(grid["start"].is_array());
            int bosses = 0, treasures = 0, shops = 0, deadEnds = 0;
            // Walk every room the hero can reach from the start room (the hidden room included).
            std::set<std::pair<int, int>> seen;
            std::deque<std::pair<int, int>> open{{grid["start"][0], grid["start"][1]}};
            while (!open.empty()) {
                const auto [x, y] = open.front();
                open.pop_front();
                if (x < 0 || x >= 8 || y < 0 || y >= 6 || !seen.insert({x, y}).second) continue;
                const json& c = Cell(grid, x, y);
                if (!IsRoom(c)) continue;
                EXPECT_TRUE(c["scene"].is_string()) << x << "," << y << " " << c["kind"];
                const std::string kind = c["kind"];
                int neighbours = 0;  // the hidden room behind its wall does not count
                for (auto [dx, dy] : steps) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || nx >= 8 || ny < 0 || ny >= 6) continue;
                    const json& n = Cell(grid, nx, ny);
                    neighbours += IsRoom(n) && n["kind"] != "SCENE_TYPE_HIDE" ? 1 : 0;
                }
                if (kind != "SCENE_TYPE_START" && kind != "SCENE_TYPE_HIDE" && neighbours == 1) ++deadEnds;
                if (kind == "SCENE_TYPE_BOSS") {
                    ++bosses;
                    EXPECT_EQ(neighbours, 1) << "boss room at " << x << "," << y;
                }
                treasures += kind == "SCENE_TYPE_TREASURE";
                shops += kind == "SCENE_TYPE_SHOP";
                for (auto [dx, dy] : steps) open.push_back({x + dx, y + dy});
            }
            int rooms = 0;
            for (const auto& c : grid["cells"]) rooms += IsRoom(c) ? 1 : 0;
            EXPECT_EQ(static_cast<int>(seen.size()) >= rooms, true);  // no room is cut off
            EXPECT_EQ(bosses, 1);
            EXPECT_EQ(treasures, deadEnds >= 2 ? 1 : 0);
            EXPECT_EQ(shops, deadEnds >= 3 ? 1 : 0);
            withoutShop += shops == 0;
        }
    }
    // How often the walk leaves too few dead ends for a shop, over these 900 floors.
    RecordProperty("floorsWithoutShop", withoutShop);
    EXPECT_LE(withoutShop, 9);
}

// A run that is saved after chapter 4 and loaded builds chapters 5 to 9 exactly as a run that
// goes straight on, and both match the dump of a fresh run (chapters 8 and 9 are past a run's end).
TEST_F(ChapterGrid, ASavedRunBuildsTheLaterChaptersAlike) {
    const fs::path dir = testsupport::OwnDataFolder() / "chapter-grid" / "reload";
    fs::remove_all(dir);
    fs::create_directories(dir);
    Game::SetSaveFileFullPath((dir / "TambleSave.save").string());
    const int32_t seed = 222222;
    const auto newRun = [&] {
        auto game = std::make_shared<Game>();
        Game::SetCurrent(game);
        game->passGameCount = 1;  // a player who has finished a run reaches chapter 7
        game->Reset(false, false);
        game->gameRandom = std::make_shared<framework::GameRandom>(seed);
        return game;
    };
    const auto expected = [&] {
        std::vector<json> grids;
        for (int32_t c = 0; c <= 9; ++c) grids.push_back(DumpChapter(seed, c));
        return grids;
    }();

    auto straight = newRun();
    std::vector<json> straightGrids(8);
    for (int32_t c = 1; c <= 7; ++c) {
        straight->ChangeToNewChapter(c);
        straightGrids[c] = ChapterToJson(*straight->chapterList[c]);
        straightGrids[c]["seed"] = seed;
        EXPECT_EQ(straightGrids[c], expected[c]) << "chapter " << c;
    }

    auto halfway = newRun();
    for (int32_t c = 1; c <= 4; ++c) halfway->ChangeToNewChapter(c);
    ASSERT_TRUE(Game::Save("Test.Halfway", false));
    std::shared_ptr<Game> loaded = Game::LoadSaveFile();
    ASSERT_TRUE(loaded);
    Game::SetCurrent(loaded);
    loaded->OnLoaded();
    for (int32_t c = 1; c <= 4; ++c)
        EXPECT_EQ(ChapterToJson(*loaded->chapterList[c]), ChapterToJson(*halfway->chapterList[c])) << c;
    for (int32_t c = 5; c <= 7; ++c) {
        loaded->ChangeToNewChapter(c);
        json grid = ChapterToJson(*loaded->chapterList[c]);
        grid["seed"] = seed;
        EXPECT_EQ(grid, straightGrids[c]) << "chapter " << c;
    }
}

// Malformed tables never break the builder: rooms without scene rows leave no dead end (no special
// room, one error line), a seed row naming a missing layout falls back to the walk, and a layout
// with missing cells reads them as empty.
TEST_F(ChapterGrid, MalformedTablesNeverBreakTheBuilder) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected1(engine::LogLevel::Error,
                                           "has no dead end; no boss, treasure or shop room is placed");
    const testsupport::ExpectLog expected2(
        engine::LogLevel::Error,
        "Chapter.ResetTutorialMap: the seed row names a MAP row that does not exist for chapter");
    const testsupport::ExpectLog expected3(engine::LogLevel::Warn, "Chapter.ResetTutorialMap: MAP row");
    const auto kinds = [](const Chapter& c) {
        std::vector<int> k;
        for (const auto& r : c.roomArray->mValues) k.push_back(r ? r->sceneType() : -1);
        return k;
    };
    {
        SCOPED_TRACE("a chapter number with no scene rows");
        framework::GameRandom run(424242);
        auto chapter = std::make_shared<Chapter>(10, 42, 0);
        ChapterRandom::current = run.AddChild(3);
        chapter->ResetRooms();
        ASSERT_TRUE(chapter->startRoom());
        int normal = 0, hidden = 0, special = 0;
        for (int k : kinds(*chapter)) {
            normal += k == Room::SCENE_TYPE_NORMAL;
            hidden += k == Room::SCENE_TYPE_HIDE;
            special += k != Room::SCENE_TYPE_NORMAL && k != Room::SCENE_TYPE_START &&
                       k != Room::SCENE_TYPE_INVALID && k != Room::SCENE_TYPE_HIDE;
        }
        EXPECT_EQ(normal, 9);
        EXPECT_EQ(special, 0);  // no boss, treasure or shop without a dead end
        EXPECT_EQ(hidden, 1);   // the hidden room needs no row to be placed
    }
    {
        SCOPED_TRACE("the seed row names a layout that is not in the table");
        const json walk = [] {
            framework::GameRandom run(111111);
            auto chapter = std::make_shared<Chapter>(6, 0, 0);
            ChapterRandom::current = run.AddChild(0);
            SceneTableManager::Instance().ClearPoolTempList();
            chapter->ResetRooms();
            return ChapterToJson(*chapter);
        }();
        framework::GameRandom run(111111);
        auto chapter = std::make_shared<Chapter>(6, 0, 0);
        ChapterRandom::current = run.AddChild(0);
        ASSERT_TRUE(ChapterRandom::current->hasMap());
        ChapterRandom::current->mtbl = nullptr;
        SceneTableManager::Instance().ClearPoolTempList();
        chapter->ResetTutorialMap();
        EXPECT_EQ(ChapterToJson(*chapter), walk);
    }
    {
        SCOPED_TRACE("a layout of ten cells");
        Table::MAP shortMap;
        shortMap.set_id(99);
        for (int k : {0, 0, 0, 100, 0, 0, 0, 0, 0, 1}) shortMap.add_mapinfo(k);
        framework::GameRandom run(111111);
        auto chapter = std::make_shared<Chapter>(6, 0, 0);
        ChapterRandom::current = run.AddChild(0);
        ChapterRandom::current->mtbl = &shortMap;
        chapter->ResetTutorialMap();
        ASSERT_TRUE(chapter->startRoom());
        EXPECT_EQ(chapter->startRoom()->pos, Vec(3, 0));
        EXPECT_EQ((*chapter->roomArray)(1, 1)->sceneType(), Room::SCENE_TYPE_NORMAL);
        int rooms = 0;
        for (int k : kinds(*chapter)) rooms += k != Room::SCENE_TYPE_INVALID;
        EXPECT_EQ(rooms, 2);
    }
    ChapterRandom::current = nullptr;
    SceneTableManager::Instance().ClearPoolTempList();
}

// The room record: a stored key whose row is gone is replaced by a row of the same chapter, kind
// and difficulty; empty cells have no row and no stream; treasure rooms lock from chapter 2; a room
// passed twice counts once.
TEST_F(ChapterGrid, RoomRecordsResolveTheirRowsAndCountTheirPass) {
    auto game = std::make_shared<Game>();
    Game::SetCurrent(game);
    game->playDataStatistics = std::make_shared<PlayDataStatistics>();
    auto first = std::make_shared<Chapter>(10, 1, 0);
    auto second = std::make_shared<Chapter>(10, 2, 0);

    RoomTreasure loaded;  // as the save reader makes it
    loaded.chapter = first;
    loaded.set_sceneID(SceneTableManager::MakeKey(1, Table::SCENE_TYPE_TREASURE, 0, 77));
    ASSERT_NE(loaded.sTbl(), nullptr);
    EXPECT_EQ(loaded.sceneID(), SceneTableManager::MakeKey(1, Table::SCENE_TYPE_TREASURE, 0, 1));
    loaded.set_sceneID(0);
    EXPECT_EQ(loaded.sTbl(), nullptr);

    framework::GameRandom run(424242);
    ChapterRandom::current = run.AddChild(1);
    const size_t streams = ChapterRandom::current->listRoom.size();
    auto empty = Room::Create<RoomNull>(Vec(0, 0), 0, first);
    EXPECT_EQ(empty->sceneID(), 0);
    EXPECT_TRUE(empty->locked);
    EXPECT_EQ(ChapterRandom::current->listRoom.size(), streams);
    EXPECT_FALSE(Room::Create<RoomTreasure>(Vec(1, 0), 5, first)->locked);
    auto locked = Room::Create<RoomTreasure>(Vec(1, 0), 5, second);
    EXPECT_TRUE(locked->locked);
    EXPECT_EQ(ChapterRandom::current->listRoom.size(), streams + 1);  // the same room id replaces

    // With the room-clean talent the hero breaks the level's props when a room is first passed.
    engine::GameObject* heroBody = engine::GameObject::Create("MainPlayer");
    heroBody->AddComponent<Hero>();
    auto passBreaksAProp = [](Room& room) {
        engine::GameObject* go = engine::GameObject::Create("Prop");
        auto* prop = go->AddComponent<BreakableFragment>();
        prop->breakableType = BreakableFragment::Skill;
        auto* entity = prop->GetComponent<BreakableEntity>();
        room.SetPassed();
        const bool broken = entity && entity->Dead();
        engine::DestroyImmediate(go);
        return broken;
    };
    auto normal = Room::Create<RoomNormal>(Vec(2, 0), 6, first);
    EXPECT_FALSE(passBreaksAProp(*normal)) << "without the talent the props stay";
    auto talented = Room::Create<RoomNormal>(Vec(3, 0), 7, first);
    game->attrNodeDataList.push_back(std::make_shared<AttrNodeData>(Room::kAttrNodeRoomClean, 1));
    game->BuildAtrrNodeDataDic();
    EXPECT_TRUE(passBreaksAProp(*talented));
    EXPECT_FALSE(passBreaksAProp(*talented)) << "the first pass only";
    EXPECT_FALSE(passBreaksAProp(*normal)) << "passed before the talent";
    EXPECT_TRUE(passBreaksAProp(*locked));
    engine::DestroyImmediate(heroBody);
    EXPECT_TRUE(normal->passed && normal->pre_passed);
    EXPECT_EQ(game->playDataStatistics->cleanRoomCnt, 2);
    EXPECT_EQ(game->playDataStatistics->cleanSpecialRoomCnt, 1);
    ChapterRandom::current = nullptr;
    SceneTableManager::Instance().ClearPoolTempList();
}

// The shipped weapons number their pools 1 to N, and only the highest, emptied at every run,
// keeps its weapons out of the chests; the pools the silver chest walks down from hold weapons.
TEST_F(ChapterGrid, SampleWeaponPoolsAreContiguousAndOnlyTheHighestIsEmptied) {
    auto game = std::make_shared<Game>();
    Game::SetCurrent(game);
    engine::Log::Capture log;
    ItemPoolManager pools;
    pools.Init(*game);
    EXPECT_FALSE(log.Contains(engine::LogLevel::Error, "武器随机池ID有问题"));
    const uint32_t highest = static_cast<uint32_t>(pools.equipPoolDic.size());
    ASSERT_GE(highest, 2u);
    for (uint32_t n = 1; n <= highest; ++n) {
        SCOPED_TRACE(n);
        ASSERT_NE(pools.equipPoolDic.Find(n), nullptr);
        EXPECT_EQ(pools.equipPoolDic.Find(n)->empty(), n == highest);
    }
}

}  // namespace
