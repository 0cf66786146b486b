#include "engine/core/Random.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/random/BaseRandom.h"
#include "framework/random/EntityList.h"
#include "framework/random/EntityPool.h"
#include "framework/random/Extension.h"
#include "framework/random/SubtractiveGenerator.h"
#include "framework/random/TamblRandom.h"

using framework::BaseRandom;
using framework::EntityList;
using framework::EntityPool;
using framework::Extension;
using framework::IRunItems;
using framework::SubtractiveGenerator;
using framework::TamblRandom;

namespace {

std::vector<int32_t> Draws(BaseRandom& r, int n) {
    std::vector<int32_t> out;
    for (int i = 0; i < n; ++i) out.push_back(r.Next());
    return out;
}

// A run with an expected group and a set of available ids, for driving pools directly.
struct FakeRun : IRunItems {
    std::vector<uint32_t> group;
    std::vector<uint32_t> available;
    std::vector<uint32_t>& ExpectedGroup() override { return group; }
    std::vector<uint32_t>& AvailableIds() override { return available; }
};

class PoolTest : public ::testing::Test {
protected:
    void SetUp() override { EntityPool::runItems = &run; }
    void TearDown() override { EntityPool::runItems = nullptr; }
    FakeRun run;
};

}  // namespace

// Values below were cross-checked once against an independent reimplementation of the generator.
TEST(SubtractiveGenerator, KnownSequences) {
    struct Case {
        int32_t seed;
        std::vector<int32_t> first;
    };
    const Case cases[] = {
        {111111, {1792316249, 554538794, 618007159}},
        {-111111, {1792316249, 554538794, 618007159}},
        {1792316249, {1807572612}},
        {0, {1976681210, 551155468, 2145952487, 324791282, 261666074}},
        // The most negative seed is used as it is, not folded onto 2147483647.
        {std::numeric_limits<int32_t>::min(), {787814235, 446536433, 2047446431, 542114668, 1948695961}},
    };
    for (const auto& c : cases) {
        SubtractiveGenerator g(c.seed);
        for (size_t i = 0; i < c.first.size(); ++i)
            EXPECT_EQ(g.Next(), c.first[i]) << "seed " << c.seed << " draw " << i;
    }
    SubtractiveGenerator a(std::numeric_limits<int32_t>::min());
    SubtractiveGenerator b(std::numeric_limits<int32_t>::max());
    EXPECT_NE(a.Next(), b.Next());
}

TEST(SubtractiveGenerator, BoundedFormsAndErrors) {
    SubtractiveGenerator g(5);
    EXPECT_THROW(g.Next(-1), std::out_of_range);
    EXPECT_THROW(g.Next(3, 2), std::out_of_range);
    for (int i = 0; i < 200; ++i) {
        int32_t v = g.Next(10);
        EXPECT_GE(v, 0);
        EXPECT_LT(v, 10);
        int32_t w = g.Next(-5, 5);
        EXPECT_GE(w, -5);
        EXPECT_LT(w, 5);
        double d = g.NextDouble();
        EXPECT_GE(d, 0.0);
        EXPECT_LT(d, 1.0);
    }
    // A span of 1 or less returns min without taking a sample.
    SubtractiveGenerator x(9), y(9);
    EXPECT_EQ(x.Next(4, 5), 4);
    EXPECT_EQ(x.Next(7, 7), 7);
    EXPECT_EQ(x.Next(), y.Next());
    // The full span is taken as unsigned and wraps back into range.
    SubtractiveGenerator full(9);
    int32_t v = full.Next(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    (void)v;  // any int is valid; the call must not trap
    std::vector<uint8_t> bytes(16);
    full.NextBytes(bytes);
    SubtractiveGenerator again(9);
    (void)again.Next(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    std::vector<uint8_t> bytes2(16);
    again.NextBytes(bytes2);
    EXPECT_EQ(bytes, bytes2);
}

TEST(BaseRandom, FirstDrawsAndBoundedDraws) {
    BaseRandom r(111111);
    EXPECT_EQ(Draws(r, 3), (std::vector<int32_t>{1792316249, 554538794, 618007159}));
    EXPECT_EQ(r.step, 3);
    EXPECT_EQ(r.Seed(), 111111);

    BaseRandom inclusive(111111);
    std::vector<int32_t> got;
    for (int i = 0; i < 3; ++i) got.push_back(inclusive.Next(0, 100));
    EXPECT_EQ(got, (std::vector<int32_t>{44, 11, 77}));

    BaseRandom upTo(111111);
    got.clear();
    for (int i = 0; i < 3; ++i) got.push_back(upTo.Next(9));
    EXPECT_EQ(got, (std::vector<int32_t>{9, 4, 9}));
}

TEST(BaseRandom, BoundEdgesEachCountOneStep) {
    struct Case {
        const char* name;
        int32_t (*draw)(BaseRandom&);
        int32_t expected;
    };
    const Case cases[] = {
        {"Next(0)", [](BaseRandom& r) { return r.Next(0); }, 0},
        {"Next(5, 5)", [](BaseRandom& r) { return r.Next(5, 5); }, 5},
        {"Next(10, 3)", [](BaseRandom& r) { return r.Next(10, 3); }, 10},
        {"Next(-1)", [](BaseRandom& r) { return r.Next(-1); }, 0},
        {"Next(2147483647)", [](BaseRandom& r) { return r.Next(2147483647); }, 0},
        {"Next(min, max)", [](BaseRandom& r) { return r.Next(-2147483647 - 1, 2147483647); },
         -2147483647 - 1},
        {"Next(-5, 2147483647)", [](BaseRandom& r) { return r.Next(-5, 2147483647); }, -5},
    };
    for (const auto& c : cases) {
        BaseRandom r(111111);
        EXPECT_EQ(c.draw(r), c.expected) << c.name;
        EXPECT_EQ(r.step, 1) << c.name;
        // The next unbounded draw is the generator's second, so exactly one was taken.
        EXPECT_EQ(r.Next(), 554538794) << c.name;
    }
}

TEST(BaseRandom, ChildTakesOneParentDraw) {
    TamblRandom parent(111111);
    TamblRandom child(&parent);
    EXPECT_EQ(child.seed, 1792316249);
    EXPECT_EQ(child.parent, &parent);
    EXPECT_EQ(child.step, 0);
    EXPECT_EQ(child.Next(), 1807572612);
    EXPECT_EQ(parent.Next(), 554538794);
    EXPECT_EQ(parent.step, 2);

    // Creating children in another order changes their seeds.
    TamblRandom p1(111111), p2(111111);
    TamblRandom a1(&p1), b1(&p1);
    (void)p2.Next();
    TamblRandom b2(&p2);
    EXPECT_EQ(b1.seed, b2.seed);
    EXPECT_NE(a1.seed, b1.seed);
}

TEST(BaseRandom, StreamWithoutGeneratorRefusesToDraw) {
    BaseRandom loaded;
    EXPECT_THROW(loaded.Next(), std::logic_error);
    TamblRandom orphan(static_cast<TamblRandom*>(nullptr));
    EXPECT_EQ(orphan.seed, 0);
    EXPECT_THROW(orphan.Next(), std::logic_error);
    orphan.Reset();
    EXPECT_EQ(orphan.Next(), 1976681210);  // seed 0
}

TEST(BaseRandom, ReplayFromSeedAndStep) {
    BaseRandom original(111111);
    for (int i = 0; i < 250; ++i) (void)original.Next(i % 7, 300);

    BaseRandom copy;
    copy.seed = original.seed;
    copy.step = original.step;
    copy.Reset();
    EXPECT_EQ(copy.step, 250);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(copy.Next(), original.Next()) << "draw " << 251 + i;
    EXPECT_EQ(copy.step, original.step);

    BaseRandom fresh(111111);
    fresh.Reset();  // step 0: only re-seeds
    EXPECT_EQ(fresh.step, 0);
    EXPECT_EQ(fresh.Next(), 1792316249);

    BaseRandom independent(111111);
    for (int i = 0; i < 250; ++i) (void)independent.Next();
    EXPECT_EQ(independent.Next(), 1844064797);
}

TEST(WeightedPick, DrawOrderAndQuirks) {
    // Empty: default value, no draw.
    BaseRandom r(111111);
    std::vector<int> none;
    int picked = Extension::Random(
        none, [](int) { return 1; }, [&](int a, int b) { return r.Next(a, b); });
    EXPECT_EQ(picked, 0);
    EXPECT_EQ(r.step, 0);

    // All weights 0 with an exclusive draw that returns its minimum when both ends meet: last wins.
    std::vector<int> items{4, 5, 6};
    int calls = 0;
    picked = Extension::Random(
        items, [](int) { return 0; },
        [&](int a, int) {
            ++calls;
            return a;
        });
    EXPECT_EQ(picked, 6);
    EXPECT_EQ(calls, 3);

    // Seeded inclusive draw: one draw per element, weight 0 included, with the total growing.
    // For seed 111111 the draws are 0 of [0,0], 2 of [0,3], 3 of [0,3] and 2 of [0,5]: the third,
    // weight-0 element replaces the choice and keeps it.
    struct Item {
        char name;
        int weight;
    };
    std::vector<Item> weighted{{'a', 0}, {'b', 3}, {'c', 0}, {'d', 2}};
    std::vector<std::pair<int, int>> seen;
    BaseRandom s(111111);
    Item got = Extension::Random(
        weighted, [](const Item& i) { return i.weight; },
        [&](int a, int b) {
            seen.emplace_back(a, b);
            return s.Next(a, b);
        });
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{0, 0}, {0, 3}, {0, 3}, {0, 5}}));
    EXPECT_EQ(s.step, 4);
    EXPECT_EQ(got.name, 'c');
}

TEST(EntityList, ReadsWithoutMoving) {
    EntityList<uint32_t> list(7);
    EXPECT_EQ(list.GetNextItemId(), 0u);
    list.Add(11);
    list.Add(12);
    EXPECT_EQ(list.GetNextItemId(), 11u);
    EXPECT_EQ(list.GetNextItemId(), 11u);
    list.curIndex = 2;
    EXPECT_EQ(list.GetNextItemId(), 0u);

    // Loaded without its stream part: starts again from seed 0.
    EntityList<uint32_t> loaded;
    loaded.Reset();
    EXPECT_EQ(loaded.Next(), 1976681210);
}

TEST_F(PoolTest, ShuffleOrders) {
    struct Case {
        std::vector<uint32_t> ids;
        std::vector<uint32_t> order;
    };
    const Case cases[] = {
        {{1, 2, 3}, {3, 2, 1}},
        {{10, 20, 30, 40, 50}, {50, 40, 20, 30, 10}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        std::vector<uint32_t> input = c.ids;
        EntityPool pool(111111, input);
        EXPECT_EQ(pool.listEntityPool, c.order);
        EXPECT_EQ(pool.step, static_cast<int32_t>(c.ids.size()));
        EXPECT_EQ(input, c.ids);  // the caller's list is left alone
    }
    // The three draws are Next(0,2), Next(1,2), Next(2,2): replaying them by hand gives the same picks.
    BaseRandom r(111111);
    EXPECT_EQ(r.Next(0, 2), 2);
    EXPECT_EQ(r.Next(1, 2), 1);
    EXPECT_EQ(r.Next(2, 2), 2);

    // Init draws only up to `max`.
    EntityPool partial;
    partial.seed = 111111;
    partial.Reset();
    partial.Init(0, {1, 2, 3}, 2);
    EXPECT_EQ(partial.listEntityPool, (std::vector<uint32_t>{3, 2}));
    EXPECT_EQ(partial.step, 2);
}

TEST_F(PoolTest, HandsOutInOrderSkippingTakenIds) {
    EntityPool pool(111111, {1, 2, 3});  // order 3, 2, 1
    run.available = {1, 2, 3};
    EXPECT_EQ(pool.GetNextItemId(), 3u);
    EXPECT_EQ(pool.listEntityPool, (std::vector<uint32_t>{2, 1}));
    // 2 was given out elsewhere: skipped, curIndex moves past it.
    run.available = {1};
    EXPECT_EQ(pool.GetNextItemId(), 1u);
    EXPECT_EQ(pool.curIndex, 1);
    EXPECT_EQ(pool.GetNextItemId(), EntityPool::kFallbackItemId);
    EXPECT_EQ(pool.GetNextItemId(), EntityPool::kFallbackItemId);
    EXPECT_EQ(pool.step, 3);  // handing out never draws

    EntityPool empty(5, std::vector<uint32_t>{});
    EXPECT_EQ(empty.GetNextItemId(), EntityPool::kFallbackItemId);
}

TEST_F(PoolTest, DuplicateIdRemovesFirstOccurrence) {
    EntityPool pool;
    pool.listEntityPool = {7, 8, 7};
    run.available = {7, 7, 8};
    EXPECT_EQ(pool.GetNextItemId(), 7u);
    EXPECT_EQ(pool.listEntityPool, (std::vector<uint32_t>{8, 7}));
    EXPECT_EQ(run.available, (std::vector<uint32_t>{7, 8}));
}

TEST_F(PoolTest, ExpectedGroupComesFirst) {
    EntityPool pool;
    pool.listEntityPool = {9, 7, 5};
    run.available = {5, 7, 9};
    run.group = {5, 0, 7};
    EXPECT_EQ(pool.GetNextItemId(), 5u);
    EXPECT_EQ(pool.ExpectIndex, 1);
    // 5 stays in the pool's own list.
    EXPECT_EQ(pool.listEntityPool, (std::vector<uint32_t>{9, 7, 5}));
    // The separator moves past itself, then the pool order answers.
    EXPECT_EQ(pool.GetNextItemId(), 9u);
    EXPECT_EQ(pool.ExpectIndex, 2);
    EXPECT_EQ(pool.GetNextItemId(), 7u);
    EXPECT_EQ(pool.ExpectIndex, 3);
    // The pool order later meets 5, gone from the run: skipped.
    EXPECT_EQ(pool.GetNextItemId(), EntityPool::kFallbackItemId);
}

TEST_F(PoolTest, ExpectedGroupSwapIsSharedByPools) {
    EntityPool first, second;
    first.listEntityPool = {1, 2, 3};
    second.listEntityPool = {1, 2, 3};
    run.available = {1, 2, 3};
    // 4 is in no pool: skipped; 2 is found at position 1 and swapped to ExpectIndex 0.
    run.group = {4, 2, 3};
    EXPECT_EQ(first.GetNextItemId(), 2u);
    EXPECT_EQ(run.group, (std::vector<uint32_t>{2, 4, 3}));
    EXPECT_EQ(first.ExpectIndex, 1);
    // The second pool has its own ExpectIndex 0: 2 is no longer available, 4 is not pooled, 3 is taken.
    EXPECT_EQ(second.GetNextItemId(), 3u);
    EXPECT_EQ(run.group, (std::vector<uint32_t>{3, 4, 2}));
    EXPECT_EQ(second.ExpectIndex, 1);
    // A separator met after skipped entries moves ExpectIndex by one only.
    EntityPool third;
    third.listEntityPool = {1};
    run.group = {8, 9, 0, 1};
    EXPECT_EQ(third.GetNextItemId(), 1u);  // from pool order, after the separator
    EXPECT_EQ(third.ExpectIndex, 1);
}

TEST(EntityPoolNoRun, FallsBackWithoutRun) {
    EntityPool::runItems = nullptr;
    EntityPool pool(1, {1, 2});
    EXPECT_EQ(pool.GetNextItemId(), EntityPool::kFallbackItemId);
}

TEST(EntityPoolRows, KeepsRowIds) {
    struct Row {
        uint32_t v;
        uint32_t id() const { return v; }
    };
    Row a{1}, b{2}, c{3};
    std::vector<const Row*> rows{&a, &b, &c};
    EntityPool pool(111111, rows);
    EXPECT_EQ(pool.listEntityPool, (std::vector<uint32_t>{3, 2, 1}));
}

namespace {
// Engine random that answers from a script and records the ranges asked for.
struct ScriptedEngineRandom : engine::IRandom {
    std::vector<std::pair<int, int>>* calls;
    bool answerTop;
    ScriptedEngineRandom(std::vector<std::pair<int, int>>* c, bool top) : calls(c), answerTop(top) {}
    int Range(int minInclusive, int maxExclusive) override {
        calls->emplace_back(minInclusive, maxExclusive);
        if (maxExclusive <= minInclusive) return minInclusive;
        return answerTop ? maxExclusive - 1 : minInclusive;
    }
    float Range(float a, float) override { return a; }
    float value() override { return 0.0f; }
    void Seed(std::uint64_t) override {}
};
}  // namespace

TEST(WeightedPick, EngineDrawIsExclusive) {
    std::vector<std::pair<int, int>> calls;
    engine::Random::SetGenerator(std::make_unique<ScriptedEngineRandom>(&calls, false));
    std::vector<int> items{4, 5, 6};
    // All weights 0: the draw of 0 to 0 gives 0, so every element replaces the choice.
    EXPECT_EQ(Extension::Random(items, [](int) { return 0; }), 6);
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{0, 0}, {0, 0}, {0, 0}}));
    // Positive weights with the lowest answer: only the first element (draw 0 >= total 0) wins.
    calls.clear();
    EXPECT_EQ(Extension::Random(items, [](int) { return 2; }), 4);
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{0, 2}, {0, 4}, {0, 6}}));
    // The highest answer of an exclusive draw always reaches the newest element.
    calls.clear();
    engine::Random::SetGenerator(std::make_unique<ScriptedEngineRandom>(&calls, true));
    EXPECT_EQ(Extension::Random(items, [](int) { return 2; }), 6);
    engine::Random::SetGenerator(nullptr);
}
