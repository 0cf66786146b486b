// Rows come from the sample content when another suite of this binary loaded it first; the ids used
// here are in both.
// Drops into the current room without a scene: which records are made, the chest key drawn on the room
// stream, the refusals, and pickups credited once to the run that collected them.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Game.h"
#include "dungeon/Chapter.h"
#include "dungeon/RoomNormal.h"
#include "dungeon/RoomPickups.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "framework/gameplay/random/ItemEntityRandom.h"
#include "framework/gameplay/random/RoomRandom.h"
#include "hero/HeroData.h"
#include "items/ItemBase.h"
#include "items/ItemData.h"
#include "items/ItemPickups.h"
#include "items/RoomPickupsLink.h"
#include "table.pb.h"
#include "tables/ItemTableManager.h"
#include "tables/TblLoader.h"
#include "tests/support/LogRule.h"
#include "tests/support/OwnDataFolder.h"

namespace {

using namespace Tamble;
namespace fs = std::filesystem;

// The suite's own rows, in place of whatever another suite of this process loaded.
void LoadRows() {
    TblLoader::Instance().DropManagers();
    Table::ITEM_ARRAY items;
    auto add = [&](uint32_t id, Table::ItemType type) {
        Table::ITEM* row = items.add_rows();
        row->set_id(id);
        row->set_item_type(type);
    };
    add(101, Table::ITEM_TYPE_COIN);
    add(120, Table::ITEM_TYPE_CHEST_NORMAL);
    add(121, Table::ITEM_TYPE_CHEST_BRONZE);
    add(122, Table::ITEM_TYPE_CHEST_SILVER);
    add(123, Table::ITEM_TYPE_CHEST_GOLD);
    add(140, Table::ITEM_TYPE_GOLD);
    add(21001, Table::ITEM_TYPE_WEAPON);
    const std::string bytes = std::string(3, '\0') + items.SerializeAsString();
    ItemTableManager::Instance().OnResLoaded(&bytes);
}

class RoomDrops : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        engine::EngineOptions o;
        o.headless = true;
        o.logToFile = false;
        o.dataDir = (testsupport::OwnDataFolder() / "room-drops").string();
        fs::create_directories(o.dataDir);
        ASSERT_TRUE(engine::Engine::Instance().Init(o));
        LoadRows();
    }
    static void TearDownTestSuite() { engine::Engine::Instance().Shutdown(); }

    void SetUp() override {
        game = std::make_shared<Game>();
        Game::SetCurrent(game);
        hero = std::make_shared<HeroData>();
        hero->Init(0, *game);
        game->heroData = hero;
        Game::SetCurHeroData(hero);
        auto chapter = std::make_shared<Chapter>(1, 2, 0);
        chapter->roomArray =
            std::make_shared<Chapter::RoomGrid>(Chapter::ROOM_COLUMN_COUNT, Chapter::ROOM_ROW_COUNT);
        room = std::make_shared<RoomNormal>();
        (*chapter->roomArray)[Vec(2, 3)] = room;
        // Chapter index 1 (gold drops there); the same floor stands in for index 0.
        game->chapterList = {chapter, chapter};
        game->curChapterIndex = 1;
        game->curPos = Vec(2, 3);
        stream = std::make_shared<framework::NormalRoomRandom>(1, &root);
        twin = std::make_shared<framework::NormalRoomRandom>(1, &twinRoot);
        framework::RoomRandom::current = stream.get();
    }
    void TearDown() override {
        framework::RoomRandom::current = nullptr;
        Game::SetCurHeroData(nullptr);
        Game::SetCurrent(nullptr);
    }

    // The pickups the drops place ask for their templates and icons, which a fixture built in code lacks.
    testsupport::UnlistedBundles unlisted_{"scene_item", "other", "icon/other"};
    framework::TamblRandom root{4242}, twinRoot{4242};
    std::shared_ptr<framework::RoomRandom> stream, twin;
    std::shared_ptr<Game> game;
    std::shared_ptr<HeroData> hero;
    std::shared_ptr<RoomNormal> room;
};

TEST_F(RoomDrops, ChestKeysAreDrawnOnTheRoomStreamEvenWhenGiven) {
    struct Case {
        const char* name;
        uint32_t id;
        std::optional<int32_t> param;
        bool draws;
    };
    const Case cases[] = {
        {"normal chest draws nothing", 120, std::nullopt, false},
        {"bronze chest", 121, std::nullopt, true},
        {"silver chest", 122, std::nullopt, true},
        {"gold chest", 123, std::nullopt, true},
        {"silver chest told no key", 122, 0, true},
        {"bronze chest told a red heart asks a crystal", 121, Table::ITEM_TYPE_RED_HEART, true},
        {"gold chest told a gray heart", 123, Table::ITEM_TYPE_GRAY_HEART, true},
        {"coin draws nothing", 101, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The item's own stream takes one draw of the item list, not of the room stream; the key is the
        // next room-stream draw in [0, 2].
        int32_t expectKey = 0;
        if (c.draws) {
            expectKey = Room::chestKeyPool[twin->Next(0, 2)];
            if (c.param) expectKey = *c.param;
            if (c.id == 121 &&
                (expectKey == Table::ITEM_TYPE_RED_HEART || expectKey == Table::ITEM_TYPE_GRAY_HEART))
                expectKey = Table::ITEM_TYPE_GREEN_CRYSTAL;
        }
        twin->ItemUniqueId();
        twin->AddChild_Item<framework::ItemEntityRandom>(0);
        const auto item = Room::DropItem(c.id, glm::vec3(1.f, 0.f, 1.f), false, c.param, true);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->chestKeyType, expectKey);
        EXPECT_EQ(stream->Next(0, 1000), twin->Next(0, 1000)) << "the room stream moved as expected";
    }
}

TEST_F(RoomDrops, RefusedDropsMakeNoRecord) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Error, "Drop Failed ID");
    engine::Log::Capture cap;
    struct Case {
        const char* name;
        uint32_t id;
        int32_t chapterIndex;
        const char* log;
    };
    const Case cases[] = {
        {"gold in the introductory chapter", 140, 0, nullptr},
        {"an unknown row", 999, 1, "Drop Failed ID: 999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game->curChapterIndex = c.chapterIndex;
        EXPECT_FALSE(Room::DropItem(3, c.id, glm::vec3(0.f), false, std::nullopt, false));
        EXPECT_TRUE(room->itemDataList.empty());
        if (c.log) EXPECT_TRUE(cap.Contains(c.log));
    }
    game->curChapterIndex = 1;
    const auto gold = Room::DropItem(2, 140, glm::vec3(0.f), false, std::nullopt, false);
    ASSERT_TRUE(gold);
    EXPECT_EQ(gold->size(), 2u);
    EXPECT_EQ(room->itemDataList.size(), 2u);
}

TEST_F(RoomDrops, EachItemOfADropFindsItsOwnSpotAndFliesFromTheStart) {
    // Where each pickup lands is the scene's to say; here each finds its own spot along x.
    struct Pickups : NullRoomPickups {
        bool Drop(const Table::ITEM& row, const std::string& component, glm::vec3 start, bool force,
                  const MakeRecord& make) override {
            const glm::vec3 spot =
                force ? start : start + glm::vec3(static_cast<float>(calls.size()), 0.f, 0.f);
            make(spot);
            calls.push_back(component + " " + std::to_string(row.id()) + (force ? " forced" : ""));
            return true;
        }
        std::vector<std::string> calls;
    } pickups;
    const RoomPickups::Scoped scoped(&pickups);
    std::vector<std::string>& calls = pickups.calls;
    const auto coins = Room::DropItem(3, 101, glm::vec3(5.f, 0.f, 5.f), false, std::nullopt, false);
    ASSERT_TRUE(coins);
    ASSERT_EQ(coins->size(), 3u);
    EXPECT_EQ((*coins)[2]->pos, glm::vec3(7.f, 0.f, 5.f));
    // Goods use the shop component whatever the kind, and the hero's drop-count hooks skip them.
    hero->dropItemCountFuncList.Add(this, "zero", [](int32_t& count, int32_t) { count = 0; });
    const auto goods = Room::DropItem(1, 21001, glm::vec3(0.f), true, std::nullopt, true);
    ASSERT_TRUE(goods);
    EXPECT_EQ(goods->size(), 1u);
    EXPECT_TRUE(goods->front()->sellingGoods);
    const auto none = Room::DropItem(1, 101, glm::vec3(0.f), false, std::nullopt, true);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty()) << "the hooks took the count to 0";
    EXPECT_EQ(calls, (std::vector<std::string>{"ItemCoin 101", "ItemCoin 101", "ItemCoin 101",
                                               "ItemSell 21001 forced"}));
}

// A coin lying in a scene without a level: it lands on its owner's spot, and its credit goes to the run
// that picked it up, once.
TEST_F(RoomDrops, ACoinIsCreditedOnceToTheRunThatCollectedIt) {
    RegisterItemComponents();
    RoomPickupsLink real;
    const RoomPickups::Scoped scoped(&real);
    const auto coin =
        Room::DropItem(Table::ITEM_TYPE_COIN, glm::vec3(3.f, 0.f, -2.f), false, std::nullopt, false);
    ASSERT_TRUE(coin);
    EXPECT_EQ(coin->pos, glm::vec3(3.f, 0.f, -2.f)) << "no level to search: the owner's spot";
    ItemCoin* pickup = dynamic_cast<ItemCoin*>(ItemBase::Of(coin.get()));
    ASSERT_NE(pickup, nullptr);
    pickup->OnPickUp();
    pickup->OnPickUp();  // a second request while collecting changes nothing
    EXPECT_EQ(hero->coin(), 1) << "credited at once without a HUD to fly to";
    EXPECT_TRUE(room->itemDataList.empty());

    // A credit whose run was abandoned before it landed goes nowhere.
    std::function<void()> land;
    struct Probe : ItemCoin {
        using ItemBase::CreditOnce;
    };
    land = Probe::CreditOnce([](HeroData& h) { h.ChangeCoin(ActionType::PickUpCoin, 1); });
    auto next = std::make_shared<HeroData>();
    next->Init(0, *game);
    game->heroData = next;
    Game::SetCurHeroData(next);
    land();
    land();
    EXPECT_EQ(hero->coin(), 1);
    EXPECT_EQ(next->coin(), 0);
}

TEST_F(RoomDrops, AnItemStreamOutsideAnyRoomIsAFreshOne) {
    framework::RoomRandom::current = nullptr;
    ItemData loose(101, glm::vec3(0.f));
    ASSERT_NE(loose.ItemRandom(), nullptr);
    EXPECT_EQ(loose.ItemRandom(), loose.ItemRandom());
}

}  // namespace
