#pragma once

// A small item, pool, seed and map table set loaded once into the table managers, and a
// fixture that resets the run context around every test.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "framework/gameplay/random/ChapterRandom.h"
#include "framework/gameplay/random/GameRandom.h"
#include "framework/gameplay/random/RandomRunContext.h"
#include "framework/gameplay/random/RoomRandom.h"

namespace randomtest {

// Item ids of the fixture, in table order.
inline const std::vector<uint32_t> kWeapons{21001, 21002, 21003};
inline const std::vector<uint32_t> kActives{31001, 31002};
// 41004 needs 3 fragments; 41005 is listed twice in the table.
inline const std::vector<uint32_t> kPassives{41001, 41002, 41003, 41004, 41005, 41005};
inline const std::vector<uint32_t> kTrinkets{51001, 51002};

// The curated seed (its row excludes 41005 twice and 51002 twice) and a seed with no row.
constexpr int32_t kCuratedSeed = 111111;
constexpr int32_t kPlainSeed = 424242;
// Try count whose probability row has three weights of 0 (so level 0 is always chosen).
constexpr int32_t kTryCountWithRow = 5;
inline const std::vector<uint32_t> kLevelZeroGroup{41002, 0, 21001};
// Try count whose probability row has the weights below; levels 1 to 3 each have groups enough
// for every test (a picked group of a level above 0 is used up), all alike within a level.
constexpr int32_t kTryCountWeighted = 250;
inline const std::vector<int32_t> kWeights{10, 0, 25, 40};
inline const std::vector<std::vector<uint32_t>> kGroupByLevel{kLevelZeroGroup, {41001}, {31001}, {51001, 21003}};
// A curated seed whose row excludes 41005 (listed twice in the table) only once.
constexpr int32_t kExcludeOnceSeed = 222222;

// Loads the tables into the managers the first time it is called.
void LoadTables();

// Drives the run context the streams read: try count, fragment counters, current room kind
// and the hero's equipment pools.
class RunFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    int32_t tryCount = 0;
    std::map<uint32_t, int32_t> fragments;
    int32_t roomSceneType = 0;
    std::map<uint32_t, std::vector<uint32_t>> equipPools;
    int32_t equipDrops = 0;
    std::vector<std::string> seedLabels;

private:
    // What the streams read, answered from the fields above while the test runs.
    class Context : public framework::IRunContext {
    public:
        explicit Context(RunFixture& f) : f_(f) {}
        int32_t TryCount() override { return f_.tryCount; }
        std::optional<int32_t> FragmentCount(uint32_t id) override {
            auto it = f_.fragments.find(id);
            if (it == f_.fragments.end()) return std::nullopt;
            return it->second;
        }
        int32_t CurrentRoomSceneType() override { return f_.roomSceneType; }
        std::vector<uint32_t>* HeroEquipPool(uint32_t key) override {
            auto it = f_.equipPools.find(key);
            return it == f_.equipPools.end() ? nullptr : &it->second;
        }
        int32_t HeroEquipPoolCount() override { return static_cast<int32_t>(f_.equipPools.size()); }
        void CountHeroEquipDrop() override { ++f_.equipDrops; }
        void ShowSeedLabel(const std::string& text) override { f_.seedLabels.push_back(text); }

    private:
        RunFixture& f_;
    };
    Context context_{*this};
    std::optional<framework::RandomRunContext::Scoped> scoped_;
};

std::vector<int32_t> RootDraws(int32_t seed, int n);

}  // namespace randomtest
