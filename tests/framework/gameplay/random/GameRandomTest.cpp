#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "RandomTables.h"
#include "framework/gameplay/random/ChapterRandom.h"
#include "framework/gameplay/random/ChestSilverEntityPool.h"
#include "framework/gameplay/random/GameRandom.h"
#include "table.pb.h"

using framework::EntityPool;
using framework::GameRandom;
using Tamble::ChapterRandom;
using namespace randomtest;

namespace {

std::vector<uint32_t> Sorted(std::vector<uint32_t> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// Every pool in creation order, as the root seeds them.
std::vector<framework::BaseRandom*> PoolsInCreationOrder(GameRandom& g) {
    return {g.AllItemPool.get(),
            g.shopEntityPool.get(),
            g.bossRoomEntityPool.get(),
            g.hideRoomEntityPool.get(),
            g.hotWaxRoomEntityPool.get(),
            g.tresureEntityPool.get(),
            g.ChestSilverEntityPool.get(),
            g.ChestGoldEntityPool.get(),
            g.MachineCoinEntityPool.get(),
            g.MachineHeartEntityPool.get(),
            g.MachineGreenCrystalEntityPool.get(),
            g.MachineBombEntityPool.get(),
            g.BossChallengeEntityPool.get(),
            g.ChallengeEntityPool.get(),
            g.TrinketEntityPool.get(),
            g.PassiveEntityPool.get(),
            g.ActiveEntityPool.get(),
            g.WeaponEntityPool.get()};
}

std::vector<EntityPool*> ListPools(GameRandom& g) {
    std::vector<EntityPool*> out;
    for (auto* p : PoolsInCreationOrder(g)) out.push_back(static_cast<EntityPool*>(p));
    return out;
}

}  // namespace

using GameRandomTest = RunFixture;

TEST_F(GameRandomTest, PoolsAreSeededFromRootDrawsInOrder) {
    GameRandom g(kCuratedSeed);
    EXPECT_EQ(GameRandom::current, &g);
    const std::vector<int32_t> draws = RootDraws(kCuratedSeed, 18);
    const auto pools = PoolsInCreationOrder(g);
    ASSERT_EQ(pools.size(), 18u);
    for (size_t i = 0; i < pools.size(); ++i) {
        ASSERT_NE(pools[i], nullptr) << i;
        EXPECT_EQ(pools[i]->seed, draws[i]) << "pool " << i;
    }
    // A curated seed takes exactly 18 root draws; the pools' shuffles drew only on their own streams.
    EXPECT_EQ(g.step, 18);
    EXPECT_EQ(g.PassiveEntityPool->step, static_cast<int32_t>(kPassives.size()));
    EXPECT_EQ(Sorted(g.PassiveEntityPool->listEntityPool), Sorted(kPassives));
    EXPECT_EQ(Sorted(g.WeaponEntityPool->listEntityPool), Sorted(kWeapons));
    // Holder pools come from the pool index; a kind without a row copies the default pool.
    EXPECT_EQ(Sorted(g.bossRoomEntityPool->listEntityPool), (std::vector<uint32_t>{31001, 41001}));
    EXPECT_EQ(Sorted(g.ChestGoldEntityPool->listEntityPool), (std::vector<uint32_t>{21002, 51001}));
    EXPECT_TRUE(g.ExpectItemGroup.empty());  // curated runs have no expected group
}

TEST_F(GameRandomTest, AvailableItemsFollowFragmentsAndExclusions) {
    struct Case {
        const char* name;
        std::map<uint32_t, int32_t> fragments;
        bool gatedItemAvailable;
    };
    const Case cases[] = {
        {"no counter", {}, false},
        {"counter short of the count", {{1041004, 2}}, false},
        {"counter reaches the count", {{1041004, 3}}, true},
        {"counter above the count", {{1041004, 9}}, true},
        {"counter under the item's own id", {{41004, 9}}, false},
    };
    for (const auto& c : cases) {
        fragments = c.fragments;
        GameRandom g(kCuratedSeed);
        // 41005 is in the table twice and excluded twice: both go. 51002 is excluded twice but
        // present once: one goes, nothing else changes.
        std::vector<uint32_t> expected{21001, 21002, 21003, 31001, 31002, 41001, 41002, 41003, 51001};
        if (c.gatedItemAvailable) expected.push_back(41004);
        EXPECT_EQ(Sorted(g.allItemList), Sorted(expected)) << c.name;
        EXPECT_EQ(Sorted(g.AllItemPool->listEntityPool), Sorted(expected)) << c.name;
    }

    // Without a seed row nothing is excluded: the duplicate row gives its id twice.
    fragments.clear();
    GameRandom plain(kPlainSeed);
    EXPECT_EQ(std::count(plain.allItemList.begin(), plain.allItemList.end(), 41005u), 2);
    EXPECT_EQ(std::count(plain.allItemList.begin(), plain.allItemList.end(), 51002u), 1);
}

TEST_F(GameRandomTest, ExpectedGroupDrawsOneRootDrawPerWeight) {
    struct Case {
        int32_t tryCount;
        int32_t rootDraws;
        std::vector<uint32_t> group;
    };
    const Case cases[] = {
        {kTryCountWithRow, 18 + 3, kLevelZeroGroup},
        {0, 18, {}},    // no probability row for the first try
        {500, 18, {}},  // past the last row
    };
    for (const auto& c : cases) {
        tryCount = c.tryCount;
        GameRandom g(kPlainSeed);
        EXPECT_EQ(g.step, c.rootDraws) << c.tryCount;
        EXPECT_EQ(g.ExpectItemGroup, c.group) << c.tryCount;
        // The first chapter stream is seeded by the next root draw.
        ChapterRandom* first = g.AddChild(0);
        EXPECT_EQ(first->seed, RootDraws(kPlainSeed, c.rootDraws + 1).back()) << c.tryCount;
    }
}

TEST_F(GameRandomTest, SameSeedSameRun) {
    tryCount = kTryCountWithRow;
    GameRandom a(kPlainSeed);
    a.AddChild(2);
    GameRandom b(kPlainSeed);
    b.AddChild(2);
    const auto pa = ListPools(a);
    const auto pb = ListPools(b);
    for (size_t i = 0; i < pa.size(); ++i) EXPECT_EQ(pa[i]->listEntityPool, pb[i]->listEntityPool) << i;
    ASSERT_EQ(a.listChapter.size(), b.listChapter.size());
    for (size_t i = 0; i < a.listChapter.size(); ++i) {
        EXPECT_EQ(a.listChapter[i]->seed, b.listChapter[i]->seed);
        EXPECT_EQ(a.listChapter[i]->roomRandom->seed, b.listChapter[i]->roomRandom->seed);
    }
    EXPECT_EQ(a.ExpectItemGroup, b.ExpectItemGroup);
    // Another seed gives other pools.
    GameRandom c(kPlainSeed + 1);
    EXPECT_NE(c.PassiveEntityPool->listEntityPool, a.PassiveEntityPool->listEntityPool);
}

TEST_F(GameRandomTest, ChapterStreamsAreMadeInIndexOrder) {
    GameRandom g(kCuratedSeed);
    ChapterRandom* third = g.AddChild(3);
    ASSERT_EQ(g.listChapter.size(), 4u);
    const std::vector<int32_t> draws = RootDraws(kCuratedSeed, 22);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(g.listChapter[i]->chapterIndex, i);
        EXPECT_EQ(g.listChapter[i]->seed, draws[18 + i]);
        EXPECT_EQ(g.listChapter[i]->parent, &g);
        // The chapter's own first two draws seed the layout stream and the second stream.
        const std::vector<int32_t> own = RootDraws(draws[18 + i], 2);
        EXPECT_EQ(g.listChapter[i]->roomRandom->seed, own[0]);
        EXPECT_EQ(g.listChapter[i]->sceneTableRandom->seed, own[1]);
        EXPECT_EQ(g.listChapter[i]->step, 2);
    }
    EXPECT_EQ(third, g.listChapter[3].get());
    const int32_t stepBefore = g.step;
    EXPECT_EQ(g.AddChild(1), g.listChapter[1].get());
    EXPECT_EQ(g.listChapter.size(), 4u);
    EXPECT_EQ(g.step, stepBefore);
    EXPECT_EQ(g.GetChapterRandom(2), g.listChapter[2].get());
    EXPECT_EQ(g.GetChapterRandom(7), nullptr);
}

TEST_F(GameRandomTest, FixedLayoutsAndChapterOverrides) {
    GameRandom g(kCuratedSeed);
    g.AddChild(2);
    ChapterRandom* c0 = g.GetChapterRandom(0);
    ChapterRandom* c1 = g.GetChapterRandom(1);
    ChapterRandom* c2 = g.GetChapterRandom(2);
    EXPECT_TRUE(c0->hasMap());
    ASSERT_NE(c0->mtbl, nullptr);
    EXPECT_EQ(c0->mtbl->id(), 7u);
    EXPECT_EQ(c0->GetMapList().size(), 48u);
    EXPECT_EQ(c0->GetMapList()[20], Table::SCENE_TYPE_START);
    EXPECT_EQ(c0->GetSenceList(), (std::vector<uint32_t>{0}));
    EXPECT_FALSE(c1->hasMap());  // listed as 0
    EXPECT_FALSE(c2->hasMap());  // past the end of the list
    EXPECT_EQ(c1->mtbl, nullptr);
    EXPECT_EQ(c0->GetAddtionConsumableWeight(), Table::ITEM_TYPE_INVALID);
    EXPECT_EQ(c1->GetAddtionConsumableWeight(), Table::ITEM_TYPE_COIN);
    EXPECT_EQ(c2->GetAddtionConsumableWeight(), Table::ITEM_TYPE_INVALID);

    // The layout and scene-row draws share the layout stream, inclusive of both ends.
    framework::BaseRandom replica(c1->roomRandom->seed);
    EXPECT_EQ(c1->GetGenerateRoomRandom(3, 6), replica.Next(3, 6));
    EXPECT_EQ(c1->GetGenerateSceneTableRandom(0, 100), replica.Next(0, 100));
    EXPECT_EQ(c1->sceneTableRandom->step, 0);

    GameRandom plain(kPlainSeed);
    EXPECT_FALSE(plain.AddChild(0)->hasMap());
}

TEST_F(GameRandomTest, RemoveItemAndAvailability) {
    GameRandom g(kCuratedSeed);
    const auto before = ListPools(g);
    std::vector<std::vector<uint32_t>> lists;
    for (auto* p : before) lists.push_back(p->listEntityPool);

    g.RemoveItem(77777);  // in none of the lists
    for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(before[i]->listEntityPool, lists[i]) << i;

    EXPECT_TRUE(g.AllItemContaintId(41001));
    g.RemoveItem(41001);
    EXPECT_FALSE(g.AllItemContaintId(41001));
    auto has = [](const EntityPool& p, uint32_t id) {
        return std::find(p.listEntityPool.begin(), p.listEntityPool.end(), id) != p.listEntityPool.end();
    };
    EXPECT_FALSE(has(*g.PassiveEntityPool, 41001));
    // Holder pools keep it and skip it later, since the run no longer has it.
    EXPECT_TRUE(has(*g.shopEntityPool, 41001));
    EXPECT_TRUE(has(*g.bossRoomEntityPool, 41001));
    const uint32_t first = g.bossRoomEntityPool->GetNextItemId();
    EXPECT_EQ(first, 31001u);
    EXPECT_EQ(g.bossRoomEntityPool->GetNextItemId(), EntityPool::kFallbackItemId);
}

TEST_F(GameRandomTest, ExpectedGroupSteersHolderPools) {
    tryCount = kTryCountWithRow;
    GameRandom g(kPlainSeed);
    ASSERT_EQ(g.ExpectItemGroup, kLevelZeroGroup);
    // The shop holds every passive: 41002 of the group comes first, then the 0 hands over to
    // the shop's own order.
    EXPECT_EQ(g.shopEntityPool->GetNextItemId(), 41002u);
    EXPECT_FALSE(g.AllItemContaintId(41002));
    const std::vector<uint32_t> availableBefore = g.AllItemPool->listEntityPool;
    const uint32_t second = g.shopEntityPool->GetNextItemId();
    EXPECT_NE(second, 41002u);
    EXPECT_NE(second, 41004u);  // locked: never in the run
    // One occurrence leaves the run (41005 is in it twice).
    auto count = [](const std::vector<uint32_t>& v, uint32_t id) {
        return std::count(v.begin(), v.end(), id);
    };
    EXPECT_EQ(count(g.AllItemPool->listEntityPool, second), count(availableBefore, second) - 1);
    EXPECT_EQ(g.shopEntityPool->ExpectIndex, 2);
    // The weapon pool has its own ExpectIndex: the 0 at position 1 ends its first scan, so its
    // first id comes from its own order; its third scan reaches 21001 if still there.
    const uint32_t weaponFirst = g.WeaponEntityPool->listEntityPool[0];
    std::vector<uint32_t> weapons;
    for (int i = 0; i < 3; ++i) weapons.push_back(g.WeaponEntityPool->GetNextItemId());
    EXPECT_EQ(weapons[0], weaponFirst);
    EXPECT_EQ(Sorted(weapons), Sorted(kWeapons));
    EXPECT_EQ(g.WeaponEntityPool->GetNextItemId(), EntityPool::kFallbackItemId);
}

TEST_F(GameRandomTest, SeedLabelShowsHex) {
    struct Case {
        int32_t seed;
        const char* text;
    };
    const Case cases[] = {{kCuratedSeed, "0001B207"}, {-2, "FFFFFFFE"}, {0x7ABCDEF1, "7ABCDEF1"}};
    for (const auto& c : cases) {
        seedLabels.clear();
        GameRandom g(c.seed);
        ASSERT_EQ(seedLabels.size(), 1u);
        EXPECT_EQ(seedLabels[0], c.text);
        g.Reset();
        ASSERT_EQ(seedLabels.size(), 2u);
        EXPECT_EQ(seedLabels[1], c.text);
    }
}

TEST_F(GameRandomTest, ResetMakesTheRootCurrentAgain) {
    GameRandom a(kCuratedSeed);
    GameRandom b(kPlainSeed);
    EXPECT_EQ(GameRandom::current, &b);
    a.Reset();
    EXPECT_EQ(GameRandom::current, &a);
    EXPECT_EQ(EntityPool::runItems, &a);
    ASSERT_NE(a.stbl, nullptr);
    EXPECT_EQ(a.stbl->seed(), kCuratedSeed);
}

TEST_F(GameRandomTest, LoadedTreeReplaysFromSeedsAndSteps) {
    GameRandom original(kCuratedSeed);
    ChapterRandom* chapter = original.AddChild(1);
    for (int i = 0; i < 40; ++i) (void)chapter->GetGenerateRoomRandom(0, 9);
    (void)original.PassiveEntityPool->GetNextItemId();

    // What the save reader rebuilds: saved (seed, step) and lists, nothing else.
    GameRandom loaded;
    loaded.seed = original.seed;
    loaded.step = original.step;
    auto copyPool = [](const std::shared_ptr<EntityPool>& from) {
        auto p = std::make_shared<EntityPool>();
        p->seed = from->seed;
        p->step = from->step;
        p->listEntityPool = from->listEntityPool;
        p->curIndex = from->curIndex;
        p->ExpectIndex = from->ExpectIndex;
        return p;
    };
    loaded.AllItemPool = copyPool(original.AllItemPool);
    loaded.PassiveEntityPool = copyPool(original.PassiveEntityPool);
    // The silver-chest pool keeps nothing: it comes back at seed 0.
    loaded.ChestSilverEntityPool = std::make_shared<Tamble::ChestSilverEntityPool>();
    for (const auto& c : original.listChapter) {
        auto lc = std::make_shared<ChapterRandom>();
        lc->seed = c->seed;
        lc->step = c->step;
        lc->parent = &loaded;
        lc->chapterIndex = c->chapterIndex;
        lc->roomRandom = std::make_shared<framework::BaseRandom>();
        lc->roomRandom->seed = c->roomRandom->seed;
        lc->roomRandom->step = c->roomRandom->step;
        lc->sceneTableRandom = std::make_shared<framework::BaseRandom>();
        lc->sceneTableRandom->seed = c->sceneTableRandom->seed;
        lc->sceneTableRandom->step = c->sceneTableRandom->step;
        loaded.listChapter.push_back(lc);
    }
    loaded.Reset();

    EXPECT_EQ(GameRandom::current, &loaded);
    EXPECT_EQ(loaded.Next(), original.Next());
    ChapterRandom* lc = loaded.GetChapterRandom(1);
    ASSERT_NE(lc, nullptr);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(lc->GetGenerateRoomRandom(0, 1000), chapter->GetGenerateRoomRandom(0, 1000));
    EXPECT_EQ(lc->Next(), chapter->Next());
    EXPECT_EQ(loaded.PassiveEntityPool->Next(), original.PassiveEntityPool->Next());
    EXPECT_EQ(loaded.ChestSilverEntityPool->Next(), framework::BaseRandom(0).Next());
    // A chapter made after loading gets the same seed as in the run that was never saved.
    EXPECT_EQ(loaded.AddChild(2)->seed, original.AddChild(2)->seed);
}

TEST_F(GameRandomTest, ExpectedLevelFollowsTheWeightsOverManySeeds) {
    // Weight i draws b = Next(w[i] + sum), both ends included; b > sum makes i the level.
    tryCount = kTryCountWeighted;
    std::set<int32_t> levels;
    for (int32_t seed = 1000; seed < 1040; ++seed) {
        const std::vector<int32_t> draws = RootDraws(seed, 18 + static_cast<int>(kWeights.size()));
        int32_t sum = 0, lev = 0;
        for (size_t i = 0; i < kWeights.size(); ++i) {
            const int32_t b = draws[18 + i] % (kWeights[i] + sum + 1);
            if (b > sum) lev = static_cast<int32_t>(i);
            sum += kWeights[i];
        }
        levels.insert(lev);
        GameRandom g(seed);
        EXPECT_EQ(g.step, 18 + static_cast<int32_t>(kWeights.size())) << seed;
        EXPECT_EQ(g.ExpectItemGroup, kGroupByLevel[lev]) << "seed " << seed << " level " << lev;
    }
    // The seeds reach more than one level, and never level 1 (weight 0 after weight 10).
    EXPECT_GT(levels.size(), 1u);
    EXPECT_EQ(levels.count(1), 0u);
}

TEST_F(GameRandomTest, RemoveItemTakesOneOccurrenceFromTheRunAndItsFamily) {
    struct Case {
        uint32_t id;
        std::shared_ptr<EntityPool> GameRandom::*family;
    };
    const Case cases[] = {
        {21002, &GameRandom::WeaponEntityPool},
        {31002, &GameRandom::ActiveEntityPool},
        {41003, &GameRandom::PassiveEntityPool},
        {51001, &GameRandom::TrinketEntityPool},
        {41005, &GameRandom::PassiveEntityPool},  // listed twice: one occurrence goes
    };
    auto count = [](const EntityPool& p, uint32_t id) {
        return std::count(p.listEntityPool.begin(), p.listEntityPool.end(), id);
    };
    for (const auto& c : cases) {
        GameRandom g(kPlainSeed);  // no row: nothing excluded
        std::vector<std::vector<uint32_t>> before;
        for (auto* p : ListPools(g)) before.push_back(p->listEntityPool);
        const auto all = count(*g.AllItemPool, c.id);
        const auto family = count(*(g.*c.family), c.id);
        ASSERT_GE(all, 1) << c.id;
        ASSERT_GE(family, 1) << c.id;

        g.RemoveItem(c.id);
        EXPECT_EQ(count(*g.AllItemPool, c.id), all - 1) << c.id;
        EXPECT_EQ(count(*(g.*c.family), c.id), family - 1) << c.id;
        EXPECT_EQ(g.AllItemContaintId(c.id), all > 1) << c.id;
        // Every other pool keeps its list as it was, holder pools included.
        const auto after = ListPools(g);
        for (size_t i = 0; i < after.size(); ++i) {
            if (after[i] == g.AllItemPool.get() || after[i] == (g.*c.family).get()) continue;
            EXPECT_EQ(after[i]->listEntityPool, before[i]) << c.id << " pool " << i;
        }
    }
}

TEST_F(GameRandomTest, ExcludingOnceAnIdTheTableListsTwiceLeavesOne) {
    GameRandom g(kExcludeOnceSeed);
    ASSERT_NE(g.stbl, nullptr);
    EXPECT_EQ(std::count(g.allItemList.begin(), g.allItemList.end(), 41005u), 1);
    EXPECT_EQ(std::count(g.AllItemPool->listEntityPool.begin(), g.AllItemPool->listEntityPool.end(), 41005u), 1);
    EXPECT_TRUE(g.AllItemContaintId(41005));
    // The family pool comes from the table, not from the available items.
    EXPECT_EQ(
        std::count(g.PassiveEntityPool->listEntityPool.begin(), g.PassiveEntityPool->listEntityPool.end(), 41005u),
        2);
}
