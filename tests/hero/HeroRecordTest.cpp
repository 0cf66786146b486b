// The hero's run record: currencies and their hooks, the order and duplicates of hooks, armour
// under the heart cap, shop prices, fly sources; the item record's dispatch by name and the
// weighted pool draws.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/Game.h"
#include "app/state/GameStateManager.h"
#include "dungeon/Chapter.h"
#include "dungeon/RoomPickups.h"
#include "dungeon/RoomShop.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/gameplay/random/GameRandom.h"
#include "hero/HeroData.h"
#include "hero/HeroServices.h"
#include "hero/HudLink.h"
#include "hero/NullDungeonHud.h"
#include "items/ItemData.h"
#include "items/ItemPoolManager.h"
#include "items/ItemUi.h"
#include "table.pb.h"
#include "tables/ItemTableManager.h"
#include "tables/TblLoader.h"
#include "tests/support/LogRule.h"
#include "tests/support/ShownTips.h"

namespace {

using namespace Tamble;

// Appends one row and fills just these five fields; everything else keeps its protobuf default.
// The effect text matters most: it is the key under which ItemData's handler tables are searched,
// so a row with "P_OK" runs whatever is stored as pickUp["P_OK"].
void AddItem(Table::ITEM_ARRAY& a, uint32_t id, Table::ItemType type, const std::string& effect,
             int32_t price = 0, int32_t recharge = 0) {
    Table::ITEM* row = a.add_rows();
    row->set_id(id);
    row->set_item_type(type);
    row->set_effect_func(effect);
    row->set_price(price);
    row->set_recharge(recharge);
}

// These rows in place of whatever another suite of this process loaded.
void LoadItems() {
    // Tables are process-wide, so the managers go first; the item manager asked for at the end
    // then takes in these rows alone.
    TblLoader::Instance().DropManagers();
    Table::ITEM_ARRAY items;
    AddItem(items, 21001, Table::ITEM_TYPE_WEAPON, "");  // no pool number: no equipment pool
    AddItem(items, 31001, Table::ITEM_TYPE_ACTIVE, "A_USE", 0, 2);
    AddItem(items, 41001, Table::ITEM_TYPE_PASSIVE, "P_OK");
    AddItem(items, 41002, Table::ITEM_TYPE_PASSIVE, "P_MISSING");
    // Three passives, no more: the rolling test counts on a pool of three, and the handler test
    // needs one effect with a handler, one without and one that throws.
    AddItem(items, 41003, Table::ITEM_TYPE_PASSIVE, "P_THROW");
    AddItem(items, 90015, Table::ITEM_TYPE_TRINKET, "", 15);
    AddItem(items, 90010, Table::ITEM_TYPE_TRINKET, "", 10);
    AddItem(items, 90007, Table::ITEM_TYPE_TRINKET, "", 7);
    AddItem(items, 90020, Table::ITEM_TYPE_TRINKET, "T_DROPS");
    // The message is preceded by three zero bytes in the buffer given to OnResLoaded. The count
    // constructor is needed because a literal made of zeros would convert to an empty std::string.
    const std::string bytes = std::string(3, '\0') + items.SerializeAsString();
    ItemTableManager::Instance().OnResLoaded(&bytes);
}

// Gives each test a new run and record, registered both as the current globals and as
// game->heroData, because code such as ItemData::Price is handed no hero and must find the current
// one. Tips that the record raises land in `tips`, which tests clear before the step they measure.
// Item rows are loaded once per suite; handlers put into ItemData::handlers() are shared by the
// process, so the test that adds one must take it out again.
class HeroRecord : public ::testing::Test {
protected:
    // gtest runs this once before the first test of a suite. HeroInRoom inherits it, so the rows
    // are loaded anew for that suite too.
    static void SetUpTestSuite() { LoadItems(); }
    // The run must exist before the record's Init, which takes it as an argument. The pool statics
    // are reset last, so a test starts without extra weights or a draw list left by an earlier
    // one.
    void SetUp() override {
        game = std::make_shared<Game>();
        Game::SetCurrent(game);
        hero = std::make_shared<HeroData>();
        Game::SetCurHeroData(hero);
        game->heroData = hero;
        // Hero id 0 stands for no choice made: Init turns it into DEFAULT_HERO_ID, as the first
        // test checks.
        hero->Init(0, *game);
        shownTips.reset();  // a case table's SetUp again: the one before puts back what it replaced first
        shownTips = std::make_unique<testsupport::ShownTips>(tips);
        ItemPoolManager::ResetStatics();
    }
    // Undoes the globals while the fixture's own pointers still hold the run and the record; those
    // two are released later, with the fixture object.
    void TearDown() override {
        shownTips.reset();
        Game::SetCurrent(nullptr);
        Game::SetCurHeroData(nullptr);
        ItemPoolManager::ResetStatics();
    }
    std::shared_ptr<Game> game;
    std::shared_ptr<HeroData> hero;
    // Declared before shownTips on purpose: members are destroyed in reverse order, so the vector
    // outlives the object that writes into it.
    std::vector<std::string> tips;
    std::unique_ptr<testsupport::ShownTips> shownTips;
};

TEST_F(HeroRecord, FirstRunStartsWithTheDefaultHeroAndCurrencies) {
    EXPECT_EQ(hero->heroId, HeroData::DEFAULT_HERO_ID);
    EXPECT_EQ(hero->bomb, 0);
    EXPECT_EQ(hero->coin(), 0);
    EXPECT_EQ(hero->greenCrystal, 1);
    EXPECT_EQ(hero->hp()->Current(), 6);
    // The pools are made even with no numbered weapon: nothing to empty, nothing thrown.
    ASSERT_TRUE(hero->itemPoolManager);
    EXPECT_EQ(hero->itemPoolManager->equipPoolDic.size(), 0u);
}

// Hooks get the delta by reference before ChangeCoin judges it, so the balance check and the cap
// work on what the last hook left. With 0 coins and a delta of 1, two doubling hooks give 2 and
// then 4, and 4 is stored.
TEST_F(HeroRecord, CoinChangesWithHooks) {
    struct Case {
        const char* name;
        int32_t start, delta;
        std::vector<std::function<void(int32_t&)>> hooks;
        // `ok` is the expected return value, `coins` the balance afterwards, and `tip` whether a
        // message was raised. In this table a tip goes with each refusal and with nothing else.
        bool ok;
        int32_t coins;
        bool tip;
    };
    const auto twice = [](int32_t& d) { d *= 2; };
    const Case cases[] = {
        {"capped at 99", 97, 5, {}, true, 99, false},
        {"too few refuses and keeps", 2, -3, {}, false, 2, true},
        {"two doubling hooks make 1 into 4", 0, 1, {twice, twice}, true, 4, false},
        {"a hook that zeroes the delta succeeds", 5, -3, {[](int32_t& d) { d = 0; }}, true, 5, false},
        {"the hooked delta decides the refusal", 0, 1, {[](int32_t& d) { d = -1; }}, false, 0, true},
        {"a spend that a hook turns into a gain succeeds",
         0,
         -1,
         {[](int32_t& d) { d = -d; }},
         true,
         1,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A separate record per case, so hooks added for one case cannot change the delta of the
        // next.
        HeroData h;
        h.set_coin(c.start);
        int n = 0;
        // Wraps the one-argument hook in the two-argument form the event expects. The copy of
        // `hook` in the capture keeps the wrapper independent of the loop variable.
        for (const auto& hook : c.hooks)
            h.beforeChangeCoin.Add(this, "hook" + std::to_string(n++),
                                   [hook](int32_t& d, ActionType) { hook(d); });
        tips.clear();
        EXPECT_EQ(h.ChangeCoin(ActionType::None, c.delta), c.ok);
        EXPECT_EQ(h.coin(), c.coins);
        EXPECT_EQ(tips.size(), c.tip ? 1u : 0u);
    }
}

// afterConsumeGreenCrystal looks at the sign of the requested delta, while the balance follows the
// hooked one. A request of -1 zeroed by a hook leaves 1 crystal but counts as consumed; a request
// of +1 flipped to -1 is refused at 0 crystals and counts nothing.
TEST_F(HeroRecord, GreenCrystalConsumptionFollowsTheRequestedDelta) {
    int consumed = 0;
    hero->afterConsumeGreenCrystal.Add(this, "count", [&] { ++consumed; });
    hero->beforeChangeGreenCrystal.Add(this, "free", [](int32_t& d, ActionType) { d = 0; });
    EXPECT_TRUE(hero->ChangeGreenCrystal(ActionType::None, -1));
    EXPECT_EQ(hero->greenCrystal, 1);
    EXPECT_EQ(consumed, 1);  // the request was a spend, whatever the hook made of it

    // "free" has to go before "flip" is added. Left in place it would run first and zero the
    // delta, flipping 0 gives 0, and the refusal below would not happen.
    hero->beforeChangeGreenCrystal.RemoveLast(this, "free");
    hero->beforeChangeGreenCrystal.Add(this, "flip", [](int32_t& d, ActionType) { d = -d; });
    hero->greenCrystal = 0;
    EXPECT_FALSE(hero->ChangeGreenCrystal(ActionType::None, 1));
    EXPECT_EQ(hero->greenCrystal, 0);
    EXPECT_EQ(consumed, 1);
    ASSERT_EQ(tips.size(), 1u);

    // Without this, "flip" would turn the +5 below into -5 and leave 93 crystals instead of
    // testing the cap, where 98 + 5 = 103 is stored as 99.
    hero->beforeChangeGreenCrystal.Clear();
    hero->greenCrystal = 98;
    EXPECT_TRUE(hero->ChangeGreenCrystal(ActionType::None, 5));
    EXPECT_EQ(hero->greenCrystal, 99);
    hero->bomb = 98;
    EXPECT_TRUE(hero->ChangeBomb(ActionType::None, 5));
    EXPECT_EQ(hero->bomb, 99);
}

TEST_F(HeroRecord, HooksRunInSubscriptionOrderAndKeepDuplicates) {
    std::vector<std::string> order;
    // `name` is captured by value because the handler runs long after this helper has returned;
    // `order` is a local of the test and can be taken by reference.
    const auto add = [&](const std::string& name) {
        hero->afterAction.Add(this, name, [&order, name](ActionType t) {
            order.push_back(name + ":" + std::to_string(static_cast<int>(t)));
        });
    };
    add("a");
    add("b");
    add("a");  // the same handler twice: both run
    hero->Action(ActionType::PassRoom);
    EXPECT_EQ(order, (std::vector<std::string>{"a:10", "b:10", "a:10"}));

    order.clear();
    // RemoveLast takes the latest matching subscription. From a, b, a it leaves a, b; removing the
    // first match would leave b, a and fail the next check.
    EXPECT_TRUE(hero->afterAction.RemoveLast(this, "a"));  // one occurrence goes
    hero->Action(ActionType::UnlockGoldChest);
    EXPECT_EQ(order, (std::vector<std::string>{"a:7", "b:7"}));

    // A coin change raises the hook before it stores and the change event after.
    order.clear();
    hero->beforeChangeCoin.Add(this, "before", [&](int32_t&, ActionType) { order.push_back("before"); });
    // The handler reads coin() itself, so "changed@3" proves that the new balance was stored
    // before the event was raised.
    hero->onCoinChange.Add(this, "changed",
                           [&] { order.push_back("changed@" + std::to_string(hero->coin())); });
    hero->ChangeCoin(ActionType::None, 3);
    // The before hook still runs for a delta of 0, since a hook could have turned it into a real
    // change. That is why a second "before" closes the expected list.
    hero->ChangeCoin(ActionType::None, 0);  // no change, no change event
    EXPECT_EQ(order, (std::vector<std::string>{"before", "changed@3", "before"}));
}

// `flying` stays true throughout, so the result depends purely on how many copies of the source
// remain: two added and one removed still fly, two removed do not.
TEST_F(HeroRecord, FlySourcesCountEveryCopy) {
    bool flying = true;
    const auto source = [&] { return flying; };
    hero->AddFlyAbility(this, "wings", source);
    hero->AddFlyAbility(this, "wings", source);
    hero->RemoveFlyAbility(this, "wings");
    EXPECT_TRUE(hero->JudgeFlyAbility());  // one copy is still there
    hero->RemoveFlyAbility(this, "wings");
    EXPECT_FALSE(hero->JudgeFlyAbility());

    // The NoRepeat form checks for the same owner and name first, so the second call adds nothing
    // and a single removal would be enough.
    hero->AddFlyAbilityNoRepeat(this, "cape", source);
    hero->AddFlyAbilityNoRepeat(this, "cape", source);
    EXPECT_EQ(hero->flyAbilityList.Count(this, "cape"), 1u);
}

// Base hearts and armour share a cap of 24. With a base of 10 and no armour, a gain of 30 is cut
// to 14; with a base of 20 and armour 6 the sum is already 26, so the room is negative and armour
// must stay at 6 instead of dropping to 4.
TEST_F(HeroRecord, ArmourNeverPassesTheHeartCapNorFalls) {
    struct Case {
        int32_t maxHp, armour, count, expected;
    };
    const Case cases[] = {
        {20, 4, 2, 4},    // 24 already: no room left
        {6, 4, 2, 6},     // room for the whole gain
        {10, 0, 30, 14},  // the gain stops at the cap
        {6, 4, -3, 4},    // a negative count changes nothing
        {20, 6, 2, 6},    // above the cap through item effects: armour stays (it used to fall to 4)
        {24, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.maxHp) + "/" + std::to_string(c.armour) + "+" +
                     std::to_string(c.count));
        hero->hp()->SetBase(c.maxHp);
        hero->armour()->SetCurrent(c.armour);
        hero->AddArmour(c.count);
        EXPECT_EQ(hero->armour()->Current(), c.expected);
    }
    // Base 6 with no armour leaves plenty of room for 2, so the dead flag is the one reason the
    // gain is turned down here.
    hero->dead = true;
    hero->hp()->SetBase(6);
    hero->armour()->SetCurrent(0);
    hero->AddArmour(2);
    EXPECT_EQ(hero->armour()->Current(), 0);
}

// Discounts are summed, capped at 1 and taken off the table price; a flag of 1 halves the result,
// and fractions are cut off. 15 x 0.7 = 10.5 gives 10, halved it gives 5; 7 x 0.8 = 5.6 gives 5,
// not 6.
TEST_F(HeroRecord, PricesWithDiscounts) {
    struct Case {
        uint32_t item;
        std::vector<float> discounts;
        int32_t flag, price;
    };
    const Case cases[] = {
        {90015, {0.3f}, 0, 10},      {90015, {0.3f}, 1, 5},
        {90010, {0.7f}, 0, 3},        // single precision: 10 x (1 - 0.7) is 3, in double it would be 2
        {90010, {0.6f, 0.7f}, 0, 0},  // the discount is capped at 1
        {90007, {}, 1, 3},           {90007, {0.1f, 0.1f}, 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.item) + " flag " + std::to_string(c.flag));
        // The record is shared by all cases, so discounts of the previous row would add to those
        // of this one.
        hero->discountFuncList.Clear();
        for (size_t i = 0; i < c.discounts.size(); ++i) {
            const float d = c.discounts[i];
            hero->AddDiscount(this, "d" + std::to_string(i), [d] { return d; });
        }
        // The goods are never given the hero: Price() reaches the discounts through the current
        // record that SetUp registered.
        ItemData goods(c.item, glm::vec3(0.f));
        goods.randomDiscountFlag = c.flag;
        EXPECT_EQ(goods.Price(), c.price);
    }
}

// The passive count rises when an item is picked up and its handler exists, even if that handler
// throws. Dropping an item runs the handler without counting, and a name without a handler does
// neither. Handlers therefore run for three of the four cases: 41001 twice and 41003 once.
TEST_F(HeroRecord, ItemHandlersAreFoundByNameAndCountPassives) {
    auto& handlers = ItemData::handlers();
    int ran = 0;
    handlers.pickUp["P_OK"] = [&](ItemData&, bool) { ++ran; };
    handlers.pickUp["P_THROW"] = [&](ItemData&, bool) {
        ++ran;
        throw std::runtime_error("effect failed");
    };
    struct Case {
        uint32_t id;
        bool pickUp;
        int counted;
    };
    const Case cases[] = {{41001, true, 1}, {41001, false, 0}, {41002, true, 0}, {41003, true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        game->achievementData->CurGameGetPassiveNumber = 0;
        ItemData item(c.id, glm::vec3(0.f));
        // The exception thrown by P_THROW must stay inside OnPickUp, so a failing effect cannot
        // break off the pickup.
        EXPECT_NO_THROW(item.OnPickUp(c.pickUp));
        EXPECT_EQ(game->achievementData->CurGameGetPassiveNumber, c.counted);
    }
    EXPECT_EQ(ran, 3);
    // These handlers hold a reference to the local `ran` and sit in a process-wide table, so they
    // have to leave before the test returns.
    handlers.pickUp.erase("P_OK");
    handlers.pickUp.erase("P_THROW");
}

// The row's recharge of 2 is the full charge. The first use spends the spare empty-charge use and
// leaves the charge at 2, the second takes it to 0, and the third is refused with a tip and
// without running the handler, so `uses` ends at 2. A passed room then gives back 1.
TEST_F(HeroRecord, ActiveUseSpendsTheChargeOrAnEmptyChargeUse) {
    int uses = 0;
    // The comma expression counts the call and then returns true, reporting to UseActiveItem that
    // the effect took place.
    ItemData::handlers().use["A_USE"] = [&](ItemData&) { return ++uses, true; };
    hero->PickUpActive(std::make_shared<ItemData>(31001, glm::vec3(0.f)));
    auto& energy = *hero->activeItem()->energy;
    energy.SetCurrent(energy.Max());
    hero->emptyChargeUseActiveItemCount = 1;
    EXPECT_TRUE(hero->UseActiveItem(true));
    EXPECT_EQ(energy.Current(), 2);  // a full charge stays when an empty-charge use is spent
    EXPECT_EQ(hero->emptyChargeUseActiveItemCount, 0);
    EXPECT_TRUE(hero->UseActiveItem(true));
    EXPECT_EQ(energy.Current(), 0);
    tips.clear();
    EXPECT_FALSE(hero->UseActiveItem(true));
    EXPECT_EQ(uses, 2);
    EXPECT_EQ(tips.size(), 1u);
    hero->RechargeActiveItem(false, ActionType::PassRoom);
    EXPECT_EQ(energy.Current(), 1);
    ItemData::handlers().use.erase("A_USE");
}

// Draws as the pools make them: (min, max) of every call, answered from a script.
struct ScriptedDraw {
    std::vector<int32_t> answers;
    std::vector<std::pair<int32_t, int32_t>> calls;
    // The returned function points back at this object, which must therefore stay in place and
    // outlive it. The call is recorded before it is answered, so the index is the number of calls
    // made earlier; once the script runs out, the lower bound is returned.
    ItemPoolManager::DrawFn Fn() {
        return [this](int32_t lo, int32_t hi) {
            calls.emplace_back(lo, hi);
            const size_t i = calls.size() - 1;
            return i < answers.size() ? answers[i] : lo;
        };
    }
};

// PickType walks the rows with a running total t of the weights before the current row, draws from
// 0 to t plus the row's weight, and lets the row replace the choice when r >= t. With three
// weights of 100, answers 0, 100, 199 pick the second row: 100 >= 100 wins, 199 >= 200 does not.
TEST_F(HeroRecord, PoolDrawsMakeOneDrawPerRow) {
    using VW = ItemPoolManager::ValueAndWeight;
    const std::vector<VW> three{{101, 100}, {102, 100}, {104, 100}};
    struct Case {
        const char* name;
        std::vector<VW> rows;
        std::vector<int32_t> answers;
        int32_t type;
    };
    const Case cases[] = {
        {"the first row always wins its step", three, {0, 99, 199}, 101},
        {"a later row replaces it at r >= t", three, {0, 100, 199}, 102},
        {"the last row at its own bound", three, {0, 0, 300}, 104},
        {"weight 0 wins only when r equals t", {{101, 10}, {102, 0}}, {0, 10}, 102},
        {"weight 0 below t loses", {{101, 10}, {102, 0}}, {0, 9}, 101},
        {"no rows, no draw", {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDraw draw{c.answers, {}};
        EXPECT_EQ(ItemPoolManager::PickType(c.rows, draw.Fn()), c.type);
        // One draw per row, including rows that lose, keeps the number of random values used
        // independent of the outcome.
        EXPECT_EQ(draw.calls.size(), c.rows.size());
    }
    // An empty script answers 0 each time; what counts here is the recorded bounds, whose upper
    // end grows by each row's weight.
    ScriptedDraw draw;
    ItemPoolManager::PickType(three, draw.Fn());
    EXPECT_EQ(draw.calls, (std::vector<std::pair<int32_t, int32_t>>{{0, 100}, {0, 200}, {0, 300}}));
}

// Extra weights add to the values in a draw list that survives between calls. Drawing from {104,
// 20} brings 104 into the list with 20 + 10 = 30; the next draw without 104 keeps its entry, at 0
// + 10 = 10.
TEST_F(HeroRecord, ExtraWeightsMergeIntoTheRunsDrawList) {
    using VW = ItemPoolManager::ValueAndWeight;
    const std::vector<VW> noBombs{{101, 50}, {102, 50}};
    // Comparing addresses works because DrawList returns a reference. Without extras it hands back
    // its argument, so the caller's pool has to outlive the use of the result.
    EXPECT_EQ(&ItemPoolManager::DrawList(noBombs), &noBombs);  // no extras: the pool itself
    ItemPoolManager::addWeight(104, 5);
    ItemPoolManager::addWeight(104, 5);
    ASSERT_EQ(ItemPoolManager::additionConsumablePool.size(), 1u);
    EXPECT_EQ(ItemPoolManager::additionConsumablePool[0].weight, 10);
    // A pool without bombs cannot draw one until an earlier draw brought bombs into the list.
    std::vector<VW> merged = ItemPoolManager::DrawList(noBombs);
    EXPECT_EQ(merged.size(), 2u);
    // The pool here is a temporary that dies at the end of the statement, so the result is copied
    // into `merged` before that.
    merged = ItemPoolManager::DrawList({{104, 20}});
    ASSERT_EQ(merged.size(), 3u);
    EXPECT_EQ(merged[2].weight, 30);
    merged = ItemPoolManager::DrawList(noBombs);
    ASSERT_EQ(merged.size(), 3u);
    EXPECT_EQ(merged[2].val, 104);
    EXPECT_EQ(merged[2].weight, 10);  // 0 of its own plus the extra weight
    // Taking off the whole weight leaves the entry in the list at 0 instead of erasing it.
    ItemPoolManager::removeWeight(104, 10);
    EXPECT_EQ(ItemPoolManager::additionConsumablePool[0].weight, 0);
}

// Type 103 turns into 113 when it is not for sale and tryCount is 3, but no longer at 4. Type 104
// turns into 113, for sale or not, unless lockBomb is set. Type 101 passes through unchanged.
TEST_F(HeroRecord, ConsumableSubstitutions) {
    struct Case {
        int32_t type;
        bool goods, lockBomb;
        int32_t tries, result;
    };
    const Case cases[] = {{103, false, false, 3, 113}, {103, true, false, 3, 103},
                          {103, false, false, 4, 103}, {104, false, false, 9, 113},
                          {104, true, false, 9, 113},  {104, false, true, 0, 104},
                          {101, false, false, 0, 101}};
    for (const Case& c : cases) {
        game->tryCount = c.tries;
        game->lockBomb = c.lockBomb;
        EXPECT_EQ(ItemPoolManager::Substitute(c.type, c.goods), c.result) << c.type << " goods " << c.goods;
    }
}

TEST_F(HeroRecord, CardDrawFromAnEmptyPoolDrawsTwiceAndDropsNothing) {
    // Both answers to the first draw must end the same way: a second draw is made and null comes
    // back. With 0 candidates the last index is -1, hence the bounds (0, -1).
    for (int32_t pick : {49, 50}) {
        ScriptedDraw draw{{pick, 0}, {}};
        EXPECT_EQ(ItemPoolManager::DropConsumable_Card(glm::vec3(0.f), draw.Fn(), false), nullptr);
        // The index draw is made over the empty span all the same, so later draws keep their place.
        EXPECT_EQ(draw.calls, (std::vector<std::pair<int32_t, int32_t>>{{0, 100}, {0, -1}}));
    }
}

// With three passives held and two ids left in the pool, two are replaced and one stays. The
// survivor moves to the front and the new ones follow it, so the list keeps its length of 3.
TEST_F(HeroRecord, RollingPassivesReplacesAsManyAsThePoolStillHolds) {
    framework::GameRandom run(424242);
    // Three passives in the table; one is handed out, two are left.
    const uint32_t taken = run.PassiveEntityPool->GetNextItemId();
    ASSERT_EQ(hero->itemPoolManager->passiveItemCount(), 2);
    std::vector<uint32_t> held{41001, 41002, 41003};
    for (uint32_t id : held) hero->passiveItemList.push_back(std::make_shared<ItemData>(id, glm::vec3(0.f)));
    // Held as a pointer so the later checks compare identity: the survivor must be the same
    // record, not a new one with an equal id.
    const auto third = hero->passiveItemList[2];
    hero->RollPassiveItem();
    ASSERT_EQ(hero->passiveItemList.size(), 3u);
    EXPECT_EQ(hero->passiveItemList[0], third);  // kept; the two new ones come after it
    EXPECT_EQ(hero->itemPoolManager->passiveItemCount(), 0);
    // The pool hands out an id once, so the one taken at the start cannot come back as a
    // replacement.
    for (size_t i = 1; i < 3; ++i) EXPECT_NE(hero->passiveItemList[i]->tableID(), taken);

    tips.clear();
    hero->RollPassiveItem();  // the pool is empty now: nothing changes
    EXPECT_EQ(hero->passiveItemList[0], third);
    EXPECT_EQ(tips.size(), 1u);
}

// A chapter with one current shop room at (2, 3), for the record operations that work on the room
// the hero stands in.
std::shared_ptr<Room> EnterShop(Game& game) {
    auto chapter = std::make_shared<Chapter>(1, 1, 0);
    // The grid has to be made before the shop can be put into it at (2, 3).
    chapter->roomArray =
        std::make_shared<Chapter::RoomGrid>(Chapter::ROOM_COLUMN_COUNT, Chapter::ROOM_ROW_COUNT);
    auto room = std::make_shared<RoomShop>();
    (*chapter->roomArray)[Vec(2, 3)] = room;
    // The current room is found through all three values: the chapter list, the index into it and
    // the grid position. The position must match the cell filled above.
    game.chapterList = {chapter};
    game.curChapterIndex = 0;
    game.curPos = Vec(2, 3);
    return room;
}

// The HUD and the tutorial guide as the record shows things on them, watched by the tests.
class WatchedHud final : public engine::MonoBehaviour, public NullDungeonHud, public IGuider {
public:
    std::vector<std::string> counters;  // "coin x 05"
    std::vector<std::string> slots;     // trinket and card refreshes: the item's id, "-" for none
    std::vector<int32_t> guides;
    int hearts = 0, activeSlot = 0;

    void SetCoinText(const std::string& t) override { counters.push_back("coin " + t); }
    void SetGreenCrystalText(const std::string& t) override { counters.push_back("crystal " + t); }
    void SetBombText(const std::string& t) override { counters.push_back("bomb " + t); }
    // Counts refreshes and also checks that both stats are passed, as a HUD drawing hearts and
    // armour needs the two together.
    void RefreshMyHP(const framework::FluidStat* hp, const framework::FluidStat* armour) override {
        EXPECT_TRUE(hp && armour);
        ++hearts;
    }
    void RefreshActiveItem(ItemData*) override { ++activeSlot; }
    void RefreshTrinket(ItemData* i) override { slots.push_back(i ? std::to_string(i->tableID()) : "-"); }
    // Trinket and card share one log, so a test can run the same expectations for either slot.
    void RefreshCard(ItemData* i) override { RefreshTrinket(i); }
    bool TryShowGuider(int32_t id) override {
        guides.push_back(id);
        return true;
    }
    void TryClearGuiderByID(int32_t, bool) override {}
    void ClearGuider() override {}
};

// The shop's price tags, counted.
class CountedPriceTags final : public NullItemUi {
public:
    void RemovePriceTag(ItemData&) override { ++removed; }
    int removed = 0;
};

// The room's pickups as a test sees them: `place` answers for each record kept in the room, for as
// long as the object lives.
class PlacedPickups : public NullRoomPickups {
public:
    using Answer = std::function<bool(ItemData&, std::optional<glm::vec3>, const std::string&)>;
    // place_ is declared before scoped_ and so is ready when the object registers itself; on
    // destruction the registration ends first, before the callback goes.
    explicit PlacedPickups(Answer place) : place_(std::move(place)), scoped_(this) {}
    bool Place(ItemData& record, std::optional<glm::vec3> start, const std::string& component) override {
        return place_(record, start, component);
    }

private:
    Answer place_;
    RoomPickups::Scoped scoped_;
};

// Adds a shop room to stand in and a HUD that logs what the record shows. `reports` sits on top of
// the base fixture's ShownTips, writing to the same `tips` and also to `achievements`, so the two
// must be undone in reverse order of creation.
class HeroInRoom : public HeroRecord {
protected:
    void SetUp() override {
        // The base part comes first because EnterShop below needs the run it creates.
        HeroRecord::SetUp();
        auto* watched = engine::GameObject::Create("Hud")->AddComponent<WatchedHud>();
        HudLink::Install(static_cast<IDungeonHud*>(watched), watched);
        HudLink::Install(static_cast<IGuider*>(watched), watched);
        hud = watched;
        room = EnterShop(*game);
        // make_unique alone would build the new reporter before the old one is released; the reset
        // lets the old one restore what it replaced before the new one takes over.
        reports.reset();
        reports = std::make_unique<testsupport::ShownTips>(tips, &achievements);
    }
    void TearDown() override {
        if (hud) engine::DestroyImmediate(hud->gameObject());  // a test's engine reset may have taken it
        reports.reset();
        // Tests here add plain handlers that hold references to their own locals, so the whole
        // table is emptied after each test.
        ItemData::handlers().plain.clear();
        HeroRecord::TearDown();
    }
    // The goods and pickups placed in the shop ask for their icons, which a fixture built in code lacks.
    testsupport::UnlistedBundles unlisted_{"icon/other"};
    engine::Ref<WatchedHud> hud;
    std::shared_ptr<Room> room;
    std::vector<std::pair<int32_t, int32_t>> achievements;
    std::unique_ptr<testsupport::ShownTips> reports;
};

// Setters refresh the HUD when the value changes, and at 0 even when it does not. Numbers are
// padded to two digits and shown after clamping, so 140 coins appear as "x 99"; crystals going
// from 3 by 9 appear as "x 12".
TEST_F(HeroInRoom, HudCountersRefreshOnChangeAndAlwaysAtZero) {
    struct Case {
        const char* name;
        std::function<void()> change;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {"coins at 0 twice refresh twice",
         [&] {
             hero->set_coin(0);
             hero->set_coin(0);
         },
         {"coin x 00", "coin x 00"}},
        {"coins at 5 twice refresh once",
         [&] {
             hero->set_coin(5);
             hero->set_coin(5);
         },
         {"coin x 05"}},
        {"coins show clamped", [&] { hero->set_coin(140); }, {"coin x 99"}},
        {"crystals through the currency change",
         [&] {
             hero->set_greenCrystal(3);
             hero->ChangeGreenCrystal(ActionType::None, 9);
         },
         {"crystal x 03", "crystal x 12"}},
        {"crystals at 0 twice refresh twice",
         [&] {
             hero->set_greenCrystal(0);
             hero->set_greenCrystal(0);
         },
         {"crystal x 00", "crystal x 00"}},
        {"bombs have no prefix",
         [&] {
             hero->set_bomb(2);
             hero->ChangeBomb(ActionType::None, 1);
             hero->set_bomb(3);
         },
         {"bomb 02", "bomb 03"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from 50, a value none of the cases sets, makes the first set of each case a
        // real change. The log is cleared afterwards so these three refreshes are not counted.
        hero->set_coin(50);
        hero->set_greenCrystal(50);
        hero->set_bomb(50);
        hud->counters.clear();
        c.change();
        EXPECT_EQ(hud->counters, c.shown);
    }
}

TEST_F(HeroInRoom, HeartsAndActiveChargeRefreshTheHud) {
    int& hearts = hud->hearts;
    int& activeSlot = hud->activeSlot;
    hearts = activeSlot = 0;
    hero->AddHp(-1);
    EXPECT_GE(hearts, 1);
    const int afterHp = hearts;
    hero->AddArmour(2);
    EXPECT_GT(hearts, afterHp);
    hero->set_activeItem(std::make_shared<ItemData>(31001, glm::vec3(0.f)));
    EXPECT_EQ(activeSlot, 1);
    // This writes to the item's stat directly, past the record, so the refresh can come only from
    // the record listening to the charge of the item it holds.
    hero->activeItem()->energy->SetCurrent(0);
    EXPECT_EQ(activeSlot, 2);  // the charge's change shows at once
    hud->guides.clear();
    hero->RechargeActiveItem(false, ActionType::PassRoom);
    EXPECT_EQ(activeSlot, 3);
    EXPECT_EQ(hud->guides, std::vector<int32_t>{GUIDER_ID_BATTERY});

    // A replaced active item may lie on in a room: its charge no longer reaches this record.
    const auto old = hero->activeItem();
    hero->set_activeItem(std::make_shared<ItemData>(31001, glm::vec3(0.f)));
    activeSlot = 0;
    old->energy->SetCurrent(0);
    EXPECT_EQ(activeSlot, 0);
}

// The goods cost 10 and price hooks run before the funds are checked: halved to 5, they can be
// bought with exactly 5 coins. Armour must keep 2 points after paying, so 12 buys and leaves 2,
// while 11 would leave 1 and is refused.
TEST_F(HeroInRoom, PurchasesPayDeliverAndRefuse) {
    struct Case {
        const char* name;
        bool armour;
        int32_t funds;
        std::function<void(int32_t&)> priceHook;
        bool ok;
        int32_t left;
        // Null where the purchase succeeds; it is read only on the refusal path, so each refused
        // case has to name its text.
        const char* tip;
    };
    const auto half = [](int32_t& p) { p /= 2; };
    const Case cases[] = {
        {"coins pay the price", false, 12, nullptr, true, 2, nullptr},
        {"too few coins", false, 9, nullptr, false, 9, "没有足够的[JB]"},
        {"a hook lowers the coin price", false, 5, half, true, 0, nullptr},
        {"armour pays and keeps a heart", true, 12, nullptr, true, 2, nullptr},
        {"armour never pays its last heart", true, 11, nullptr, false, 11, "没有足够的[XZRQ]"},
        {"a hook lowers the armour price", true, 7, half, true, 2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hero->beforePurchase.Clear();
        hero->beforePurchaseArmour.Clear();
        hero->onPurchase.Clear();
        // Both price events have the same type, so one reference serves the coin and the armour
        // cases.
        auto& hook = c.armour ? hero->beforePurchaseArmour : hero->beforePurchase;
        if (c.priceHook) hook.Add(this, "price", c.priceHook);
        int coinHooks = 0;
        hero->beforeChangeCoin.Add(this, "count", [&](int32_t&, ActionType) { ++coinHooks; });
        std::vector<glm::vec3> purchasedAt;
        hero->onPurchase.Add(this, "at", [&](glm::vec3 p) { purchasedAt.push_back(p); });
        CountedPriceTags tags;
        ItemUi::Scoped tagsSeen(&tags);
        c.armour ? hero->armour()->SetCurrent(c.funds) : hero->set_coin(c.funds);
        room->itemDataList.clear();
        const glm::vec3 where(4.f, 0.f, 6.f);
        const auto goods = room->DropItem(90010, where, true);  // priced 10
        ASSERT_TRUE(goods);
        int destroyed = 0;
        tips.clear();
        achievements.clear();

        // Bundles what a purchase needs: the record on sale, where it stands, and a callback that
        // removes its scene object. The callback must run once on success and not at all on a
        // refusal.
        const HeroData::Goods sold{goods, where, [&] { ++destroyed; }};
        EXPECT_EQ(c.armour ? hero->PurchaseArmour(sold) : hero->Purchase(sold), c.ok);
        EXPECT_EQ(c.armour ? hero->armour()->Current() : hero->coin(), c.left);
        EXPECT_EQ(coinHooks, 0);  // paying is no coin change for the coin hooks
        // Cleared here, ahead of the early `continue`, because the counting hook refers to a local
        // of this iteration.
        hero->beforeChangeCoin.Clear();
        if (!c.ok) {
            EXPECT_EQ(room->itemDataList, std::vector<std::shared_ptr<ItemData>>{goods});
            EXPECT_EQ(destroyed, 0);
            ASSERT_EQ(tips.size(), 1u);
            EXPECT_EQ(tips[0], c.tip);
            continue;
        }
        // The goods leave the room; a plain pickup of the same item lies in their place.
        ASSERT_EQ(room->itemDataList.size(), 1u);
        EXPECT_NE(room->itemDataList[0], goods);
        EXPECT_EQ(room->itemDataList[0]->tableID(), 90010u);
        EXPECT_FALSE(room->itemDataList[0]->sellingGoods);
        EXPECT_EQ(room->itemDataList[0]->pos, where);
        EXPECT_EQ(destroyed, 1);
        EXPECT_EQ(tags.removed, 1);
        EXPECT_EQ(purchasedAt, std::vector<glm::vec3>{where});
        // Only a purchase with coins reports the bought item to the achievements; paying with
        // armour reports nothing.
        const std::vector<std::pair<int32_t, int32_t>> bought{{HeroServices::BUY_ITEM, 1}};
        EXPECT_EQ(achievements, c.armour ? decltype(bought){} : bought);
    }
}

// Picking up into a full slot runs the old item's drop handler, found under its effect name plus
// "_ONDROP", and then asks the room to place it. The old record joins the room's list only if that
// placement succeeds.
TEST_F(HeroInRoom, ReplacedTrinketOrCardGoesBackIntoTheRoom) {
    std::vector<std::string> order;
    ItemData::handlers().plain["T_DROPS_ONDROP"] = [&](ItemData&) { order.push_back("drop handler"); };
    struct Case {
        const char* name;
        // Pointers to the pickup method and to the slot field let one loop body test trinkets and
        // cards alike.
        void (HeroData::*pickUp)(std::shared_ptr<ItemData>);
        std::shared_ptr<ItemData> HeroData::*slot;
        bool placed;
    };
    const Case cases[] = {
        {"trinket", &HeroData::PickUpTrinket, &HeroData::trinket, true},
        {"card", &HeroData::PickUpCard, &HeroData::card, true},
        {"trinket whose kind has no pickup", &HeroData::PickUpTrinket, &HeroData::trinket, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        room->itemDataList.clear();
        order.clear();
        hero->trinket = hero->card = nullptr;
        hud->slots.clear();
        PlacedPickups pickups(
            [&](ItemData& record, std::optional<glm::vec3> start, const std::string& component) {
                order.push_back("placed " + std::to_string(record.tableID()) + (start ? " thrown" : "") +
                                component);
                return c.placed;
            });
        auto old = std::make_shared<ItemData>(90020, glm::vec3(0.f));
        ((*hero).*c.pickUp)(old);
        EXPECT_TRUE(room->itemDataList.empty());  // an empty slot throws nothing back
        ((*hero).*c.pickUp)(std::make_shared<ItemData>(90007, glm::vec3(0.f)));

        EXPECT_EQ(((*hero).*c.slot)->tableID(), 90007u);
        EXPECT_EQ(hud->slots, (std::vector<std::string>{"90020", "90007"}));
        // No hero avatar here, so the old one lies where its record says.
        EXPECT_EQ(order, (std::vector<std::string>{"drop handler", "placed 90020"}));
        EXPECT_EQ(room->itemDataList, c.placed ? std::vector<std::shared_ptr<ItemData>>{old}
                                               : std::vector<std::shared_ptr<ItemData>>{});
    }
}

TEST_F(HeroInRoom, StoredItemsRebuildTheirPickupOnce) {
    std::vector<std::string> components;
    PlacedPickups pickups(
        [&](ItemData& record, std::optional<glm::vec3> start, const std::string& component) {
            EXPECT_FALSE(start);  // they lie where they lay
            components.push_back(std::to_string(record.tableID()) + ":" + component);
            return true;
        });
    const auto goods = room->DropItem(90010, glm::vec3(1.f), true);
    const auto plain = room->DropItem(90015, glm::vec3(2.f), false);
    // A copy, not a reference: the loop must not walk the live list while pickups are rebuilt, and
    // the check below needs the earlier state to compare with.
    const auto stored = room->itemDataList;
    for (const auto& item : stored) item->CreatSceneItem();
    EXPECT_EQ(components, (std::vector<std::string>{"90010:ItemSell", "90015:"}));
    EXPECT_EQ(room->itemDataList, stored);  // already in the room: not listed twice

    // RemoveItem is static and gets just the record, so it has to find the holding room itself;
    // the other pickup must stay listed.
    Room::RemoveItem(goods);
    EXPECT_EQ(room->itemDataList, std::vector<std::shared_ptr<ItemData>>{plain});
    // A record held by nobody has no room to be rebuilt in.
    ItemData loose(90015, glm::vec3(0.f));
    loose.CreatSceneItem();
    EXPECT_EQ(components.size(), 2u);
}

// A bomb as the room lists it.
class TestBomb : public engine::MonoBehaviour, public RoomBomb {
public:
    framework::AvatarBase* creator() const override { return placedBy; }
    void BombDelay() override {
        ++fuseStarts;
        if (leaveOnFuse && list) list->clear();  // leaving the list while it is walked
    }
    framework::AvatarBase* placedBy = nullptr;
    int fuseStarts = 0;
    bool leaveOnFuse = false;
    // Points at the room's own list without owning it; set only for the bomb that is to empty the
    // list from inside its own call.
    std::vector<engine::Ref<engine::MonoBehaviour>>* list = nullptr;
};

// Switching the ability off starts the fuse of each bomb whose creator is the hero's avatar.
// Switching it on, or setting the value it already has, starts none.
TEST_F(HeroInRoom, ReleasingRemoteDetonationRestartsOnlyTheHerosBombs) {
    engine::Engine::Instance().Reset();
    auto* heroAvatar = engine::GameObject::Create("MainPlayer")->AddComponent<framework::AvatarBase>();
    hero->avatar = heroAvatar;
    auto* mine = engine::GameObject::Create("Bomb")->AddComponent<TestBomb>();
    auto* mine2 = engine::GameObject::Create("Bomb")->AddComponent<TestBomb>();
    auto* theirs = engine::GameObject::Create("Bomb")->AddComponent<TestBomb>();
    mine->placedBy = mine2->placedBy = heroAvatar;
    mine->leaveOnFuse = true;
    mine->list = &room->bombAvatarList;
    // The bomb that empties the list stands first, with another of the hero's behind it. A walk
    // over the live list would lose mine2, so the bombs must be gathered before the first fuse
    // starts.
    room->bombAvatarList = {mine, theirs, mine2};

    hero->set_HasCtrBombAbility(true);
    EXPECT_EQ(mine->fuseStarts, 0);
    hero->set_HasCtrBombAbility(true);  // no change: nothing happens
    hero->set_HasCtrBombAbility(false);
    EXPECT_EQ(mine->fuseStarts, 1);
    EXPECT_EQ(mine2->fuseStarts, 1);  // reached although the first bomb emptied the list
    EXPECT_EQ(theirs->fuseStarts, 0);
    hero->set_HasCtrBombAbility(false);
    EXPECT_EQ(mine->fuseStarts, 1);
    // The reset below destroys the avatar, so the record's pointer to it is cleared beforehand.
    hero->avatar = nullptr;
    engine::Engine::Instance().Reset();
}

// Both items use the same handler names, so Dispose has to match the owner as well. Each event
// goes from two subscriptions to one, and the one left belongs to `other`.
TEST_F(HeroInRoom, DisposeUnbindsTheItemFromRoomAndStateEvents) {
    engine::Engine::Instance().Reset();
    auto* states = engine::GameObject::Create("GameStateManager")->AddComponent<GameStateManager>();
    ItemData item(90020, glm::vec3(0.f));
    ItemData other(90020, glm::vec3(0.f));
    for (ItemData* owner : {&item, &other}) {
        game->onChangeRoom.Add(owner, "T_DROPS_onChangeRoom", [] {});
        states->onStateExit.Add(owner, "T_DROPS_onStateExit", [](IGameState*) {});
        states->onLoadEnd.Add(owner, "T_DROPS_onLoadEnd", [](IGameState*) {});
    }
    item.Dispose();
    EXPECT_EQ(game->onChangeRoom.Count(), 1);
    EXPECT_EQ(states->onStateExit.Count(), 1);
    EXPECT_EQ(states->onLoadEnd.Count(), 1);
    EXPECT_TRUE(states->onLoadEnd.Contains(&other, "T_DROPS_onLoadEnd"));
    // Takes the state manager away while `other` is still subscribed to the run's room event; its
    // Dispose must cope with having just the run to unbind from.
    engine::Engine::Instance().Reset();
    EXPECT_NO_THROW(other.Dispose());  // no state manager: nothing to unbind there
}

}  // namespace
