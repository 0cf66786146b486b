/*
 * Checks the random streams of rooms, items, breakables, machines and silver chests. Most tests
 * enter a chapter, create a room under it and compare its results with a second generator started
 * from the same seed, so they pin the number and order of draws as well as the values. The item
 * tests also follow shared run state: an id handed out once is gone from the run, and later calls
 * must skip it. The save tests copy seeds and steps into empty streams, call Reset and expect both
 * sides to continue alike.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "RandomTables.h"
#include "engine/core/Log.h"
#include "framework/core/Util.h"
#include "framework/gameplay/random/BreakableRandom.h"
#include "framework/gameplay/random/ChapterRandom.h"
#include "framework/gameplay/random/ChestSilverEntityPool.h"
#include "framework/gameplay/random/GameRandom.h"
#include "framework/gameplay/random/ItemEntityRandom.h"
#include "framework/gameplay/random/RoomRandom.h"
#include "framework/gameplay/random/RoomStreams.h"
#include "table.pb.h"
#include "tests/support/LogRule.h"

using framework::BaseRandom;
using framework::EntityPool;
using framework::GameRandom;
using framework::ItemEntityRandom;
using framework::MachineEntityRandom;
using framework::RoomRandom;
using Tamble::ChapterRandom;
using namespace randomtest;

namespace {

// A run root with chapter `chapter` entered.
class RoomFixture : public RunFixture {
protected:
    // Can be called again within a test. The old root is replaced, so references into it must be
    // fetched anew, and the current chapter then points into the new root.
    void Enter(int32_t seed, int32_t chapter) {
        root = std::make_unique<GameRandom>(seed);
        ChapterRandom::current = root->AddChild(chapter);
    }
    ChapterRandom& Chapter() { return *ChapterRandom::current; }

    std::unique_ptr<GameRandom> root;
};

// Works on a separate generator, so predicting a stream's values does not move the stream under
// test.
std::vector<int32_t> Draws(int32_t seed, int n) {
    return RootDraws(seed, n);
}

// Collects the framework's log lines, which go through the game's runtime callback.
class LogCapture : public framework::IUtilForRuntime {
public:
    // Installs itself for its lifetime and puts the earlier handler back on destruction, so
    // captures must be destroyed in reverse order of creation. Messages are stored here and not
    // passed on to the earlier handler.
    LogCapture() : previous(framework::Util::util) { framework::Util::util = this; }
    ~LogCapture() override { framework::Util::util = previous; }
    void RefreshShaderForEditor(engine::GameObject*) override {}
    bool IsNowWebGLEditor() override { return false; }
    void Log(const std::string& message) override { lines.push_back(message); }
    bool Contains(const std::string& part) const {
        for (const auto& l : lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }

private:
    framework::IUtilForRuntime* previous;
    std::vector<std::string> lines;
};

}  // namespace

TEST_F(RoomFixture, UniqueIdsPackChapterAndRoom) {
    Enter(kCuratedSeed, 2);
    auto room = RoomRandom::Create<framework::NormalRoomRandom>(5, &Chapter());
    // The id holds the chapter in the top byte, the room in the next and a counter in the low 16
    // bits: chapter 2, room 5, item 0 gives 0x02050000. The counter rises by one per call.
    EXPECT_EQ(room->ItemUniqueId(), 0x02050000);
    EXPECT_EQ(room->ItemUniqueId(), 0x02050001);
    EXPECT_EQ(room->ItemUniqueId(), 0x02050002);
    EXPECT_EQ(room->itemUniqueId, 3);
    EXPECT_EQ(room->Encode(7), 0x02050007);

    // Decode gives back chapter and room; the low 16 bits play no part, so 0x09001234 is chapter
    // 9, room 0. In the last row the top byte 0xC8 is 200, and 200 - 256 = -56.
    struct Case {
        int32_t id;
        int32_t chapter, room;
    };
    const Case cases[] = {
        {0x02050001, 2, 5},
        {0x01FF0000, 1, 255},
        {0x00000000, 0, 0},
        {0x09001234, 9, 0},
        // A chapter byte of 0x80 or more decodes as negative (arithmetic shift).
        {static_cast<int32_t>(0xC8030000u), -56, 3},
    };
    for (const auto& c : cases) {
        // Starting from -1 shows that Decode writes both outputs, even for the all-zero id.
        int32_t chapter = -1, roomId = -1;
        RoomRandom::Decode(c.id, chapter, roomId);
        EXPECT_EQ(chapter, c.chapter) << std::hex << c.id;
        EXPECT_EQ(roomId, c.room) << std::hex << c.id;
    }
}

TEST_F(RoomFixture, SubStreamsTakeTheFirstDraws) {
    Enter(kCuratedSeed, 1);
    auto normal = RoomRandom::Create<framework::NormalRoomRandom>(2, &Chapter());
    auto hotWax = RoomRandom::Create<framework::HotWaxRoomRandom>(3, &Chapter());

    // Five sub-streams take draws 0 to 4 while the room is built. Adding or reordering a
    // sub-stream would shift every later value of the same seed.
    const auto d = Draws(normal->seed, 6);
    EXPECT_EQ(normal->monsterEntityList->seed, d[0]);
    EXPECT_EQ(normal->consumableEntityList->seed, d[1]);
    EXPECT_EQ(normal->itemEntityList->seed, d[2]);
    EXPECT_EQ(normal->monsterGroupRandom->seed, d[3]);
    EXPECT_EQ(normal->breakableEntityList->seed, d[4]);
    EXPECT_EQ(normal->Next(), d[5]);  // callers get the sixth draw

    const auto h = Draws(hotWax->seed, 7);
    EXPECT_EQ(hotWax->breakableEntityList->seed, h[4]);
    // A hot-wax room seeds one sub-stream more, after the five common ones, so those keep their
    // positions.
    EXPECT_EQ(hotWax->hotWaxRandom->seed, h[5]);
    EXPECT_EQ(hotWax->Next(), h[6]);  // and the seventh for a hot-wax room

    // The room streams are seeded by successive draws of the chapter stream (after its own two).
    const auto c = Draws(Chapter().seed, 4);
    // The chapter stream spends its first two draws on its own sub-streams, so the first room gets
    // index 2 and the second index 3. Room seeds thus depend on the order of creation.
    EXPECT_EQ(normal->seed, c[2]);
    EXPECT_EQ(hotWax->seed, c[3]);
    EXPECT_EQ(normal->parent, &Chapter());
}

TEST_F(RoomFixture, CreateForRoomPicksTheKindAndRegistersIt) {
    Enter(kCuratedSeed, 1);
    // Each row pairs a room class name with the stream type it must yield and the run pool it must
    // use; null means the kind has no pool.
    struct Case {
        const char* roomClass;
        bool (*isKind)(RoomRandom*);
        EntityPool* pool;
    };
    GameRandom& g = *root;
    const Case cases[] = {
        {"RoomNormal", [](RoomRandom* r) { return dynamic_cast<framework::NormalRoomRandom*>(r) != nullptr; },
         nullptr},
        {"RoomBoss", [](RoomRandom* r) { return dynamic_cast<Tamble::BossRoomRandom*>(r) != nullptr; },
         g.bossRoomEntityPool.get()},
        {"RoomTreasure",
         [](RoomRandom* r) { return dynamic_cast<framework::TreasureRoomRandom*>(r) != nullptr; },
         g.tresureEntityPool.get()},
        {"RoomShop", [](RoomRandom* r) { return dynamic_cast<framework::ShopRoomRandom*>(r) != nullptr; },
         g.shopEntityPool.get()},
        {"RoomStart", [](RoomRandom* r) { return dynamic_cast<Tamble::StartRoomRandom*>(r) != nullptr; },
         nullptr},
        {"RoomHide", [](RoomRandom* r) { return dynamic_cast<framework::HideRoomRandom*>(r) != nullptr; },
         g.hideRoomEntityPool.get()},
        {"RoomHotWax", [](RoomRandom* r) { return dynamic_cast<framework::HotWaxRoomRandom*>(r) != nullptr; },
         g.hotWaxRoomEntityPool.get()},
        {"RoomChallenge",
         [](RoomRandom* r) { return dynamic_cast<Tamble::ChallengeRoomRandom*>(r) != nullptr; },
         g.ChallengeEntityPool.get()},
        {"RoomBossChallenge",
         [](RoomRandom* r) { return dynamic_cast<Tamble::BossChallengeRoomRandom*>(r) != nullptr; },
         g.BossChallengeEntityPool.get()},
        {"RoomGamble", [](RoomRandom* r) { return dynamic_cast<framework::GambleRoomRandom*>(r) != nullptr; },
         nullptr},
    };
    // A fresh id per row keeps the rooms from replacing each other in the chapter's list.
    int32_t id = 10;
    for (const auto& c : cases) {
        auto made = RoomRandom::CreateForRoom(c.roomClass, id);
        ASSERT_NE(made, nullptr) << c.roomClass;
        EXPECT_TRUE(c.isKind(made.get())) << c.roomClass;
        EXPECT_EQ(made->EntityPool(), c.pool) << c.roomClass;
        EXPECT_EQ(Chapter().GetRoomRandom(id), made.get()) << c.roomClass;
        ++id;
    }

    // An unknown class name must return null without a draw; otherwise it would change the seeds
    // of the rooms created after it.
    const int32_t chapterStep = Chapter().step;
    EXPECT_EQ(RoomRandom::CreateForRoom("RoomNull", 1), nullptr);
    EXPECT_EQ(Chapter().step, chapterStep);

    // The same room id again replaces the older stream.
    auto first = RoomRandom::CreateForRoom("RoomBoss", 3);
    auto second = RoomRandom::CreateForRoom("RoomShop", 3);
    EXPECT_EQ(Chapter().GetRoomRandom(3), second.get());
    // Counting the entries shows that the older stream left the list, which the lookup alone would
    // not show.
    int withId3 = 0;
    for (const auto& r : Chapter().listRoom) withId3 += r->roomId == 3;
    EXPECT_EQ(withId3, 1);

    // A room class as the type argument picks by its simple name.
    struct RoomHotWax {};
    // No parent is passed, yet the room ends up in the current chapter.
    auto byType = RoomRandom::Create<RoomHotWax>(20, nullptr);
    EXPECT_NE(dynamic_cast<framework::HotWaxRoomRandom*>(byType.get()), nullptr);
    EXPECT_EQ(Chapter().GetRoomRandom(20), byType.get());

    // Without a current chapter there is nothing to seed or register the room, so creation warns
    // and returns null.
    ChapterRandom::current = nullptr;
    const testsupport::ExpectLog noStream(engine::LogLevel::Warn,
                                          "RoomRandom.Create: no current chapter stream for room 4");
    EXPECT_EQ(RoomRandom::CreateForRoom("RoomNormal", 4), nullptr);
}

TEST_F(RoomFixture, ItemStreamsDrawOnTheItemListStream) {
    Enter(kCuratedSeed, 1);
    auto room = RoomRandom::CreateForRoom("RoomNormal", 2);
    // Item streams are seeded from the item list's stream, so dropping an item must leave the
    // room's own step alone.
    const int32_t roomStep = room->step;
    const auto listDraws = Draws(room->itemEntityList->seed, 2);

    auto item = room->AddChild_Item<ItemEntityRandom>(room->ItemUniqueId());
    EXPECT_EQ(room->step, roomStep);  // the room stream did not move
    EXPECT_EQ(room->itemEntityList->step, 1);
    EXPECT_EQ(item->seed, listDraws[0]);
    // A plain item stream has the fixed value 10 and is not owned by the room unless that is set
    // later.
    EXPECT_EQ(item->DoWrolkNumber, 10);
    EXPECT_FALSE(item->OwnerIsRoom);
    EXPECT_EQ(item->parent, room.get());

    // Asking again for the same id returns the same stream and draws nothing.
    EXPECT_EQ(room->AddChild_Item<ItemEntityRandom>(item->uniqueId), item);
    EXPECT_EQ(room->itemEntityList->step, 1);

    auto machine = room->AddChild_Item<framework::CoinMachinEntityRandom>(room->ItemUniqueId());
    EXPECT_EQ(machine->seed, listDraws[1]);
    // A machine takes this number from its own stream as its first draw, from 5 to 20 inclusive,
    // which is why its step is already 1.
    EXPECT_EQ(machine->DoWrolkNumber, BaseRandom(listDraws[1]).Next(5, 20));
    EXPECT_EQ(machine->step, 1);
    // Asked as another kind, the existing stream is not of that kind.
    const testsupport::ExpectLog otherKind(engine::LogLevel::Warn, "RoomRandom.AddChild_Item: the stream of");
    EXPECT_EQ(room->AddChild_Item<framework::HeartMachineEntityRandom>(machine->uniqueId), nullptr);

    std::set<int32_t> uses;
    // With 16 possible values, 400 machines are ample to reach each one, and the fixed seed makes
    // the outcome repeat.
    for (int i = 0; i < 400; ++i) {
        auto m = room->AddChild_Item<Tamble::BombMachineEntityRandom>(room->ItemUniqueId());
        ASSERT_GE(m->DoWrolkNumber, 5);
        ASSERT_LE(m->DoWrolkNumber, 20);
        uses.insert(m->DoWrolkNumber);
    }
    EXPECT_EQ(uses.size(), 16u);  // both ends reached

    // The run root is not a room, and an item stream refuses such a parent with an exception.
    EXPECT_THROW(ItemEntityRandom(1, root.get()), std::invalid_argument);
}

TEST_F(RoomFixture, ItemStreamFoundFromAnotherRoom) {
    Enter(kCuratedSeed, 1);
    auto home = RoomRandom::CreateForRoom("RoomNormal", 2);
    auto other = RoomRandom::CreateForRoom("RoomTreasure", 3);
    auto item = home->AddChild_Item<ItemEntityRandom>(home->ItemUniqueId());
    // The lookup decodes chapter and room from the id, so any room can find an item that lives in
    // another one.
    EXPECT_EQ(other->GetItemRandom(item->uniqueId), item);
    const int32_t otherListStep = other->itemEntityList->step;
    // Adding an id that exists elsewhere returns that stream. The asking room makes no draw and
    // does not list the item itself.
    EXPECT_EQ(other->AddChild_Item<ItemEntityRandom>(item->uniqueId), item);
    EXPECT_EQ(other->itemEntityList->step, otherListStep);
    EXPECT_TRUE(other->itemEntityList->listEntityPool.empty());

    // Ids of a chapter or room without a stream find nothing.
    EXPECT_EQ(other->GetItemRandom(home->Encode(99)), nullptr);
    EXPECT_EQ(other->GetItemRandom(0x09020000), nullptr);
    EXPECT_EQ(other->GetItemRandom(static_cast<int32_t>(0xF0020000u)), nullptr);
}

TEST_F(RoomFixture, BreakableStreams) {
    Enter(kCuratedSeed, 1);
    auto room = RoomRandom::CreateForRoom("RoomNormal", 2);
    const auto roomDraws = Draws(room->seed, 6);
    // Unlike items, a breakable is seeded from the room's own stream. The five draws of
    // construction come first, so it gets index 5 and the step becomes 6.
    auto b = room->AddChild_Breakable(17);
    EXPECT_EQ(b->seed, roomDraws[5]);  // one draw of the room stream itself
    EXPECT_EQ(b->uniqute, 17);
    EXPECT_EQ(room->AddChild_Breakable(17), b);
    EXPECT_EQ(room->step, 6);
    EXPECT_EQ(room->GetBreakableRandom(17), b);
    // The getter does not create a missing stream; an unknown number gives null.
    EXPECT_EQ(room->GetBreakableRandom(18), nullptr);
}

TEST_F(RoomFixture, RoomReplaysAfterLoading) {
    Enter(kCuratedSeed, 1);
    auto original = RoomRandom::CreateForRoom("RoomNormal", 2);
    // Construction already took five draws, so 245 more bring the step to 250. A ranged draw
    // counts as one step.
    for (int i = 0; i < 250 - 5; ++i) (void)original->Next(0, 10);
    ASSERT_EQ(original->step, 250);
    // This moves the item list's stream from its start, which matters at the end: a loaded room
    // begins that stream afresh.
    auto item = original->AddChild_Item<ItemEntityRandom>(original->ItemUniqueId());
    for (int i = 0; i < 7; ++i) (void)item->Next();
    (void)original->GetCreateMonsterRandom(1, 3);
    (void)original->GetLevelDropConsumableRandom(0, 5);

    // What the save file keeps: the room's (seed, step), its item streams and the monster group
    // stream; the lists' own streams and the breakables' do not survive.
    framework::NormalRoomRandom loaded;
    loaded.seed = original->seed;
    loaded.step = original->step;
    loaded.roomId = original->roomId;
    loaded.itemUniqueId = original->itemUniqueId;
    loaded.monsterGroupRandom->seed = original->monsterGroupRandom->seed;
    loaded.monsterGroupRandom->step = original->monsterGroupRandom->step;
    auto loadedItem = std::make_shared<ItemEntityRandom>();
    loadedItem->seed = item->seed;
    loadedItem->step = item->step;
    loadedItem->uniqueId = item->uniqueId;
    loaded.itemEntityList->listEntityPool.push_back(loadedItem);
    loaded.breakableEntityList->listEntityPool.push_back(std::make_shared<Tamble::BreakableRandom>());
    // Must come after the seeds and steps are copied and the items are added, since it replays
    // each stream from its seed up to its step.
    loaded.Reset();

    EXPECT_EQ(loaded.Next(), original->Next());  // the 251st draw
    EXPECT_EQ(loadedItem->Next(), item->Next());
    // The monster group stream was saved after one draw, so both sides now make their second. The
    // wide range makes an accidental match unlikely.
    EXPECT_EQ(loaded.GetCreateMonsterRandom(0, 1000), original->GetCreateMonsterRandom(0, 1000));
    // The item list stream starts again from seed 0: the next item stream's seed differs from
    // the never-saved run.
    const int32_t freshFirst = BaseRandom(0).Next();
    EXPECT_EQ(loaded.GetDropItemRandom(), freshFirst);
    // The range 0 to 2147483646 leaves the draw unscaled, so it can be compared with a plain
    // Next().
    EXPECT_EQ(loaded.GetLevelDropConsumableRandom(0, 2147483646), freshFirst);
    EXPECT_EQ(loaded.breakableEntityList->listEntityPool[0]->Next(), freshFirst);
    // The original list stream has already seeded one item and now gives a later draw, while the
    // loaded one gave its first.
    EXPECT_NE(original->GetDropItemRandom(), freshFirst);
}

TEST_F(RoomFixture, ItemIdsTakeTheCuratedListFirst) {
    Enter(kCuratedSeed, 1);
    auto shop = RoomRandom::CreateForRoom("RoomShop", 4);
    // The seed row lists 41003, 99999, 41001. The entry at the cursor is returned if the run still
    // has it; otherwise the cursor moves on.
    EXPECT_EQ(shop->GetItemId(), 41003u);
    EXPECT_EQ(shop->curItemListIndex, 0);  // the cursor stays on a hit
    EXPECT_EQ(shop->GetItemId(), 41001u);  // 41003 gone, 99999 never in the run
    EXPECT_EQ(shop->curItemListIndex, 2);
    // List used up: the shop's pool. Of its passives only 41002 is still in the run.
    EXPECT_EQ(shop->GetItemId(), 41002u);
    EXPECT_EQ(shop->curItemListIndex, 3);
    // With list and pool both used up, the fallback id is returned instead of an error.
    EXPECT_EQ(shop->GetItemId(), EntityPool::kFallbackItemId);

    // Another room scans the shared list from its own start and finds everything gone.
    auto treasure = RoomRandom::CreateForRoom("RoomTreasure", 5);
    // Read before the call, because drawing from a pool removes the item.
    const uint32_t treasureFirst = root->tresureEntityPool->listEntityPool[0];
    EXPECT_EQ(treasure->GetItemId(), treasureFirst);
    EXPECT_EQ(treasure->curItemListIndex, 3);
}

TEST_F(RoomFixture, RoomWithoutPoolHandsOutFallback) {
    // The line this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Warn,
                                          "has no item pool; handing out the fallback item");
    Enter(kPlainSeed, 1);
    for (const char* kind : {"RoomNormal", "RoomStart", "RoomGamble"}) {
        auto room = RoomRandom::CreateForRoom(kind, 2);
        // Created anew for each kind, so a warning from an earlier pass cannot satisfy the check.
        // It is installed after the room is made and hears the draw alone.
        LogCapture capture;
        EXPECT_EQ(room->GetItemId(), EntityPool::kFallbackItemId) << kind;
        EXPECT_TRUE(capture.Contains("has no item pool")) << kind;
    }
    // With a curated list a pool-less room still hands out the list's ids.
    Enter(kCuratedSeed, 1);
    auto normal = RoomRandom::CreateForRoom("RoomNormal", 2);
    // The list is asked before the pool, so the missing pool does not matter while the list has an
    // id left.
    EXPECT_EQ(normal->GetItemId(), 41003u);
}

TEST_F(RoomFixture, HotWaxValues) {
    Enter(kPlainSeed, 2);
    auto plain = RoomRandom::Create<framework::HotWaxRoomRandom>(6, &Chapter());
    bool sawZero = false, sawHundred = false;
    // Both ends of 0 to 100 belong to the range. The loop ends once both were seen, and the cap
    // stops it if one can never appear.
    for (int i = 0; i < 20000 && !(sawZero && sawHundred); ++i) {
        const int32_t v = plain->GetHotWaxRoomRandom(0);
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 100);
        sawZero |= v == 0;
        sawHundred |= v == 100;
    }
    EXPECT_TRUE(sawZero);
    EXPECT_TRUE(sawHundred);

    // Chapter 2 of the curated seed names weight row 3: its values, without a draw, then random.
    Enter(kCuratedSeed, 2);
    auto curated = RoomRandom::Create<framework::HotWaxRoomRandom>(6, &Chapter());
    // The argument is an index into the row 7, 100, 0. The last value shows that a 0 inside the
    // row is a real result, unlike a 0 in the seed's chapter list.
    EXPECT_EQ(curated->GetHotWaxRoomRandom(0), 7);
    EXPECT_EQ(curated->GetHotWaxRoomRandom(1), 100);
    EXPECT_EQ(curated->GetHotWaxRoomRandom(2), 0);
    EXPECT_EQ(curated->hotWaxRandom->step, 0);
    const int32_t expected = BaseRandom(curated->hotWaxRandom->seed).Next(0, 100);
    // Index 3 lies past the row's three values, so the stream makes its first draw here, not its
    // fourth.
    EXPECT_EQ(curated->GetHotWaxRoomRandom(3), expected);
    EXPECT_EQ(curated->hotWaxRandom->step, 1);

    // Chapter 1 lists 0: random.
    Enter(kCuratedSeed, 1);
    auto noRow = RoomRandom::Create<framework::HotWaxRoomRandom>(6, &Chapter());
    (void)noRow->GetHotWaxRoomRandom(0);
    EXPECT_EQ(noRow->hotWaxRandom->step, 1);

    // Reset replays the sixth sub-stream too.
    framework::HotWaxRoomRandom loaded;
    loaded.seed = curated->seed;
    loaded.step = curated->step;
    loaded.hotWaxRandom->seed = curated->hotWaxRandom->seed;
    loaded.hotWaxRandom->step = curated->hotWaxRandom->step;
    loaded.Reset();
    // The saved step is 1, so after the replay both sides give their second draw. The curated room
    // is still usable because the test holds it.
    EXPECT_EQ(loaded.hotWaxRandom->Next(), curated->hotWaxRandom->Next());
}

TEST_F(RoomFixture, MachineDrops) {
    Enter(kCuratedSeed, 2);
    auto room = RoomRandom::CreateForRoom("RoomGamble", 3);
    auto bomb = room->AddChild_Item<Tamble::BombMachineEntityRandom>(room->ItemUniqueId());
    ASSERT_NE(bomb->MachineList(), nullptr);
    EXPECT_EQ(bomb->EntityPool(), root->MachineBombEntityPool.get());

    // Not placed by the room: the pool answers. The bomb pool copies the default pool {51001, 21002}.
    auto loose = room->AddChild_Item<Tamble::BombMachineEntityRandom>(room->ItemUniqueId());
    // Copied before any drop, since the pool shrinks as it hands out ids.
    const std::vector<uint32_t> order = root->MachineBombEntityPool->listEntityPool;

    // The seed's fixed drop applies to machines placed by the room; the flag starts out false.
    bomb->OwnerIsRoom = true;
    // Chapter 2's set-up 5 drops 51001 while the run still has it.
    EXPECT_EQ(bomb->Bomb(), 51001u);
    EXPECT_FALSE(root->AllItemContaintId(51001));
    // Then the pool, which skips 51001.
    EXPECT_EQ(bomb->Bomb(), 21002u);
    // 51001 and 21002 were both taken by the first machine. The run's item set is shared, so
    // nothing is left for this one.
    EXPECT_EQ(loose->Bomb(), EntityPool::kFallbackItemId);
    EXPECT_EQ(order.size(), 2u);

    // Machine kinds read their own lists and pools.
    auto coin = room->AddChild_Item<framework::CoinMachinEntityRandom>(room->ItemUniqueId());
    auto heart = room->AddChild_Item<framework::HeartMachineEntityRandom>(room->ItemUniqueId());
    auto green = room->AddChild_Item<framework::GreenCrystalMachineEntityRandom>(room->ItemUniqueId());
    EXPECT_EQ(coin->EntityPool(), root->MachineCoinEntityPool.get());
    EXPECT_EQ(heart->EntityPool(), root->MachineHeartEntityPool.get());
    EXPECT_EQ(green->EntityPool(), root->MachineGreenCrystalEntityPool.get());
    // Compares addresses: the machine must refer to the seed row's own list, not to a copy.
    EXPECT_EQ(coin->MachineList(), &root->stbl->coinmachinedropitemlist());

    Enter(kPlainSeed, 2);
    auto plainRoom = RoomRandom::CreateForRoom("RoomGamble", 3);
    auto plainBomb = plainRoom->AddChild_Item<Tamble::BombMachineEntityRandom>(plainRoom->ItemUniqueId());
    // Without a seed row there is no list at all, which is told by null rather than by an empty
    // list.
    EXPECT_EQ(plainBomb->MachineList(), nullptr);
}

TEST_F(RoomFixture, CuratedBoss) {
    struct Case {
        int32_t seed;
        int32_t chapter;
        int32_t sceneType;
        uint32_t bossId;  // 0: none
    };
    const Case cases[] = {
        {kCuratedSeed, 3, Table::SCENE_TYPE_BOSS, 900},
        {kCuratedSeed, 2, Table::SCENE_TYPE_BOSS, 0},  // listed as 0
        {kCuratedSeed, 4, Table::SCENE_TYPE_BOSS, 0},  // past the list
        {kCuratedSeed, 3, Table::SCENE_TYPE_NORMAL, 0},
        {kPlainSeed, 3, Table::SCENE_TYPE_BOSS, 0},
    };
    for (const auto& c : cases) {
        Enter(c.seed, c.chapter);
        // The boss choice depends on the current room kind from the run context, not on the class
        // of the room stream. The fourth row creates a boss room but reports a normal scene and
        // gets nothing.
        roomSceneType = c.sceneType;
        auto room = RoomRandom::CreateForRoom("RoomBoss", 9);
        auto list = room->GetListMonsterInfo();
        if (c.bossId == 0) {
            // No curated boss is an absent value, which callers can tell from a list that is
            // present.
            EXPECT_FALSE(list.has_value()) << c.chapter;
        } else {
            ASSERT_TRUE(list.has_value());
            ASSERT_EQ(list->size(), 1u);
            EXPECT_EQ((*list)[0].id(), c.bossId);
            EXPECT_EQ((*list)[0].count(), 1u);
        }
    }
}

TEST_F(RoomFixture, SilverChestDrawsFromTheHeroEquipmentPools) {
    Enter(kCuratedSeed, 3);
    roomSceneType = Table::SCENE_TYPE_BOSS;
    equipPools = {{1, {21001, 21002}}, {2, {21003}}, {3, {}}};
    Tamble::ChestSilverEntityPool& chest = *root->ChestSilverEntityPool;
    // The chest's stream may have moved already, so the replica is brought to the same step before
    // predictions start.
    BaseRandom replica(chest.seed);
    replica.step = 0;
    for (int i = 0; i < chest.step; ++i) (void)replica.Next();

    // Chapter 3 in a boss room asks for pool 4, clamped to 3 (empty), then walks down to 2.
    EXPECT_EQ(chest.GetNextItemId(), 21003u);
    (void)replica.Next(0);
    EXPECT_EQ(equipDrops, 1);
    EXPECT_TRUE(equipPools[2].empty());
    // Next walk reaches pool 1; the index is the pool stream's inclusive draw of 0..1.
    const int32_t index = replica.Next(1);
    const uint32_t expected = index == 0 ? 21001u : 21002u;
    EXPECT_EQ(chest.GetNextItemId(), expected);
    EXPECT_EQ(equipPools[1].size(), 1u);
    EXPECT_EQ(equipDrops, 2);
    (void)chest.GetNextItemId();
    // The call before took the last item of pool 1. With pools 1 to 3 empty, the base weapon id is
    // returned.
    EXPECT_EQ(chest.GetNextItemId(), Tamble::ChestSilverEntityPool::kWeaponBaseId);

    // Chapter 0 always yields 21014, though it still draws and removes.
    Enter(kPlainSeed, 0);
    equipPools = {{1, {21001, 21002}}};
    equipDrops = 0;
    EXPECT_EQ(root->ChestSilverEntityPool->GetNextItemId(),
              Tamble::ChestSilverEntityPool::kChapterZeroItemId);
    // The drawn weapon is lost to the hero's pool and counted as a drop although the chest hands
    // out a fixed id.
    EXPECT_EQ(equipPools[1].size(), 1u);
    EXPECT_EQ(equipDrops, 1);

    // With no pools at all, chapter 0 keeps its fixed id, while chapter 5 falls back to the base
    // weapon id.
    equipPools.clear();
    EXPECT_EQ(root->ChestSilverEntityPool->GetNextItemId(),
              Tamble::ChestSilverEntityPool::kChapterZeroItemId);
    Enter(kPlainSeed, 5);
    EXPECT_EQ(root->ChestSilverEntityPool->GetNextItemId(), Tamble::ChestSilverEntityPool::kWeaponBaseId);
}

TEST_F(RoomFixture, ChapterResetReplaysItsRooms) {
    Enter(kCuratedSeed, 1);
    auto room = RoomRandom::CreateForRoom("RoomNormal", 2);
    // The room's step becomes 35: five draws at construction and these 30.
    for (int i = 0; i < 30; ++i) (void)room->Next();
    for (int i = 0; i < 9; ++i) (void)Chapter().GetGenerateRoomRandom(0, 3);

    ChapterRandom loaded;
    loaded.seed = Chapter().seed;
    loaded.step = Chapter().step;
    loaded.chapterIndex = 1;
    // The chapter's two sub-streams are supplied by hand here and must be in place before Reset.
    loaded.roomRandom = std::make_shared<BaseRandom>();
    loaded.roomRandom->seed = Chapter().roomRandom->seed;
    loaded.roomRandom->step = Chapter().roomRandom->step;
    loaded.sceneTableRandom = std::make_shared<BaseRandom>();
    loaded.sceneTableRandom->seed = Chapter().sceneTableRandom->seed;
    auto loadedRoom = std::make_shared<framework::NormalRoomRandom>();
    loadedRoom->seed = room->seed;
    loadedRoom->step = room->step;
    loadedRoom->roomId = 2;
    // The room has to be in the chapter before Reset, because the chapter's Reset is what replays
    // its rooms.
    loaded.AddChild(loadedRoom);
    loaded.Reset();

    EXPECT_EQ(loaded.Next(), Chapter().Next());
    EXPECT_EQ(loaded.GetGenerateRoomRandom(0, 1000), Chapter().GetGenerateRoomRandom(0, 1000));
    EXPECT_EQ(loaded.GetRoomRandom(2)->Next(), room->Next());
    // A room id that was not saved gives null; the lookup does not create a stream.
    EXPECT_EQ(loaded.GetRoomRandom(5), nullptr);
}

TEST_F(RoomFixture, MachineNotPlacedByTheRoomIgnoresTheCuratedDrop) {
    struct Case {
        const char* name;
        int32_t seed;
        bool ownerIsRoom;
        bool curated;  // the curated drop 51001 answers, through RemoveItem
    };
    const Case cases[] = {
        {"placed by the room, curated seed", kCuratedSeed, true, true},
        {"not placed by the room, curated seed", kCuratedSeed, false, false},
        {"placed by the room, no seed row", kPlainSeed, true, false},
    };
    auto has = [](const EntityPool& p, uint32_t id) {
        return std::find(p.listEntityPool.begin(), p.listEntityPool.end(), id) != p.listEntityPool.end();
    };
    for (const auto& c : cases) {
        Enter(c.seed, 2);
        auto room = RoomRandom::CreateForRoom("RoomGamble", 3);
        auto bomb = room->AddChild_Item<Tamble::BombMachineEntityRandom>(room->ItemUniqueId());
        bomb->OwnerIsRoom = c.ownerIsRoom;
        // Each row starts from a new run, so 51001 must be present again in both the run and its
        // trinket pool; otherwise the checks below would prove nothing.
        ASSERT_TRUE(root->AllItemContaintId(51001)) << c.name;
        ASSERT_TRUE(has(*root->TrinketEntityPool, 51001)) << c.name;
        // The pool's answer: its first id the run still has.
        uint32_t fromPool = EntityPool::kFallbackItemId;
        // Worked out before the drop, since the drop changes the run's items and the pool.
        for (uint32_t id : root->MachineBombEntityPool->listEntityPool)
            if (root->AllItemContaintId(id)) {
                fromPool = id;
                break;
            }

        const uint32_t got = bomb->Bomb();
        EXPECT_EQ(got, c.curated ? 51001u : fromPool) << c.name;
        EXPECT_FALSE(root->AllItemContaintId(got)) << c.name;
        // Only the curated drop leaves the family pools; the pool's own draw leaves them alone.
        EXPECT_EQ(has(*root->TrinketEntityPool, 51001), !c.curated) << c.name;
        // The curated drop leaves the bomb pool untouched, so 51001 still stands there although
        // the run no longer has it. A draw from the pool removes the id from that pool.
        EXPECT_EQ(has(*root->MachineBombEntityPool, got), c.curated) << c.name;
    }
}

TEST_F(RoomFixture, ItemStreamOfAnotherChapterIsFoundByListPosition) {
    // A run whose chapter list skips chapter 1: position 1 holds the stream of chapter 2.
    Enter(kCuratedSeed, 0);
    ChapterRandom* first = &Chapter();
    root->listChapter.push_back(std::make_shared<ChapterRandom>(2, root.get()));
    ChapterRandom* second = root->listChapter[1].get();
    ASSERT_EQ(second->chapterIndex, 2);

    // New rooms join the current chapter, so it must be switched before the room is created.
    ChapterRandom::current = second;
    auto far = RoomRandom::CreateForRoom("RoomNormal", 4);
    // Both ids name room 4 and differ in the chapter byte: 0x01040007 carries the list position,
    // 0x02040008 the chapter index.
    const int32_t atPosition1 = (1 << 24) | (4 << 16) | 7;
    const int32_t ofChapter2 = (2 << 24) | (4 << 16) | 8;
    auto byPosition = far->AddChild_Item<ItemEntityRandom>(atPosition1);
    auto byIndex = far->AddChild_Item<ItemEntityRandom>(ofChapter2);

    ChapterRandom::current = first;
    // This room has number 4 as well, so a lookup that ignored the chapter byte would search the
    // wrong room.
    auto here = RoomRandom::CreateForRoom("RoomNormal", 4);
    EXPECT_EQ(here->GetItemRandom(atPosition1), byPosition);
    // The stream exists, but the chapter byte 2 is taken as a position, and the list ends at 1.
    EXPECT_EQ(here->GetItemRandom(ofChapter2), nullptr);  // no position 2 in the list
}

TEST_F(RoomFixture, SilverChestIndexCoversTheWholePool) {
    struct Case {
        int32_t seed;
        std::vector<uint32_t> pool;
    };
    const Case cases[] = {
        {kPlainSeed, {21001, 21002, 21003, 21004, 21005}},
        {kPlainSeed + 1, {21001, 21002, 21003}},
        {kCuratedSeed, {21001, 21002, 21003, 21004, 21005, 21006, 21007}},
    };
    // Empties pools of 5, 3 and 7 items, so an index range one too short or too long would show up
    // at some size.
    for (const auto& c : cases) {
        Enter(c.seed, 1);  // chapter 1, not a boss room: pool 1
        roomSceneType = Table::SCENE_TYPE_NORMAL;
        equipPools = {{1, c.pool}};
        equipDrops = 0;
        Tamble::ChestSilverEntityPool& chest = *root->ChestSilverEntityPool;
        BaseRandom replica(chest.seed);
        for (int i = 0; i < chest.step; ++i) (void)replica.Next();

        // A model of the pool: the same index is erased here first, then the chest is called and
        // the two are compared. Removal must keep the order of the rest, or later indices would
        // pick other items.
        std::vector<uint32_t> left = c.pool;
        while (!left.empty()) {
            // One draw, 0 to count - 1 inclusive.
            const int32_t index = replica.Next(static_cast<int32_t>(left.size()) - 1);
            const uint32_t expected = left[static_cast<size_t>(index)];
            left.erase(left.begin() + index);
            // An assertion that stops the test, since after one wrong draw the model and the pool
            // would differ in each later step. The message adds 1 because the item is already
            // erased from the model.
            ASSERT_EQ(chest.GetNextItemId(), expected) << c.seed << " with " << left.size() + 1 << " left";
            ASSERT_EQ(equipPools[1], left) << c.seed;
        }
        EXPECT_EQ(equipDrops, static_cast<int32_t>(c.pool.size())) << c.seed;
        EXPECT_EQ(chest.GetNextItemId(), Tamble::ChestSilverEntityPool::kWeaponBaseId) << c.seed;
    }
}
