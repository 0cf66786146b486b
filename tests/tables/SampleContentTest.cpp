// The sample content: every table encodes, the whole set loads without an error
// line, and the rows the game reads at start-up are there and consistent.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "TableTestSupport.h"
#include "tables/DungeonTableManagers.h"
#include "tables/ItemTableManager.h"
#include "tables/MonsterTableManager.h"
#include "tables/OtherTableManagers.h"
#include "tables/TableCodec.h"
#include "tables/TableEnums.h"
#include "tables/TblConfig.h"

namespace {

using namespace Tamble;

// A file that cannot be opened gives an empty string and no error, so a missing table shows up
// later, in the encoding or in the size check. Binary mode keeps the bytes as they are stored,
// whatever the platform's line endings.
std::string ReadContent(const std::string& rel) {
    std::ifstream in(std::string(TAMBLE_SOURCE_DIR) + "/content/" + rel, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Loads every sample table once into the process-wide managers.
class SampleTables : public ::testing::Test {
protected:
    // The managers are process singletons and load once per process, so a repeated
    // run of the suite checks the one load.
    static void SetUpTestSuite() {
        // The flag is set before the work, so a load that failed is not tried a second time in the
        // same process.
        if (loaded) return;
        loaded = true;
        tabletest::FakePlatform platform;  // assets answer inside the request
        for (const auto& name : Table::AllRowNames()) {
            std::string error;
            // The first table that does not encode ends the set-up here, before LoadTables is
            // called; the message then carries the codec's own error text.
            auto bytes = Table::EncodeTableJson(name, ReadContent("tables/" + name + ".json"), &error);
            ASSERT_TRUE(bytes) << error;
            platform.immediate[Table::TableAssetName(name)] = *bytes;
        }
        // Since the fake platform answers inside the request, both callbacks run before this call
        // returns. The lambdas capture nothing and can write only to static members, which is why
        // the counters below are static.
        TblConfig::Instance().LoadTables([] { ++completions; }, [](float p) { progress.push_back(p); }, 0);
        // The platform is a local and goes away with this function, so its error lines are copied
        // out for the tests that run later.
        errors = platform.errors;
    }

    // gtest builds a new fixture object for each test; static members let all of them see the
    // results of the one load.
    static inline bool loaded = false;
    static inline std::vector<std::string> errors;
    static inline int completions = 0;
    static inline std::vector<float> progress;
};

TEST_F(SampleTables, AllTablesLoadWithoutAnErrorLine) {
    // Each error line becomes a failure of its own, so one run shows every broken row and not just
    // a count.
    for (const auto& line : errors) ADD_FAILURE() << line;
    EXPECT_EQ(completions, 1);
    ASSERT_EQ(progress.size(), 27u);  // one report per table and one before completion
    EXPECT_FLOAT_EQ(progress.back(), 1.f);
    EXPECT_EQ(TblLoader::Instance().TblMgrCount(), 26u);
    // An empty table, {"rows":[]}, is only 11 bytes long, so the limit of 20 catches missing files
    // as well as tables without rows.
    for (const auto& name : Table::AllRowNames())
        EXPECT_GT(ReadContent("tables/" + name + ".json").size(), 20u) << name;
}

TEST_F(SampleTables, FirstRunSeedAndItsTutorialLayout) {
    Table::GAME_SEED* seed = nullptr;
    ASSERT_TRUE(SeedTableManager::Instance().TryGetValue(111111, seed));
    // This compares addresses: the row found by its key must be the very object that stands first
    // in table order. Moving another seed to the top of the JSON breaks it.
    EXPECT_EQ(SeedTableManager::Instance().GetDictionary()[0].second,
              seed);  // the first run uses the first row
    ASSERT_GE(seed->maplist_size(), 1);
    const Table::MAP* map = MapTableManager::Instance().TryGetValue(seed->maplist(0));
    ASSERT_NE(map, nullptr);
    // The grid is 8 columns by 6 rows. ASSERT stops the test here because the loop below reads
    // cells 0 to 47 without a further check.
    ASSERT_EQ(map->mapinfo_size(), 48);
    int rooms = 0, starts = 0, bosses = 0;
    for (int i = 0; i < 48; ++i) {
        const auto kind = Table::Typed::mapinfo(*map, i);
        // Each comparison adds 0 or 1. The start and the boss count as rooms too, so the six
        // expected below are these two and four others.
        rooms += kind != Table::SCENE_TYPE_INVALID;
        starts += kind == Table::SCENE_TYPE_START;
        bosses += kind == Table::SCENE_TYPE_BOSS;
        // Every fixed scene id names a SCENE row of the cell's kind in chapter 0.
        if (kind != Table::SCENE_TYPE_INVALID && i < map->scene_id_list_size() &&
            map->scene_id_list(i) != 0) {
            // The scene list may be shorter than the grid, and 0 in it stands for no fixed scene;
            // both cases skip the lookup. The key is made of chapter 0, the cell's kind,
            // difficulty 0 and the scene id, so an id that exists only under another kind fails.
            EXPECT_TRUE(SceneTableManager::Instance().HasKey(
                SceneTableManager::MakeKey(0, kind, 0, map->scene_id_list(i))))
                << "cell " << i;
        }
    }
    EXPECT_EQ(rooms, 6);  // chapter 0 is built for six rooms
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(bosses, 1);
    for (uint32_t id : seed->dropitemlist()) EXPECT_TRUE(ItemTableManager::Instance().HasKey(id)) << id;
    // The boss ids must name existing monsters that are also of the boss type; the null check has
    // to come first because the type is read through the pointer.
    for (uint32_t id : seed->bossidlist()) {
        const auto* boss = MonsterTableManager::Instance().TryGetValue(id);
        ASSERT_NE(boss, nullptr) << id;
        EXPECT_EQ(boss->type(), Table::MONSTER_TYPE_BOSS);
    }
}

// A fixed layout keeps its special rooms off the way: from the start, normal rooms alone lead to the
// boss. A challenge room admits only a hero on full hearts, a shop or treasure room a hero with a
// crystal, and a hidden room one with a bomb; on the only way on, any of them can end a run.
TEST_F(SampleTables, EveryFixedLayoutReachesItsBossThroughNormalRooms) {
    // With no layouts the loop below would check nothing and the test would still pass.
    ASSERT_FALSE(MapTableManager::Instance().GetDictionary().empty());
    for (const auto& [id, map] : MapTableManager::Instance().GetDictionary()) {
        ASSERT_EQ(map->mapinfo_size(), 48) << "MAP " << id;
        // Cells are stored row by row: x = 3, y = 2 is cell 3 + 8 * 2 = 19. Callers must keep x
        // below 8 and y below 6.
        auto kind = [&](int x, int y) { return Table::Typed::mapinfo(*map, x + 8 * y); };
        std::vector<std::pair<int, int>> todo;
        std::set<std::pair<int, int>> seen;
        for (int x = 0; x < 8; ++x)
            for (int y = 0; y < 6; ++y)
                if (kind(x, y) == Table::SCENE_TYPE_START) todo.push_back({x, y});
        // So far the stack holds just the start cells, so its size is their number. A single start
        // makes the search below answer for the one place where a run begins.
        ASSERT_EQ(todo.size(), 1u) << "MAP " << id << " has one start";
        bool boss = false;
        // A depth-first search over the grid. It ends because each cell is expanded at most once,
        // and it looks at the whole area reachable from the start.
        while (!todo.empty()) {
            const auto [x, y] = todo.back();
            todo.pop_back();
            // Several neighbours can push the same cell before it is taken off the stack. Without
            // this check two adjoining normal rooms would push each other for ever.
            if (!seen.insert({x, y}).second) continue;
            for (const auto& [dx, dy] : {std::pair{0, -1}, {1, 0}, {0, 1}, {-1, 0}}) {
                const int nx = x + dx, ny = y + dy;
                // The bounds must be tested before kind() is called: x = 8, y = 0 would read cell
                // 8, which is really x = 0, y = 1, and join the right edge to the left one.
                if (nx < 0 || nx >= 8 || ny < 0 || ny >= 6) continue;
                // The boss room counts as reached when it adjoins a visited cell. It is not pushed
                // itself, so no path leads through it, and a start next to the boss passes at
                // once.
                boss = boss || kind(nx, ny) == Table::SCENE_TYPE_BOSS;
                if (kind(nx, ny) == Table::SCENE_TYPE_NORMAL) todo.push_back({nx, ny});
            }
        }
        EXPECT_TRUE(boss) << "MAP " << id << ": the boss room lies behind a room not everyone may enter";
    }
}

TEST_F(SampleTables, HeroesWeaponsAndPet) {
    auto& items = ItemTableManager::Instance();
    std::set<std::string> professions;
    for (const auto* w : items.itemEquipList) professions.insert(w->profession());
    // Comparing whole sets works both ways: each of the three professions needs a weapon, and a
    // weapon with a misspelled or empty profession fails.
    EXPECT_EQ(professions, (std::set<std::string>{"zhujue_jian", "zhujue_fazhang", "zhujue_dajian"}));
    for (uint32_t id : {21001u, 21012u, 21014u, 22011u, 22013u, 23011u, 31000u, 31997u, 31998u, 31999u})
        EXPECT_TRUE(items.HasKey(id)) << id;
    // For these rows the id and the item type are the same number, so a row can be looked up by
    // its kind.
    for (uint32_t kind : {101u, 102u, 103u, 104u, 105u, 111u, 112u, 113u, 114u, 120u,
                          121u, 122u, 123u, 130u, 131u, 132u, 133u, 140u, 150u, 160u}) {
        const auto* row = items.TryGetValue(kind);
        ASSERT_NE(row, nullptr) << kind;
        EXPECT_EQ(row->item_type(), static_cast<int>(kind));
    }
    // Fragment ids are the item id plus 1000000, here for weapons 21014 and 22013. The item
    // manager adds these rows itself while it loads.
    for (const auto* slice : {items.TryGetValue(1021014), items.TryGetValue(1022013)}) {
        ASSERT_NE(slice, nullptr);
        EXPECT_EQ(slice->item_type(), Table::ITEM_TYPE_WEAPON_SLICE);
    }

    int freeHeroes = 0;
    for (const auto& [id, row] : HeroUnlockTableManager::Instance()) {
        const bool hero = row->type() == Table::HERO_TYPE_HERO;
        freeHeroes += hero && row->unlock_type() == Table::HERO_UNLOCK_TYPE_FREE;
        // Heroes are keyed by id and level, and level 0 must exist for each unlock row, the pet's
        // included.
        EXPECT_NE(HeroTableManager::Instance().TryGetValue(HeroTableManager::MakeKey(id, 0)), nullptr) << id;
        for (uint32_t item : row->item_list()) EXPECT_TRUE(items.HasKey(item)) << item;
    }
    EXPECT_GE(freeHeroes, 1);
    ASSERT_NE(HeroUnlockTableManager::Instance().TryGetValue(100001), nullptr);
    EXPECT_EQ(HeroUnlockTableManager::Instance().TryGetValue(200001)->type(), Table::HERO_TYPE_PET);
}

TEST_F(SampleTables, PoolsMonstersAndScenesCoverEveryKind) {
    auto& pools = ItemPoolTableManager::Instance();
    auto& consumables = ConsumablePoolTableManager::Instance();
    // Holder kinds run from 0 to 19. A kind without rows of its own takes over the default pool,
    // so an empty result means that the default pool is empty too.
    for (int kind = 0; kind < 20; ++kind) {
        const auto h = static_cast<Table::HoarderType>(kind);
        EXPECT_FALSE(pools.GetItemPool(h).empty()) << kind;
        for (uint32_t id : pools.GetItemPool(h)) EXPECT_TRUE(ItemTableManager::Instance().HasKey(id)) << id;
        EXPECT_FALSE(consumables.GetConsumablePool(h).empty()) << kind;
    }
    auto& monsters = MonsterTableManager::Instance();
    for (int chapter = 0; chapter <= 7; ++chapter) {
        EXPECT_FALSE(monsters.dicMonsterChapterToMonster[chapter].empty()) << chapter;
        // The arguments are chapter, difficulty, kind: each chapter needs normal-room groups at
        // difficulty 0.
        EXPECT_NE(MonsterGroupTableManager::Instance().GetMonsterGroup(chapter, 0, Table::SCENE_TYPE_NORMAL),
                  nullptr)
            << chapter;
    }
    for (const auto& [id, group] : MonsterGroupTableManager::Instance())
        for (const auto& m : group->monster_list()) EXPECT_TRUE(monsters.HasKey(m.id())) << m.id();
    // A boss is tied to its story by model name and not by id, so renaming a model in one table
    // alone breaks the link.
    for (const auto& [key, boss] : monsters) {
        if (boss->type() == Table::MONSTER_TYPE_BOSS) {
            EXPECT_TRUE(StoryTableManager::Instance().HasKey(boss->model_name())) << boss->model_name();
        }
    }
    EXPECT_TRUE(StoryTableManager::Instance().HasKey("guide"));

    auto& scenes = SceneTableManager::Instance();
    EXPECT_TRUE(scenes.HasKey(SceneTableManager::MakeKey(0, Table::SCENE_TYPE_INVALID, 0, 0)));  // home
    // Every kind at the difficulty of each chapter of a run (chapters 5 to 9: 1 to 5).
    for (int chapter = 0; chapter <= 9; ++chapter)
        for (int kind : {1, 2, 3, 4, 5, 6, 7, 8, 9, 100})
            EXPECT_TRUE(scenes.HasKey(SceneTableManager::MakeKey(chapter, kind, chapter < 5 ? 0 : chapter - 4, 1)))
                << chapter << "/" << kind;
    EXPECT_EQ(GuiderTableManager::Instance().GetDictionary().size(), 14u);
    // The index maps a kind to its rows, so this counts the kinds that have achievements and not
    // the achievements.
    EXPECT_EQ(AchievementTableManager::Instance().dicAchievement.size(), 20u);
}

TEST_F(SampleTables, EveryWordHasBothTranslations) {
    const auto& words = LocalizeWordTableManager::Instance().GetDictionary();
    EXPECT_FALSE(words.empty());
    for (const auto& [key, row] : words) {
        EXPECT_FALSE(row->zh_tw().empty()) << key;
        EXPECT_FALSE(row->en().empty()) << key;
    }
    // The source text itself is the key, so a lookup must match it character by character,
    // including the space inside the first two.
    for (const char* text :
         {"确 定", "取 消", "初始化...", "更新中...", "开始游戏", "继续游戏", "攻击", "防御", "暴击",
          "阅读并同意下面的隐私政策，方可进入游戏", "获得每日奖励", "拉取排行榜失败"})
        EXPECT_TRUE(words.Contains(text)) << text;
}

// The JSON form: member names or numbers for enumerations, strict fields.
TEST(TableCodec, EncodesRowsAndRejectsBadInput) {
    std::string error;
    auto bytes = Table::EncodeTableJson(
        "MAP", R"({"rows":[{"ID":3,"MapInfo":["SCENE_TYPE_START",4,12345],"scene_id_list":[1]}]})", &error);
    ASSERT_TRUE(bytes) << error;
    // The encoded table starts with the three-byte UTF-8 byte order mark. It is not part of the
    // protobuf message and must be cut off before parsing, as is done below.
    EXPECT_EQ(bytes->substr(0, 3), std::string("\xEF\xBB\xBF", 3));
    Table::MAP_ARRAY back;
    ASSERT_TRUE(back.ParseFromString(bytes->substr(3)));
    ASSERT_EQ(back.rows_size(), 1);
    // The first cell was given by name and comes back as that member's number, 100; the last was
    // given as a number and comes back unchanged.
    EXPECT_EQ(back.rows(0).mapinfo(0), 100);
    EXPECT_EQ(back.rows(0).mapinfo(2), 12345);

    struct Case {
        const char* row;
        const char* json;
        const char* errorPart;
    };
    // Each input breaks one rule: an unknown table, broken syntax, a bare array in place of an
    // object with rows, an unknown enum name, a misspelled field and a negative value for an
    // unsigned id.
    const Case cases[] = {
        {"NOPE", R"({"rows":[]})", "unknown table"},
        {"ITEM", "{not json", "not valid JSON"},
        {"ITEM", R"([{"id":1}])", "rows"},
        {"ITEM", R"({"rows":[{"item_type":"ITEM_TYPE_SWORD"}]})", "ITEM_TYPE_SWORD"},
        {"ITEM", R"({"rows":[{"idd":1}]})", "idd"},
        {"ITEM", R"({"rows":[{"id":-1}]})", "ITEM"},
    };
    for (const auto& c : cases) {
        // Clearing the text keeps the message of an earlier case from satisfying the search below.
        error.clear();
        EXPECT_FALSE(Table::EncodeTableJson(c.row, c.json, &error)) << c.json;
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
    }
    EXPECT_EQ(Table::AllRowNames().size(), 26u);
    // Two positions are pinned besides the count, so a change in the order of the names is noticed
    // as well.
    EXPECT_EQ(Table::AllRowNames()[2], "ITEM");
    EXPECT_EQ(Table::AllRowNames()[12], "ITEM_POOL");
}

}  // namespace
