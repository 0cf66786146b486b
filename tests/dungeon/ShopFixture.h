#pragma once

// A seeded room of a run built in code around the sample tables: the run, chapter and room streams
// are current, the level has its centre, and pickups are made by hand so their scene side can be
// driven frame by frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FloorContent.h"
#include "app/Game.h"
#include "dungeon/Chapter.h"
#include "dungeon/ChapterRandom.h"
#include "dungeon/Room.h"
#include "dungeon/RoomNull.h"
#include "dungeon/RoomPickups.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "framework/gameplay/random/GameRandom.h"
#include "framework/gameplay/random/RoomRandom.h"
#include "framework/scene/Level.h"
#include "hero/HeroData.h"
#include "hero/HeroServices.h"
#include "items/ItemBase.h"
#include "items/ItemChest.h"
#include "items/ItemData.h"
#include "items/ItemPoolManager.h"
#include "items/RoomPickupsLink.h"
#include "tables/DungeonTableManagers.h"
#include "tests/support/AskedDialogs.h"
#include "tests/support/LogRule.h"
#include "tests/support/OwnDataFolder.h"
#include "tests/support/ShownTips.h"

namespace shoptest {

namespace fs = std::filesystem;
using namespace Tamble;

// Hands out the given ints in order (the last one again and again), each clamped into the range asked.
class ScriptedInts : public engine::IRandom {
public:
    explicit ScriptedInts(std::deque<int> ints) : ints_(std::move(ints)) {}
    int Range(int minInclusive, int maxExclusive) override {
        const int v = ints_.front();
        if (ints_.size() > 1) ints_.pop_front();
        return std::clamp(v, minInclusive, std::max(minInclusive, maxExclusive - 1));
    }
    float Range(float a, float) override { return a; }
    float value() override { return 0.5f; }
    void Seed(std::uint64_t) override {}

private:
    std::deque<int> ints_;
};

// The design row's item list replaced for one case, restored after it.
class RowItems {
public:
    RowItems(const Room& room, std::vector<uint32_t> ids) : row_(const_cast<Table::SCENE*>(room.sTbl())) {
        saved_.assign(row_->item_list_noraml().begin(), row_->item_list_noraml().end());
        Set(ids);
    }
    ~RowItems() { Set(saved_); }

private:
    void Set(const std::vector<uint32_t>& ids) {
        row_->clear_item_list_noraml();
        for (uint32_t id : ids) row_->add_item_list_noraml(id);
    }
    Table::SCENE* row_;
    std::vector<uint32_t> saved_;
};

class ShopFixture : public ::testing::Test {
protected:
    RoomPickupsLink pickups_;
    std::optional<RoomPickups::Scoped> realPickups_;
    // Built without the content package.
    testsupport::UnlistedBundles unlisted_{"fx",
                                           "other",
                                           "icon/other",
                                           "icon/card",
                                           "scene_item",
                                           "assets_game_common",
                                           "char/zhujue_jian",
                                           "char/m_bat",
                                           "char/m_shield",
                                           "char/m_slime"};
    // Each room's monsters are the draw's, so any monster model may be asked for.
    const testsupport::ExpectLog monsterModels_{engine::LogLevel::Warn, "ABMgr: bundle char/m_",
                                                testsupport::ExpectLog::Need::Optional};
    static void SetUpTestSuite() { ASSERT_TRUE(floortest::StartEngineWithSampleContent("shop")); }
    static void TearDownTestSuite() { engine::Engine::Instance().Shutdown(); }

    void TearDown() override {
        realPickups_.reset();
        dialogs.reset();
        shownTips.reset();
        framework::RoomRandom::current = nullptr;
        ChapterRandom::current = nullptr;
        engine::Engine::Instance().Reset();
        Game::SetCurrent(nullptr);
        Game::SetCurHeroData(nullptr);
        Game::SetSaveFileFullPath(std::nullopt);
    }

    // A run of `seed` standing in a room of kind K (scene row 1 of its type, chapter index 0), with
    // the room kind's own stream current and a level whose centre is the origin.
    template <class K, class Stream>
    std::shared_ptr<K> EnterRoom(Room::SceneType type, int32_t seed = 111111) {
        Game::SetSaveFileFullPath((testsupport::OwnDataFolder() / "shop" / "save.save").string());
        // Drops build their pickups as in the game (there is no navigation mesh, so each lies on its spot).
        RegisterItemComponents();
        RegisterChestComponents();
        realPickups_.emplace(&pickups_);
        game = std::make_shared<Game>();
        Game::SetCurrent(game);
        run = std::make_shared<framework::GameRandom>(seed);
        game->gameRandom = run;
        hero = std::make_shared<HeroData>();
        hero->Init(0, *game);
        Game::SetCurHeroData(hero);
        game->heroData = hero;
        chapter = std::make_shared<Chapter>(10, 0, 0);
        chapter->roomArray =
            std::make_shared<Chapter::RoomGrid>(Chapter::ROOM_COLUMN_COUNT, Chapter::ROOM_ROW_COUNT);
        game->chapterList = {chapter};
        game->curChapterIndex = 0;
        game->curPos = Vec(3, 2);
        ChapterRandom::current = run->AddChild(0);
        auto room = std::make_shared<K>();
        room->pos = game->curPos;
        room->roomID = 7;
        room->chapter = chapter;
        room->set_sceneID(SceneTableManager::MakeKey(0, type, 0, 1));
        // Every cell holds a record, as a built floor's do, so the run can be saved.
        for (int y = 0; y < Chapter::ROOM_ROW_COUNT; ++y)
            for (int x = 0; x < Chapter::ROOM_COLUMN_COUNT; ++x) {
                auto empty = std::make_shared<RoomNull>();
                empty->pos = Vec(x, y);
                empty->chapter = chapter;
                (*chapter->roomArray)[Vec(x, y)] = empty;
            }
        (*chapter->roomArray)[game->curPos] = room;
        stream = std::make_shared<Stream>(room->roomID, ChapterRandom::current);
        framework::RoomRandom::current = stream.get();
        engine::GameObject* level = engine::GameObject::Create("Room");
        engine::GameObject::Create("Floor")->transform()->SetParent(level->transform(), false);
        level->AddComponent<framework::Level>()->ResetLevel();
        shownTips.reset();  // the one before puts back what it replaced first
        shownTips = std::make_unique<testsupport::ShownTips>(tips, &achievements);
        dialogs.reset();  // the one before puts back what it replaced first
        dialogs = std::make_unique<testsupport::AskedDialogs>(asked, pendingOk);
        return room;
    }

    // The room also stands as chapter index `index` of the run (the same floor record).
    void StandAsChapterIndex(int32_t index) {
        while (static_cast<int32_t>(game->chapterList.size()) <= index) game->chapterList.push_back(chapter);
        game->curChapterIndex = index;
    }

    // The pickup of kind P for a new record of `id` lying at `at`, its model taken as arrived.
    template <class P>
    P* Place(uint32_t id, glm::vec3 at) {
        Room* room = game->curRoom();
        auto record = std::make_shared<ItemData>(id, at);
        room->itemDataList.push_back(record);
        engine::GameObject* go = engine::GameObject::Create("Item_" + std::to_string(id));
        P* pickup = go->AddComponent<P>();
        pickup->Init(record, at, 0.0f);
        pickup->loaded = true;
        return pickup;
    }

    // Item types of the records lying in the room, in list order, after `from`.
    std::vector<int32_t> TypesAfter(size_t from) const {
        std::vector<int32_t> types;
        const auto& list = game->curRoom()->itemDataList;
        for (size_t i = from; i < list.size(); ++i)
            types.push_back(list[i]->iTbl() ? static_cast<int32_t>(list[i]->iTbl()->item_type()) : 0);
        return types;
    }

    static void Frames(int n) {
        for (int i = 0; i < n; ++i) engine::Engine::Instance().RunFrame();
    }
    static void Seconds(float s) { Frames(static_cast<int>(s * 40.0f) + 2); }

    std::shared_ptr<Game> game;
    std::shared_ptr<framework::GameRandom> run;
    std::shared_ptr<HeroData> hero;
    std::shared_ptr<Chapter> chapter;
    std::shared_ptr<framework::RoomRandom> stream;
    std::vector<std::string> tips, asked;
    std::vector<std::pair<int32_t, int32_t>> achievements;
    std::unique_ptr<testsupport::ShownTips> shownTips;
    std::function<void()> pendingOk;
    std::unique_ptr<testsupport::AskedDialogs> dialogs;
};

}  // namespace shoptest
