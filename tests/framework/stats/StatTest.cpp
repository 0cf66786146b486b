/*
 * Pins down how FixedStat and FluidStat compute their values and, above all, which events they
 * raise, in which order and with which value visible at that moment. A Recorder subscribes to both
 * events of a stat and turns them into strings that are compared as a list. The table of FluidCase
 * entries drives one parameterised test: prepare the stat, attach the recorder, act, then compare
 * events and final values. The single tests after it cover construction, bonuses, base limits and
 * the raw setters that bypass the rules.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/stats/FixedStat.h"
#include "framework/stats/FluidStat.h"

using framework::FixedStat;
using framework::FluidStat;
using framework::StatBase;

namespace {

// Records every event of a stat as "bonus:<current>" or "change:<current>",
// with the current value the stat shows at that moment.
struct Recorder {
    std::vector<std::string> events;

    // The handlers capture this recorder by address, so it must stay alive and in place for as
    // long as the watched stat can raise events.
    void Watch(StatBase& s) {
        s.onBonusChanged.Add(this, "bonus", [this](StatBase& st) { events.push_back("bonus:" + Show(st)); });
        s.onChange.Add(this, "change", [this](StatBase& st) { events.push_back("change:" + Show(st)); });
    }
    // Anything that is not a FluidStat is cast to FixedStat unchecked, so another kind of stat
    // needs its own branch here.
    static std::string Show(StatBase& s) {
        if (auto* f = dynamic_cast<FluidStat*>(&s)) return std::to_string(f->Current());
        return std::to_string(static_cast<FixedStat&>(s).Current());
    }
};

constexpr int64_t kItem = 21012;
constexpr int64_t kTalent = 109;

// One row of the table. Rows are filled by position, so the order of the fields matters.
struct FluidCase {
    const char* name;
    int32_t base;
    bool canOverflow;
    std::function<void(FluidStat&)> before;  // not recorded
    // Must be set, because the test calls it without a check; before may be null.
    std::function<void(FluidStat&)> act;     // recorded
    std::vector<std::string> events;
    // The expected values after the action, in the order current, maximum, base.
    int32_t current, max, baseAfter;
};

class FluidStatEvents : public testing::TestWithParam<FluidCase> {};

TEST_P(FluidStatEvents, RaisesEventsInOrder) {
    const FluidCase& c = GetParam();
    FluidStat s(c.base, c.canOverflow);
    if (c.before) c.before(s);
    // The recorder is attached after the preparation, which keeps the events raised by before out
    // of the list.
    Recorder r;
    r.Watch(s);
    c.act(s);
    EXPECT_EQ(r.events, c.events);
    EXPECT_EQ(s.Current(), c.current);
    EXPECT_EQ(s.Max(), c.max);
    EXPECT_EQ(s.Base(), c.baseAfter);
    // Holds for all rows, whatever their bonuses. The minimum depends on the stat: it is 0 for a
    // base of 2 and -1 for a base of -1.
    EXPECT_LE(s.Current(), s.Max());
    EXPECT_GE(s.Current(), s.Min());
}

// Two rows traced. Base 6 with a bonus of -2 has a maximum of 4; the bonus event still shows 6,
// then the current value drops and change shows 4. Base 4 with -9 would give -5, so the maximum is
// held at 0 and the current value follows; setting 3 is clamped back to 0, equals the old value
// and raises nothing. Restore then lifts the maximum to 4, but the current value stays 0. A bonus
// change raises both events even if the current value does not move.
INSTANTIATE_TEST_SUITE_P(
    Cases, FluidStatEvents,
    testing::Values(
        // The bonus is stored and announced before the current value follows the lower maximum.
        FluidCase{"NegativeBonusLowersCurrent",
                  6,
                  false,
                  nullptr,
                  [](FluidStat& s) { s.AddBonus(kItem, -2); },
                  {"bonus:6", "change:4"},
                  4,
                  4,
                  6},
        FluidCase{"RaisingMaximumKeepsCurrent",
                  6,
                  false,
                  [](FluidStat& s) { s.AddBonus(kItem, -2); },
                  [](FluidStat& s) { s.AddBonus(kItem, 2); },
                  {"bonus:4", "change:4"},
                  4,
                  6,
                  6},
        FluidCase{"CurrentClampedToMaximum",
                  6,
                  false,
                  [](FluidStat& s) { s.SetCurrent(2); },
                  [](FluidStat& s) { s.SetCurrent(10); },
                  {"change:6"},
                  6,
                  6,
                  6},
        FluidCase{"SameCurrentRaisesNothing",
                  6,
                  false,
                  nullptr,
                  [](FluidStat& s) { s.SetCurrent(6); },
                  {},
                  6,
                  6,
                  6},
        // Armour: the base follows the current value, each change announced on its own.
        FluidCase{"OverflowSetsBaseThenCurrent",
                  0,
                  true,
                  nullptr,
                  [](FluidStat& s) { s.SetCurrent(3); },
                  {"change:0", "change:3"},
                  3,
                  3,
                  3},
        FluidCase{"SetBonusTwiceAnnouncesOnce",
                  6,
                  false,
                  nullptr,
                  [](FluidStat& s) {
                      s.SetBonus(kTalent, 5);
                      // SetBonus replaces the entry instead of adding to it, so the maximum is 6 +
                      // 5 = 11 and not 16, and repeating the same value is silent.
                      s.SetBonus(kTalent, 5);
                  },
                  {"bonus:6", "change:6"},
                  6,
                  11,
                  6},
        FluidCase{"AddZeroRaisesNothing",
                  6,
                  false,
                  nullptr,
                  [](FluidStat& s) { s.AddBonus(kTalent, 0); },
                  {},
                  6,
                  6,
                  6},
        FluidCase{"LowerBaseClampsCurrentOnce",
                  6,
                  false,
                  nullptr,
                  [](FluidStat& s) { s.SetBase(3); },
                  {"change:3"},
                  3,
                  3,
                  3},
        // Negative bonuses below the minimum hold the maximum at the minimum; the change still lands.
        FluidCase{"MaximumHeldAtMinimum",
                  2,
                  false,
                  nullptr,
                  [](FluidStat& s) { s.AddBonus(kItem, -5); },
                  {"bonus:2", "change:0"},
                  0,
                  0,
                  2},
        FluidCase{"MaximumHeldAtMinusOne",
                  -1,
                  false,
                  nullptr,
                  [](FluidStat& s) { s.AddBonus(kItem, -3); },
                  {"bonus:-1", "change:-1"},
                  -1,
                  -1,
                  -1},
        FluidCase{"CurrentSetWhileMaximumBelowMinimum",
                  4,
                  false,
                  [](FluidStat& s) { s.AddBonus(kItem, -9); },
                  [](FluidStat& s) { s.SetCurrent(3); },
                  {},
                  0,
                  0,
                  4},
        FluidCase{"RestoreAfterHeldMaximum",
                  4,
                  false,
                  [](FluidStat& s) { s.AddBonus(kItem, -9); },
                  [](FluidStat& s) { EXPECT_TRUE(s.Restore()); },
                  {"bonus:0", "change:0"},
                  0,
                  4,
                  4}),
    [](const testing::TestParamInfo<FluidCase>& i) { return std::string(i.param.name); });

// Both kinds are given -5, but the lower bound differs: a fixed stat stops at 0 and a fluid one at
// -1. The default upper bound is the largest int32_t.
TEST(StatConstruction, BasesAreClampedWithoutEvents) {
    FixedStat fixed(-5);
    EXPECT_EQ(fixed.Base(), 0);
    FluidStat fluid(-5, false);
    EXPECT_EQ(fluid.Base(), -1);
    EXPECT_EQ(fluid.Current(), -1);
    EXPECT_EQ(fluid.Min(), -1);
    EXPECT_EQ(fluid.baseMax(), 2147483647);
}

TEST(StatBonuses, RestoreDropsOnlyNegativeBonuses) {
    FixedStat s(10);
    s.AddBonus(1, -2);
    s.AddBonus(2, 3);
    Recorder r;
    r.Watch(s);
    EXPECT_TRUE(s.Restore());
    // Before the call the value is 10 - 2 + 3 = 11. The bonus event already shows 13, because the
    // current value of a fixed stat follows its bonuses directly, unlike that of a fluid stat.
    EXPECT_EQ(r.events, (std::vector<std::string>{"bonus:13", "change:13"}));
    EXPECT_FALSE(s.HasBonus(1));
    EXPECT_EQ(s.GetBonus(2), 3);
    r.events.clear();
    // No negative bonus is left, so the second call reports false and stays silent.
    EXPECT_FALSE(s.Restore());
    EXPECT_TRUE(r.events.empty());
}

TEST(StatBonuses, ZeroEntriesAndQueries) {
    FixedStat s(10);
    s.SetBonus(7, 0);  // creates the entry, nothing else
    EXPECT_EQ(s._bonuses().size(), 1u);
    // HasBonus looks at the value and not at the entry: a stored 0 counts as no bonus.
    EXPECT_FALSE(s.HasBonus(7));
    EXPECT_EQ(s.GetBonus(99), 0);
    s.AddBonus(8, 0);  // creates nothing
    EXPECT_EQ(s._bonuses().size(), 1u);
    s.AddBonus(8, -4);
    s.AddBonus(9, 1);
    // Both can be true at once, since they look for a negative and a positive bonus separately and
    // not at the total of -4 + 1 = -3.
    EXPECT_TRUE(s.IsLowered());
    EXPECT_TRUE(s.IsRaised());
    EXPECT_EQ(s.BonusTotal(), -3);
    EXPECT_EQ(s.Current(), 7);
}

TEST(StatBase, OutOfBoundsBaseStoresTheBoundAndRepeatIsSilent) {
    FixedStat s(3);
    Recorder r;
    r.Watch(s);
    s.SetBase(-8);
    EXPECT_EQ(s.Base(), 0);
    // The base is already 0 after the clamped -8, so one event is expected for the two calls.
    s.SetBase(0);
    EXPECT_EQ(r.events, (std::vector<std::string>{"change:0"}));

    FluidStat hearts(6, false);
    hearts.set_baseMax(24);
    hearts.SetBase(30);
    EXPECT_EQ(hearts.Base(), 24);
    EXPECT_EQ(hearts.Current(), 6);  // raising the maximum never raises the current value
}

TEST(StatBase, RawLoadSettersRaiseNothingAndSkipClamping) {
    FluidStat s;
    Recorder r;
    r.Watch(s);
    s.set_base(5);
    s.set_mCurrent(9);
    s.set_canOverflow(true);
    s.set_baseMax(7);
    s._bonuses().Set(3, -1);
    EXPECT_TRUE(r.events.empty());
    EXPECT_EQ(s.Current(), 9);
    // The maximum is computed from the raw fields, 5 - 1 = 4, while the current value of 9 stays
    // above it. The raw setters therefore leave the caller to supply values that fit together.
    EXPECT_EQ(s.Max(), 4);
}

TEST(StatBase, BonusesKeepInsertionOrder) {
    FixedStat s(0);
    for (int64_t id : {50, 3, 900, 7}) s.AddBonus(id, 1);
    // Changing an existing entry must not move it to the end, and the ids are deliberately not in
    // sorted order.
    s.SetBonus(3, 4);
    std::vector<int64_t> ids;
    for (const auto& [id, v] : s._bonuses()) ids.push_back(id);
    EXPECT_EQ(ids, (std::vector<int64_t>{50, 3, 900, 7}));
}

}  // namespace
