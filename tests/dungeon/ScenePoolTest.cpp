// Scene pools on a table of their own: which rows are pooled, the rows generated from the level
// list, and the weighted draw without repetition on the layout stream.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "dungeon/SceneManager.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "table.pb.h"
#include "tables/DungeonTableManagers.h"
#include "tables/ScenePoolSources.h"
#include "tables/TblLoader.h"
#include "tests/support/LogRule.h"

namespace {

using namespace Tamble;

Table::SCENE Row(int32_t chapter, Table::SceneType type, int32_t difficulty, uint32_t id, int32_t weight,
                 const std::string& bundle = "scene/a", bool monsters = false) {
    Table::SCENE r;
    r.set_chapter(chapter);
    r.set_scene_type(type);
    r.set_difficulty(difficulty);
    r.set_id(id);
    r.set_random_weight(weight);
    r.set_bundle_name(bundle);
    r.set_file_name("f" + std::to_string(id));
    if (monsters) r.add_monster_list()->set_id(7);
    return r;
}

// A scene table of its own, loaded from rows, with the layout draw and the level list scripted.
class ScenePools : public ::testing::Test {
protected:
    // The level list and the layout stream, scripted.
    class Sources : public IScenePoolSources {
    public:
        explicit Sources(ScenePools& t) : t_(t) {}
        std::vector<std::string> LevelNames(const std::string& bundle) override { return t_.levels[bundle]; }
        bool LayoutDraw(int32_t lo, int32_t hi, int32_t& out) override {
            t_.calls.emplace_back(lo, hi);
            out = t_.next < t_.answers.size() ? t_.answers[t_.next++] : lo;
            return true;
        }

    private:
        ScenePools& t_;
    };
    void Load(const std::vector<Table::SCENE>& rows) {
        Table::SCENE_ARRAY array;
        for (const auto& r : rows) *array.add_rows() = r;
        const std::string bytes = std::string(3, '\0') + array.SerializeAsString();
        scenes.OnResLoaded(&bytes);
    }
    std::vector<uint32_t> Draw(int32_t chapter, Table::SceneType type, int32_t difficulty, int n) {
        std::vector<uint32_t> ids;
        for (int i = 0; i < n; ++i) {
            const Table::SCENE* row = scenes.GetRandomSceneTable(chapter, type, difficulty);
            ids.push_back(row ? row->id() : 0);
        }
        return ids;
    }

    TblLoader loader;
    SceneTableManager scenes{&loader};
    std::vector<std::pair<int32_t, int32_t>> calls;
    std::vector<int32_t> answers;
    size_t next = 0;
    std::map<std::string, std::vector<std::string>> levels;
    Sources sources{*this};
    const ScenePoolSources::Scoped scoped{&sources};
};

TEST_F(ScenePools, ThreeRowsOfWeight100TakeThreeGrowingDraws) {
    Load({Row(1, Table::SCENE_TYPE_BOSS, 0, 1, 100), Row(1, Table::SCENE_TYPE_BOSS, 0, 2, 100),
          Row(1, Table::SCENE_TYPE_BOSS, 0, 3, 100)});
    answers = {0, 150, 250};
    EXPECT_EQ(Draw(1, Table::SCENE_TYPE_BOSS, 0, 1), std::vector<uint32_t>{3});
    EXPECT_EQ(calls, (std::vector<std::pair<int32_t, int32_t>>{{0, 100}, {0, 200}, {0, 300}}));
    // Drawn rows do not come back until the list is used up; then it refills in table order.
    calls.clear();
    answers = {0, 0, 0, 0, 0, 0};
    next = 0;
    EXPECT_EQ(Draw(1, Table::SCENE_TYPE_BOSS, 0, 3), (std::vector<uint32_t>{1, 2, 1}));
    EXPECT_EQ(calls.size(), 2u + 1u + 3u);
    // Home clears the draw lists: the next draw sees every row again.
    scenes.ClearPoolTempList();
    calls.clear();
    next = 0;
    Draw(1, Table::SCENE_TYPE_BOSS, 0, 1);
    EXPECT_EQ(calls.size(), 3u);
}

TEST_F(ScenePools, WhichRowsArePooled) {
    Load({Row(0, Table::SCENE_TYPE_INVALID, 0, 0, 10),                 // the home row
          Row(2, Table::SCENE_TYPE_NORMAL, 0, 1, 10, "scene/a", true),  // a normal row with monsters
          Row(2, Table::SCENE_TYPE_NORMAL, 0, 2, 10),
          Row(2, Table::SCENE_TYPE_START, 0, 1, 0),  // weight 0: by key only
          Row(2, Table::SCENE_TYPE_START, 0, 2, 5), Row(2, Table::SCENE_TYPE_HOT_WAX, 1, 1, 0)});
    struct Case {
        int32_t chapter, type, difficulty;
        uint32_t id;
    };
    const Case cases[] = {{0, Table::SCENE_TYPE_INVALID, 0, 0}, {2, Table::SCENE_TYPE_NORMAL, 0, 2},
                          {2, Table::SCENE_TYPE_START, 0, 2},   {2, Table::SCENE_TYPE_HOT_WAX, 1, 1},
                          {2, Table::SCENE_TYPE_SHOP, 0, 0},    {2, Table::SCENE_TYPE_NORMAL, 1, 0},
                          {3, Table::SCENE_TYPE_NORMAL, 0, 0}};
    for (const Case& c : cases) {
        for (int i = 0; i < 3; ++i) {
            const Table::SCENE* row =
                scenes.GetRandomSceneTable(c.chapter, c.type, c.difficulty);
            EXPECT_EQ(row ? row->id() : 0u, c.id) << c.chapter << "/" << c.type << "/" << c.difficulty;
        }
    }
    EXPECT_NE(scenes.TryGetValue(SceneTableManager::MakeKey(2, Table::SCENE_TYPE_START, 0, 1)), nullptr);
}

TEST_F(ScenePools, NormalRowsAreGeneratedFromTheFirstStartPoolOnly) {
    levels["scene/a"] = {"la_10", "la_11"};
    levels["scene/b"] = {"lb_10"};
    // Chapter 4's first start pool (difficulty 1) takes its template from bundle c, which the level
    // list does not name; its second pool (difficulty 0, bundle b) is never asked.
    Load({Row(3, Table::SCENE_TYPE_START, 2, 1, 10, "scene/a"), Row(4, Table::SCENE_TYPE_START, 1, 1, 0, "scene/b"),
          Row(4, Table::SCENE_TYPE_START, 1, 2, 10, "scene/c"), Row(4, Table::SCENE_TYPE_START, 0, 3, 10, "scene/b")});
    const Table::SCENE* first = scenes.TryGetValue(SceneTableManager::MakeKey(3, Table::SCENE_TYPE_NORMAL, 2, 10000));
    const Table::SCENE* second = scenes.TryGetValue(SceneTableManager::MakeKey(3, Table::SCENE_TYPE_NORMAL, 2, 10001));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->file_name(), "la_10");
    EXPECT_EQ(second->file_name(), "la_11");
    EXPECT_EQ(first->random_weight(), 100);
    EXPECT_EQ(first->bundle_name(), "scene/a");
    EXPECT_EQ(Draw(3, Table::SCENE_TYPE_NORMAL, 2, 2).size(), 2u);
    for (const auto& [key, row] : scenes)
        EXPECT_FALSE(row->chapter() == 4 && row->scene_type() == Table::SCENE_TYPE_NORMAL) << row->file_name();
}

TEST_F(ScenePools, TheLevelListGivesTheFirstEntryOfABundle) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Error,
                                          "Level list: not a level list; no level scenes are known");
    auto& list = LevelDataMgr::Instance();
    std::unique_ptr<LevelDataMgr::LevelDataList> saved = std::move(list.data);
    ASSERT_TRUE(list.Parse(
        R"({"dataList": [{"bundleName": "scene/x", "levelNameList": ["a_1", "b_2"]},
                          {"bundleName": "scene/x", "levelNameList": ["c_3"]}, {"bundleName": "scene/y"}]})"));
    EXPECT_EQ(list.GetData("scene/x"), (std::vector<std::string>{"a_1", "b_2"}));
    EXPECT_TRUE(list.GetData("scene/y").empty());
    EXPECT_TRUE(list.GetData("Scene/x").empty());
    EXPECT_FALSE(list.Parse("not json"));
    EXPECT_TRUE(list.GetData("scene/x").empty());
    list.data = std::move(saved);
}

// The shown rows point into the scene table, so an engine reset (which may reload it) forgets
// them, with the objects recorded for the scene.
TEST(SceneManagerState, AnEngineResetForgetsTheShownRowsAndRecordedObjects) {
    engine::Engine::Instance().Reset();
    Table::SCENE row;
    SceneManager::sTbl_cur = &row;
    SceneManager::sTbl_last = &row;
    SceneManager::AddGarbageGO(engine::GameObject::Create("Item_1"));
    ASSERT_EQ(SceneManager::garbageGOList().size(), 1u);
    engine::Engine::Instance().Reset();
    EXPECT_EQ(SceneManager::sTbl_cur, nullptr);
    EXPECT_EQ(SceneManager::sTbl_last, nullptr);
    EXPECT_TRUE(SceneManager::garbageGOList().empty());
}

}  // namespace
