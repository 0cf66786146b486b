// Item effects on the hero record, family by family: the hooks they raise and their re-application
// after a load, the stat bonuses under the item's key, charges kept or spent, and the mended trades.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Game.h"
#include "dungeon/Chapter.h"
#include "dungeon/RoomBoss.h"
#include "dungeon/RoomNormal.h"
#include "dungeon/RoomShop.h"
#include "engine/core/Random.h"
#include "hero/HeroData.h"
#include "hero/HeroServices.h"
#include "items/ItemData.h"
#include "items/ItemEffectLinks.h"
#include "items/ItemEffectUtil.h"
#include "items/ItemPoolManager.h"
#include "table.pb.h"
#include "tables/ItemTableManager.h"
#include "tests/support/LogRule.h"
#include "tests/support/ShownTips.h"

namespace {

using namespace Tamble;

// Applies item effects, looked up by their table name, to a hero record built in code and checks
// the hearts, stats, prices, weights and charges they leave. Rows is serialized once into the item
// table; Make builds an item from it and Passive also hands it to the hero. The tests then fire
// the hooks and game events themselves, with chance rolls answered from the rolls script. Tests
// with a case table run SetUp and TearDown by hand around each case, so both have to stand being
// repeated.
struct Row {
    uint32_t id;
    Table::ItemType type;
    const char* effect;
    // Numbers the effect takes from its row: the {7} of ADD_ATTACK is the 7 attack one copy gives,
    // the {20} of FEEL_MY_PAIN the 20 crit of one use.
    std::vector<int32_t> desc;
    std::vector<int32_t> ext;
    int32_t recharge = 0;
};

// Every effect row the cases below use; ids are free test ids.
const std::vector<Row>& Rows() {
    static const std::vector<Row> rows{
        {101, Table::ITEM_TYPE_COIN, "", {}, {}},
        {111, Table::ITEM_TYPE_RED_HEART, "", {}, {}},
        {112, Table::ITEM_TYPE_GRAY_HEART, "", {}, {}},
        {113, Table::ITEM_TYPE_RED_HEART_HALF, "", {}, {}},
        {121, Table::ITEM_TYPE_CHEST_BRONZE, "", {}, {}},
        {122, Table::ITEM_TYPE_CHEST_SILVER, "", {}, {}},
        {123, Table::ITEM_TYPE_CHEST_GOLD, "", {}, {}},
        {120, Table::ITEM_TYPE_CHEST_NORMAL, "", {}, {}},
        {70001, Table::ITEM_TYPE_PASSIVE, "BREAKFAST", {}, {}},
        {70002, Table::ITEM_TYPE_PASSIVE, "BLOOD_BAG", {}, {}},
        {70003, Table::ITEM_TYPE_PASSIVE, "ABADDON", {}, {}},
        {70004, Table::ITEM_TYPE_PASSIVE, "EMPTY_VESSEL", {}, {}},
        {70005, Table::ITEM_TYPE_PASSIVE, "DEAD_CAT", {}, {}},
        {70006, Table::ITEM_TYPE_PASSIVE, "HolyMantle", {}, {}},
        {70007, Table::ITEM_TYPE_PASSIVE, "CANCER", {}, {}},
        {70008, Table::ITEM_TYPE_PASSIVE, "THE_WATER", {}, {}},
        {70009, Table::ITEM_TYPE_PASSIVE, "HOST_HAT", {}, {}},
        {70010, Table::ITEM_TYPE_PASSIVE, "PYROMANIAC", {}, {}},
        {70011, Table::ITEM_TYPE_PASSIVE, "CHARM_OF_THE_VAMPIRE", {}, {}},
        {70012, Table::ITEM_TYPE_PASSIVE, "JUDAS_SHADOW", {}, {}},
        {70013, Table::ITEM_TYPE_PASSIVE, "ANKH", {}, {}},
        {70014, Table::ITEM_TYPE_PASSIVE, "ONE_UP", {}, {}},
        {70015, Table::ITEM_TYPE_PASSIVE, "GUPPYS_COLLAR", {}, {}},
        {70016, Table::ITEM_TYPE_PASSIVE, "OLD_BANDAGE", {}, {}},
        {70020, Table::ITEM_TYPE_PASSIVE, "ADD_ATTACK", {7}, {}},
        {70021, Table::ITEM_TYPE_PASSIVE, "MONEY_IS_POWER", {}, {}},
        {70022, Table::ITEM_TYPE_PASSIVE, "PASSIVE_31801", {5}, {}},
        {70023, Table::ITEM_TYPE_PASSIVE, "PASSIVE_31803", {10}, {}},
        {70024, Table::ITEM_TYPE_PASSIVE, "PASSIVE_31804", {}, {}},
        {70025, Table::ITEM_TYPE_PASSIVE, "NINE_VOLT", {}, {}},
        {70026, Table::ITEM_TYPE_PASSIVE, "LUCKY_FOOT", {}, {}},
        {70030, Table::ITEM_TYPE_PASSIVE, "BOGO_BOMBS", {}, {}},
        {70031, Table::ITEM_TYPE_PASSIVE, "HUMBLEING_BUNDLE", {}, {}},
        {70032, Table::ITEM_TYPE_PASSIVE, "PASSIVE_31805", {}, {}},
        {70033, Table::ITEM_TYPE_PASSIVE, "STEAM_SALE", {}, {}},
        {70034, Table::ITEM_TYPE_PASSIVE, "MATCH_STICK", {15}, {}},
        {70035, Table::ITEM_TYPE_PASSIVE, "PYRO", {}, {}},
        {70036, Table::ITEM_TYPE_PASSIVE, "TREASURE_MAP", {}, {}},
        {70037, Table::ITEM_TYPE_PASSIVE, "MATCH_STICK", {0}, {}},
        {70040, Table::ITEM_TYPE_TRINKET, "PAPER_CLIP", {}, {}},
        {70041, Table::ITEM_TYPE_TRINKET, "STORE_KEY", {}, {}},
        {70042, Table::ITEM_TYPE_TRINKET, "AAA_BATTERY", {}, {}},
        {70043, Table::ITEM_TYPE_TRINKET, "THE_LEFT_HAND", {}, {}},
        {70044, Table::ITEM_TYPE_TRINKET, "MOMS_LOCKET", {}, {}},
        {70045, Table::ITEM_TYPE_TRINKET, "BLACK_LIPSTICK", {10}, {}},
        {70050, Table::ITEM_TYPE_WEAPON, "WEAPON_25_CRIT", {}, {}},
        {70051, Table::ITEM_TYPE_WEAPON, "WEAPON_50_CRIT", {}, {}},
        {70052, Table::ITEM_TYPE_WEAPON, "WEAPON_COIN_ATTACK", {}, {}},
        {70053, Table::ITEM_TYPE_WEAPON, "WEAPON_HP_ATTACK", {}, {}},
        {70054, Table::ITEM_TYPE_WEAPON, "WEAPON_ENEMY_HP_ATTACK", {}, {}},
        {70060, Table::ITEM_TYPE_ACTIVE, "GuppysPaw", {}, {}, 2},
        {70061, Table::ITEM_TYPE_ACTIVE, "Converter", {}, {}, 2},
        {70062, Table::ITEM_TYPE_ACTIVE, "FEEL_MY_PAIN", {20}, {}, 2},
        {70063, Table::ITEM_TYPE_ACTIVE, "TELEPORT", {}, {}, 2},
        {70064, Table::ITEM_TYPE_ACTIVE, "D20", {}, {}, 2},
        {70065, Table::ITEM_TYPE_ACTIVE, "SpiderButt", {}, {}, 2},
        {70066, Table::ITEM_TYPE_ACTIVE, "PortableSlot", {}, {}, 2},
        {70070, Table::ITEM_TYPE_CARD, "_2_OF_DIAMONDS", {}, {}},
        {70071, Table::ITEM_TYPE_CARD, "_2_OF_HEARTS", {}, {}},
        {70072, Table::ITEM_TYPE_CARD, "IV_THE_EMPEROR", {}, {}},
        {70073, Table::ITEM_TYPE_CARD, "QUESTION_CARD", {}, {}},
        {70074, Table::ITEM_TYPE_CARD, "CREDIT_CARD", {}, {}},
        {70075, Table::ITEM_TYPE_CARD, "XXI_THE_WORLD", {}, {}},
    };
    return rows;
}

// Returns the first row with the name. MATCH_STICK stands in two rows, 70034 with 15 and 70037
// with 0, so this yields 70034 and the other has to be made by its id.
uint32_t IdOf(const std::string& effect) {
    for (const Row& r : Rows())
        if (effect == r.effect) return r.id;
    // A missing row marks the test as failed but does not stop it; the caller goes on with id 0.
    ADD_FAILURE() << "no row for " << effect;
    return 0;
}

void LoadRowsOnce() {
    // The table manager is a singleton that outlasts the fixture, so one load serves all tests in
    // the process, including the repeated SetUp calls.
    static bool loaded = false;
    if (loaded) return;
    loaded = true;
    Table::ITEM_ARRAY items;
    for (const Row& r : Rows()) {
        Table::ITEM* row = items.add_rows();
        row->set_id(r.id);
        row->set_item_type(r.type);
        row->set_effect_func(r.effect);
        row->set_recharge(r.recharge);
        row->set_price(20);
        for (int32_t v : r.desc) row->add_desc_parameters(v);
        for (int32_t v : r.ext) row->add_ext_parameters(v);
    }
    // The string is local to this function: the pointer handed over is good for the duration of
    // the call and no longer.
    const std::string bytes = std::string(3, '\0') + items.SerializeAsString();
    ItemTableManager::Instance().OnResLoaded(&bytes);
}

// The engine's unseeded random answered from a script (then 0.99: every chance roll fails).
class ScriptedRandom : public engine::IRandom {
public:
    // Keeps a bare pointer to the test's script, so the queue must outlive the generator. TearDown
    // takes the generator away before the fixture is destroyed.
    explicit ScriptedRandom(std::deque<float>* values) : values_(values) {}
    int Range(int lo, int hi) override {
        // The upper end is exclusive, and rounding keeps it so: for 0 to 10 a value of 0 gives 0
        // and 0.99 gives int(8.91 + 0.5) = 9. An empty range returns lo without using up a script
        // number.
        return hi <= lo ? lo : lo + static_cast<int>(value() * (hi - lo - 1) + 0.5f);
    }
    float Range(float lo, float hi) override { return lo + value() * (hi - lo); }
    // Both Range forms draw through here as well, so a script has to list its numbers in the order
    // in which the code draws them, whatever kind of draw it is.
    float value() override {
        if (values_->empty()) return 0.99f;
        const float v = values_->front();
        values_->pop_front();
        return v;
    }
    // Ignored, so that code which seeds the generator cannot disturb the script.
    void Seed(std::uint64_t) override {}

private:
    std::deque<float>* values_;
};

// The members are public because a case table in RefusedUsesKeepTheCharge holds functions that
// call Place and Hearts through an ItemEffects reference; with protected members a derived test
// class could not do that.
class ItemEffects : public ::testing::Test {
public:
    // Run again for each case of a table, on the same fixture object: game, hero and chapter are
    // new each time, but numbers still waiting in rolls are carried over.
    void SetUp() override {
        LoadRowsOnce();
        game = std::make_shared<Game>();
        Game::SetCurrent(game);
        hero = std::make_shared<HeroData>();
        Game::SetCurHeroData(hero);
        game->heroData = hero;
        hero->Init(0, *game);
        // The pool weights are static and would otherwise bring the lifts of an earlier test into
        // this one; TearDown resets them too.
        ItemPoolManager::ResetStatics();
        shownTips.reset();  // a case table's SetUp again: the one before puts back what it replaced first
        shownTips = std::make_unique<testsupport::ShownTips>(tips);
        engine::Random::SetGenerator(std::make_unique<ScriptedRandom>(&rolls));
        // One chapter: the hero in a normal room at (1, 1).
        chapter = std::make_shared<Chapter>(1, 1, 0);
        chapter->roomArray =
            std::make_shared<Chapter::RoomGrid>(Chapter::ROOM_COLUMN_COUNT, Chapter::ROOM_ROW_COUNT);
        // The one room in the grid. Effects that need another room find none, which is what the
        // TELEPORT case relies on.
        Place(std::make_shared<RoomNormal>(), Vec(1, 1));
        game->chapterList = {chapter};
        game->curChapterIndex = 0;
        game->curPos = Vec(1, 1);
    }
    void TearDown() override {
        // Comes first because the generator points into this fixture. After a case table the
        // framework calls TearDown once more on a fixture already taken down, so each step must
        // also work with nothing left to undo.
        engine::Random::SetGenerator(nullptr);
        shownTips.reset();
        // These lists are static and hold callbacks registered by items. Left filled, a map shown
        // in one test would still be shown in the next.
        ItemEffectLinks::showLayoutFuncs.Clear();
        ItemEffectLinks::showAllSpecRoomIconFuncs.Clear();
        ItemEffectLinks::onBombLater.Clear();
        Game::SetCurrent(nullptr);
        Game::SetCurHeroData(nullptr);
        ItemPoolManager::ResetStatics();
    }
    void Place(std::shared_ptr<Room> room, Vec at) {
        // Has to come before the move, which leaves room null. A room already at this place is
        // replaced, as the shop and boss tests need.
        room->pos = at;
        (*chapter->roomArray)[at] = std::move(room);
    }
    std::shared_ptr<ItemData> Make(const std::string& effect) {
        return std::make_shared<ItemData>(IdOf(effect), glm::vec3(0.f));
    }
    // The effect of a real pick-up has already run when this returns. Tests keep the item to call
    // OnPickUp(false) on it, as a load does, or to Dispose it.
    std::shared_ptr<ItemData> Passive(const std::string& effect) {
        auto item = Make(effect);
        hero->AddPassiveItem(item);
        return item;
    }
    // The hearts as the damage rule would take them after the hooks: hook, then a plain subtraction.
    int32_t Hit(int32_t damage, int32_t type = effects::kDamageNormal) {
        hero->beforeDamage.Invoke(damage, type);
        hero->afterDamage.Invoke(damage, type);
        return damage;
    }
    // Values count half hearts: 6 is three containers, and a current value of 1 is half a heart.
    void Hearts(int32_t max, int32_t current, int32_t armour) {
        hero->hp()->SetBase(max);
        hero->hp()->SetCurrent(current);
        hero->armour()->SetCurrent(armour);
    }
    void ClearAttackBonuses() {
        // The keys are gathered first because setting a bonus to 0 may remove its entry, and
        // changing the map while walking it could invalidate the iterator.
        std::vector<int64_t> keys;
        for (const auto& [k, v] : hero->atk()->_bonuses()) keys.push_back(k);
        for (int64_t k : keys) hero->atk()->SetBonus(k, 0);
    }
    // Walks the revive sources as the death path does: the first yes revives.
    bool Revive() {
        // A source may leave the list while it runs, as a used ankh does, so the walk goes over a
        // copy. It stops at the first yes, which leaves later sources unused for the next death.
        for (const auto& e : hero->tryToRebornFuncList.Snapshot())
            if (e.fn && e.fn()) return true;
        return false;
    }

    std::shared_ptr<Game> game;
    std::shared_ptr<HeroData> hero;
    std::shared_ptr<Chapter> chapter;
    std::vector<std::string> tips;
    std::unique_ptr<testsupport::ShownTips> shownTips;
    std::deque<float> rolls;
};

// ---- hearts ----

TEST_F(ItemEffects, HeartGiftsComeOnceAtTheRealPickUp) {
    struct Case {
        const char* effect;
        int32_t max, cur, armour;
        int32_t wantMax, wantCur, wantArmour;
    };
    // Containers and armour share a limit of 24. ABADDON at 6 turns the red hearts into 12 armour,
    // but at 24 containers, or at 20 with 4 armour, there is no room left for more. BLOOD_BAG adds
    // a container and fills up, 2 of 6 becoming 8 of 8, while BREAKFAST adds an empty one.
    const Case cases[] = {
        {"BREAKFAST", 6, 6, 0, 8, 6, 0},    {"BREAKFAST", 24, 24, 0, 24, 24, 0},  // the container cap
        {"BLOOD_BAG", 6, 2, 0, 8, 8, 0},    {"ABADDON", 6, 6, 0, 6, 0, 12},
        {"ABADDON", 24, 24, 0, 24, 1, 0},  // no room for armour: half a red heart stays
        {"ABADDON", 20, 20, 4, 20, 0, 4},  // armour already there: the hearts may go
        {"EMPTY_VESSEL", 6, 6, 0, 6, 6, 4}, {"DEAD_CAT", 10, 10, 0, 2, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.effect) + " at " + std::to_string(c.max));
        SetUp();
        Hearts(c.max, c.cur, c.armour);
        auto item = Passive(c.effect);
        EXPECT_EQ(hero->hp()->Base(), c.wantMax);
        EXPECT_EQ(hero->hp()->Current(), c.wantCur);
        EXPECT_EQ(hero->armour()->Current(), c.wantArmour);
        item->OnPickUp(false);  // the re-application after a load gives nothing twice
        EXPECT_EQ(hero->hp()->Base(), c.wantMax);
        EXPECT_EQ(hero->hp()->Current(), c.wantCur);
        EXPECT_EQ(hero->armour()->Current(), c.wantArmour);
        TearDown();
    }
}

TEST_F(ItemEffects, DamageHooksShapeEachHitAndRearmInTheNextRoom) {
    struct Case {
        const char* effect;
        std::vector<std::pair<int32_t, int32_t>> hits;  // damage, type
        std::vector<int32_t> taken;
    };
    const int32_t N = effects::kDamageNormal, B = effects::kDamageBomb;
    // CANCER lets the first hit through whole and then takes 1 off, but never below 1: 3, 3, 1
    // become 3, 2, 1. THE_WATER cuts 4 to 1 and leaves 0 at 0. The two bomb items clear bomb
    // damage alone.
    const Case cases[] = {
        {"HolyMantle", {{3, N}, {3, N}}, {0, 3}}, {"CANCER", {{3, N}, {3, N}, {1, N}}, {3, 2, 1}},
        {"THE_WATER", {{4, N}, {0, N}}, {1, 0}},  {"HOST_HAT", {{4, B}, {4, N}}, {0, 4}},
        {"PYROMANIAC", {{4, B}, {2, N}}, {0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effect);
        SetUp();
        Hearts(12, 6, 0);
        auto item = Passive(c.effect);
        item->OnPickUp(false);  // re-applied: still one subscription
        // The second round expects the same numbers as the first, so an effect used up in one room
        // must be ready again after the room change.
        for (size_t room = 0; room < 2; ++room) {
            for (size_t i = 0; i < c.hits.size(); ++i)
                EXPECT_EQ(Hit(c.hits[i].first, c.hits[i].second), c.taken[i])
                    << "hit " << i << " room " << room;
            game->onChangeRoom.Invoke();
        }
        TearDown();
    }
}

TEST_F(ItemEffects, HolyMantleJudgmentNeverUsesUpTheAbsorption) {
    Passive("HolyMantle");
    // Asking what a hit would do must not spend the absorption, however often it happens. Only the
    // real hit below uses it up, after which the same question leaves the 4 unchanged.
    for (int i = 0; i < 3; ++i) {
        int32_t judged = 4;
        hero->beforeDamageJudgment.Invoke(judged, effects::kDamageNormal);
        EXPECT_EQ(judged, 0);
    }
    EXPECT_EQ(Hit(4), 0);
    int32_t judged = 4;
    hero->beforeDamageJudgment.Invoke(judged, effects::kDamageNormal);
    EXPECT_EQ(judged, 4);
}

TEST_F(ItemEffects, PyromaniacHealsOnABombHitWhicheverRunsFirst) {
    // HOST_HAT sets bomb damage to 0. When it runs first, PYROMANIAC sees no damage left and must
    // still heal, so the heal cannot depend on the amount.
    for (bool hatFirst : {true, false}) {
        SCOPED_TRACE(hatFirst);
        SetUp();
        Hearts(12, 4, 0);
        Passive(hatFirst ? "HOST_HAT" : "PYROMANIAC");
        Passive(hatFirst ? "PYROMANIAC" : "HOST_HAT");
        EXPECT_EQ(Hit(2, effects::kDamageBomb), 0);
        EXPECT_EQ(hero->hp()->Current(), 5);
        TearDown();
    }
}

TEST_F(ItemEffects, EveryThirteenthKillHealsAndTheCountIsKept) {
    Hearts(12, 4, 0);
    auto charm = Passive("CHARM_OF_THE_VAMPIRE");
    for (int kill = 1; kill <= 26; ++kill) {
        hero->OnKill(nullptr);
        // Integer division gives the heals so far: 4 up to kill 12, 5 from kill 13 and 6 at kill
        // 26. With a second subscription after the reload the count would run twice as fast and
        // the heal come early.
        EXPECT_EQ(hero->hp()->Current(), 4 + kill / 13) << kill;
        if (kill == 20) charm->OnPickUp(false);  // a reload keeps one subscription and the count
    }
    EXPECT_EQ(charm->killNum, 0);
}

TEST_F(ItemEffects, ReviveSourcesAskedInOrderEachAsOftenAsItMay) {
    // The collar first: its roll fails (0.99), so the ankh revives and is used up.
    hero->dead = true;
    Hearts(6, 0, 0);
    auto collar = Passive("GUPPYS_COLLAR");
    auto ankh = Passive("ANKH");
    // The ankh's revive removes the containers and leaves 6 armour, and its entry goes from the
    // list, so the collar remains as the one source.
    EXPECT_TRUE(Revive());
    EXPECT_EQ(hero->hp()->Base(), 0);
    EXPECT_EQ(hero->armour()->Current(), 6);
    EXPECT_EQ(ankh->useCount, 1);
    EXPECT_EQ(hero->tryToRebornFuncList.size(), 1u);
    // A used ankh registers nothing after a load.
    ankh->OnPickUp(false);
    EXPECT_EQ(hero->tryToRebornFuncList.size(), 1u);
    // Next death: the collar's roll holds (0.2 < 0.5): half a heart in a container it made.
    hero->armour()->SetCurrent(0);
    rolls = {0.2f};
    EXPECT_TRUE(Revive());
    EXPECT_EQ(hero->hp()->Base(), 2);
    EXPECT_EQ(hero->hp()->Current(), 1);
    (void)collar;
}

TEST_F(ItemEffects, OnceOnlyRevivesLeaveTheirHearts) {
    struct Case {
        const char* effect;
        int32_t max, armour;  // after the revive
        int32_t cur;
    };
    // The first two revive on armour with no red containers left, 4 for JUDAS_SHADOW and 6 for
    // ANKH. ONE_UP keeps the 6 and fills them.
    const Case cases[] = {{"JUDAS_SHADOW", 0, 4, 0}, {"ANKH", 0, 6, 0}, {"ONE_UP", 6, 0, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effect);
        SetUp();
        Hearts(6, 0, 0);
        hero->dead = true;
        auto item = Passive(c.effect);
        EXPECT_TRUE(Revive());
        EXPECT_EQ(hero->hp()->Base(), c.max);
        EXPECT_EQ(hero->hp()->Current(), c.cur);
        EXPECT_EQ(hero->armour()->Current(), c.armour);
        EXPECT_FALSE(Revive());  // used
        TearDown();
    }
}

TEST_F(ItemEffects, DeadCatRevivesNineTimes) {
    auto cat = Passive("DEAD_CAT");
    // The pick-up has cut the hero to one container, so a revive to 2 is a full one. The ninth use
    // takes the item off the list, and a tenth death finds nothing.
    for (int death = 1; death <= 9; ++death) {
        hero->hp()->SetCurrent(0);
        EXPECT_TRUE(Revive()) << death;
        EXPECT_EQ(hero->hp()->Current(), 2);
    }
    EXPECT_FALSE(Revive());
    EXPECT_TRUE(hero->tryToRebornFuncList.empty());
    cat->OnPickUp(false);  // spent: a reload registers nothing
    EXPECT_TRUE(hero->tryToRebornFuncList.empty());
}

// ---- attack, stats and charge ----

TEST_F(ItemEffects, StatBonusesSitUnderTheItemsKey) {
    const int64_t key = IdOf("ADD_ATTACK");
    const int32_t base = hero->atk()->Current();
    auto a = Passive("ADD_ATTACK");
    auto b = Passive("ADD_ATTACK");
    // Two copies of 7 make 14. Because they share one entry, applying one again after a load must
    // not add its 7 anew, and disposing of one has to leave the other's 7 in place.
    EXPECT_EQ(hero->atk()->GetBonus(key), 14);  // two of a kind share the key
    a->OnPickUp(false);
    EXPECT_EQ(hero->atk()->Current(), base + 14);
    b->Dispose();
    EXPECT_EQ(hero->atk()->GetBonus(key), 7);

    struct Coins {
        int32_t coins, bonus;
    };
    // One attack for each full ten coins: 9 gives 0, 35 gives 3 and 99 gives 9. The amount is
    // fixed at the pick-up.
    for (const Coins c : {Coins{9, 0}, Coins{99, 9}, Coins{35, 3}}) {
        SCOPED_TRACE(c.coins);
        hero->set_coin(c.coins);
        auto money = Make("MONEY_IS_POWER");
        money->OnPickUp(true);
        EXPECT_EQ(hero->atk()->GetBonus(IdOf("MONEY_IS_POWER")), c.bonus);
        hero->set_coin(0);  // later coin changes do not change it
        EXPECT_EQ(hero->atk()->GetBonus(IdOf("MONEY_IS_POWER")), c.bonus);
        money->Dispose();
        EXPECT_EQ(hero->atk()->GetBonus(IdOf("MONEY_IS_POWER")), 0);
    }
}

TEST_F(ItemEffects, LowHeartsAttackFollowsTheHearts) {
    const int64_t key = IdOf("PASSIVE_31801");
    Hearts(12, 2, 0);
    Passive("PASSIVE_31801");
    EXPECT_EQ(hero->atk()->GetBonus(key), 5);
    // One half heart more ends the bonus and one less brings it back, with no call to the item: it
    // follows the change of the hearts itself.
    hero->hp()->SetCurrent(3);
    EXPECT_EQ(hero->atk()->GetBonus(key), 0);
    hero->hp()->SetCurrent(2);
    EXPECT_EQ(hero->atk()->GetBonus(key), 5);
}

TEST_F(ItemEffects, ReviveAttackCompoundsAndRageStepsResetByChapter) {
    hero->atk()->SetBase(50);
    // Whatever bonuses the hero starts with would shift the totals; without them the attack is
    // exactly the base of 50.
    ClearAttackBonuses();
    auto rebirth = Passive("PASSIVE_31803");
    hero->afterReborn.Invoke();
    EXPECT_EQ(hero->atk()->Current(), 55);
    hero->afterReborn.Invoke();  // 55 x 10 x 0.01 = 5.5 in single precision: the even 6
    EXPECT_EQ(hero->atk()->Current(), 61);
    rebirth->Dispose();
    EXPECT_EQ(hero->atk()->Current(), 50);

    auto rage = Passive("PASSIVE_31804");
    // Totals over the base: the hits add 4, 4, 4, 8, 8 and 16, and the seventh adds nothing
    // because the last step has been reached.
    const int32_t totals[] = {4, 8, 12, 20, 28, 44, 44};
    for (int32_t t : totals) {
        Hit(1);
        EXPECT_EQ(hero->atk()->Current(), 50 + t);
    }
    Hit(0);  // a hit that took nothing adds nothing
    rage->OnPickUp(false);
    game->onChangeChapter.Invoke();
    EXPECT_EQ(hero->atk()->Current(), 50);
    EXPECT_EQ(rage->tmpIntVal, 0);
}

TEST_F(ItemEffects, WeaponAffixesSetTheirBonusOnEveryCall) {
    auto crit25 = Make("WEAPON_25_CRIT");
    auto crit50 = Make("WEAPON_50_CRIT");
    const int32_t base = hero->crit()->Current();
    crit25->OnPickUp(false);
    // Dropping the first weapon has to take its 25 away again, otherwise the total below would be
    // 75 over the base.
    crit25->OnDrop();
    crit50->OnPickUp(false);
    crit50->OnPickUp(false);  // two model loads: set, not added
    EXPECT_EQ(hero->crit()->Current(), base + 50);

    struct Coin {
        int32_t coins, attack, bonus;
    };
    const int64_t coinKey = IdOf("WEAPON_COIN_ATTACK");
    auto coin = Make("WEAPON_COIN_ATTACK");
    // 35 coins at attack 10: the share 0.35 in single precision is just below, so 3, not 4.
    for (const Coin c : {Coin{0, 10, 0}, Coin{35, 10, 3}, Coin{50, 30, 15}}) {
        SCOPED_TRACE(c.coins);
        // The bonus is a share of the attack, so one left from the row before would enter the next
        // calculation. At 50 coins and attack 30 the share of a half gives 15.
        ClearAttackBonuses();
        hero->atk()->SetBase(c.attack);
        hero->set_coin(c.coins);
        coin->OnPickUp(false);
        EXPECT_EQ(hero->atk()->GetBonus(coinKey), c.bonus);
    }
    hero->set_coin(0);  // the coin event computes it again
    EXPECT_EQ(hero->atk()->GetBonus(coinKey), 0);
    coin->OnDrop();

    struct Hp {
        int32_t max, cur, bonus;
    };
    auto hpAtk = Make("WEAPON_HP_ATTACK");
    hero->atk()->SetBase(30);
    ClearAttackBonuses();
    // The bonus is the missing part of the hearts times the attack: 2 of 6 leaves four sixths of
    // 30, which is 20, and full hearts give 0. Without containers the division has no divisor, and
    // the result must be 0.
    for (const Hp c : {Hp{6, 2, 20}, Hp{6, 6, 0}, Hp{0, 0, 0}}) {
        SCOPED_TRACE(c.cur);
        Hearts(c.max, c.cur, 0);
        hpAtk->OnPickUp(false);
        EXPECT_EQ(hero->atk()->GetBonus(IdOf("WEAPON_HP_ATTACK")), c.bonus);
    }
    hpAtk->OnDrop();

    auto execute = Make("WEAPON_ENEMY_HP_ATTACK");
    execute->OnPickUp(false);
    execute->OnPickUp(false);
    // At exactly half the enemy's health the attack stays at 25; just below half it becomes 45.
    // The item was applied twice, yet the raise counts once.
    for (const auto& [cur, want] : {std::pair{50, 25}, std::pair{49, 45}}) {
        int32_t attack = 25;
        hero->ChangeATKValue(cur, 100, attack);
        EXPECT_EQ(attack, want) << cur;
    }
}

TEST_F(ItemEffects, NineVoltGivesACharge) {
    Passive("NINE_VOLT");  // no active item: nothing to charge
    hero->PickUpActive(Make("PortableSlot"));
    auto& energy = *hero->activeItem()->energy;
    energy.SetCurrent(energy.Max());
    // PortableSlot is refused at a single half heart, so the hero needs more before the use can
    // succeed.
    Hearts(6, 6, 0);
    EXPECT_TRUE(hero->UseActiveItem(true));
    EXPECT_EQ(energy.Current(), 1);  // spent, then one back at once
}

// ---- drops and weights ----

TEST_F(ItemEffects, DropCountAndKindHooks) {
    Passive("BOGO_BOMBS");
    Passive("HUMBLEING_BUNDLE");
    struct Case {
        int32_t count, kind, want;
    };
    // Kind 104 is doubled by BOGO_BOMBS and kind 101 by HUMBLEING_BUNDLE; 102 belongs to neither
    // and stays at 3.
    for (const Case c : {Case{2, 104, 4}, Case{3, 101, 6}, Case{3, 102, 3}}) {
        int32_t n = c.count;
        hero->ProcessDropItemCount(n, c.kind);
        EXPECT_EQ(n, c.want) << c.kind;
    }
    Passive("BOGO_BOMBS");  // each copy doubles once more
    int32_t bombs = 2;
    hero->ProcessDropItemCount(bombs, 104);
    EXPECT_EQ(bombs, 8);

    Passive("PASSIVE_31805");
    auto leftHand = Make("THE_LEFT_HAND");
    hero->PickUpTrinket(leftHand);
    struct Id {
        uint32_t in, out;
    };
    // The passive turns the three heart ids into coin 101, and the trinket turns the bronze and
    // gold chests into the silver one, 122. The normal chest, the silver chest itself and an id
    // without a row pass through unchanged.
    for (const Id c : {Id{111, 101}, Id{112, 101}, Id{113, 101}, Id{121, 122}, Id{123, 122}, Id{120, 120},
                       Id{122, 122}, Id{99999, 99999}}) {
        uint32_t id = c.in;
        hero->BeforeDropItem(id);
        EXPECT_EQ(id, c.out) << c.in;
    }
}

TEST_F(ItemEffects, WeightLiftRaisesTheKindsShareAndTakesBackWhatItAdded) {
    // Bombs 20 of 200 (no NORMAL pool here, only extra weights): a 15 % lift adds
    // (200 x 0.25 - 20) / 0.75 = 40, so bombs weigh 60 of 240.
    ItemPoolManager::addWeight(104, 20);
    ItemPoolManager::addWeight(105, 180);
    ASSERT_EQ(ItemPoolManager::getTotalWeight(), 200);
    EXPECT_EQ(effects::WeightLift(104, 15), 40);
    EXPECT_EQ(effects::WeightLift(104, 0), std::nullopt);  // nothing to lift
    auto stick = Passive("MATCH_STICK");
    EXPECT_EQ(stick->tmpIntVal, 40);
    EXPECT_EQ(ItemPoolManager::getWeight(104), 60);
    EXPECT_EQ(ItemPoolManager::getTotalWeight(), 240);
    // The item takes back the 40 it noted in tmpIntVal. Working the lift out afresh would start
    // from 60 of 240 and give another amount.
    stick->Dispose();
    EXPECT_EQ(ItemPoolManager::getWeight(104), 20);
    auto flat = std::make_shared<ItemData>(70037, glm::vec3(0.f));  // p0 0
    flat->OnPickUp(true);
    EXPECT_EQ(flat->tmpIntVal, 0);
    flat->Dispose();
    EXPECT_EQ(ItemPoolManager::getWeight(104), 20);
}

TEST_F(ItemEffects, AStoppedWeightLiftKeepsItsSavedAmountAndAddsNothing) {
    // The kind already holds more than 99 % of the weight: the share cannot rise, so a re-application
    // after a load keeps the amount it saved and adds no weight a second time.
    struct Case {
        const char* effect;
        int32_t kind;
    };
    for (const Case c : {Case{"MATCH_STICK", 104}, Case{"BLACK_LIPSTICK", 112}}) {
        ItemPoolManager::ResetStatics();
        // Bombs hold 99.5 % here, so 15 % more would ask for a share above the whole: the divisor,
        // 1 less 1.145, turns negative and no added weight can reach it.
        ItemPoolManager::addWeight(c.kind, 9950);
        ItemPoolManager::addWeight(105, 50);
        auto item = Make(c.effect);
        item->tmpIntVal = 40;  // read back from the save
        item->OnPickUp(false);
        EXPECT_EQ(item->tmpIntVal, 40) << c.effect;
        EXPECT_EQ(ItemPoolManager::getWeight(c.kind), 9950) << c.effect << ": nothing added";
        EXPECT_EQ(ItemPoolManager::getTotalWeight(), 10000) << c.effect;
    }
}

TEST_F(ItemEffects, DiscountAndMinimapSourcesComeAndGo) {
    auto sale = Passive("STEAM_SALE");
    EXPECT_FLOAT_EQ(hero->ShopDiscount(), 0.5f);
    Passive("STEAM_SALE");
    // The discounts add up, so two sales make the goods free; giving one back returns to half
    // price.
    EXPECT_FLOAT_EQ(hero->ShopDiscount(), 1.f);
    sale->Dispose();
    EXPECT_FLOAT_EQ(hero->ShopDiscount(), 0.5f);

    EXPECT_FALSE(ItemEffectLinks::MapShows(ItemEffectLinks::showLayoutFuncs));
    auto map = Passive("TREASURE_MAP");
    EXPECT_TRUE(ItemEffectLinks::MapShows(ItemEffectLinks::showLayoutFuncs));
    map->Dispose();
    EXPECT_FALSE(ItemEffectLinks::MapShows(ItemEffectLinks::showLayoutFuncs));

    hero->set_bomb(3);
    auto pyro = Passive("PYRO");
    EXPECT_EQ(hero->bomb, 99);
    hero->set_bomb(3);
    // The 99 bombs belong to the real pick-up. Applying the item again after a load must not
    // refill what the hero has spent since.
    pyro->OnPickUp(false);
    EXPECT_EQ(hero->bomb, 3);
}

// ---- trinkets ----

TEST_F(ItemEffects, KeyTrinketsWaiveTheirCosts) {
    struct Case {
        const char* effect;
        ActionType cause;
        int32_t paid;
    };
    // The clip waives chests but not the shop door, and the store key waives room doors but not a
    // chest. In the paid rows one crystal of the five goes; the change succeeds in both kinds.
    const Case cases[] = {
        {"PAPER_CLIP", ActionType::UnlockGoldChest, 0},   {"PAPER_CLIP", ActionType::UnlockBronzeChest, 0},
        {"PAPER_CLIP", ActionType::UnlockRoomShop, 1},    {"STORE_KEY", ActionType::UnlockRoomShop, 0},
        {"STORE_KEY", ActionType::UnlockRoomTreasure, 0}, {"STORE_KEY", ActionType::UnlockSilverChest, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.effect) + " " + std::to_string(static_cast<int>(c.cause)));
        SetUp();
        hero->PickUpTrinket(Make(c.effect));
        hero->set_greenCrystal(5);
        EXPECT_TRUE(hero->ChangeGreenCrystal(c.cause, -1));
        EXPECT_EQ(hero->greenCrystal, 5 - c.paid);
        TearDown();
    }
}

TEST_F(ItemEffects, LocketHealsOnEverySpendEvenAFreeOne) {
    // The replaced clip drops as a pickup, whose icon a fixture built in code lacks.
    const testsupport::UnlistedBundles unlisted{"icon/other"};
    Hearts(12, 4, 0);
    hero->PickUpTrinket(Make("PAPER_CLIP"));
    hero->set_greenCrystal(3);
    // The clip is replaced by the locket: the clip's waiver goes with it.
    hero->PickUpTrinket(Make("MOMS_LOCKET"));
    // The crystal is really paid, 3 to 2, which shows that the clip's waiver has gone, and the
    // locket heals half a heart for it.
    EXPECT_TRUE(hero->ChangeGreenCrystal(ActionType::UnlockGoldChest, -1));
    EXPECT_EQ(hero->greenCrystal, 2);
    EXPECT_EQ(hero->hp()->Current(), 5);
}

TEST_F(ItemEffects, AaaBatteryCompletesAChargeOneShort) {
    struct Case {
        int32_t before, after;
        size_t events;
    };
    // A 6-charge item: 4 -> 5 by the pass, the battery the sixth; 3 -> 4; 5 -> 6 (the pass fills it);
    // full: no recharge, no event.
    const Case cases[] = {{4, 6, 2}, {3, 4, 1}, {5, 6, 1}, {6, 6, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        SetUp();
        hero->PickUpActive(Make("GuppysPaw"));
        // GuppysPaw has a small charge of its own, so a stat of six replaces it to leave room for
        // the cases. This happens before the battery is picked up and before the listener counts.
        hero->activeItem()->energy = std::make_unique<framework::FluidStat>(6, false);
        hero->activeItem()->energy->SetCurrent(c.before);
        hero->PickUpTrinket(Make("AAA_BATTERY"));
        size_t events = 0;
        hero->afterActiveItemRechage.Add(this, "count", [&](ActionType) { ++events; });
        hero->RechargeActiveItem(false, ActionType::PassRoom);
        EXPECT_EQ(hero->activeItem()->energy->Current(), c.after);
        // At 4 the room pass and the battery each raise an event, hence two; at 5 the pass alone
        // fills the item, hence one.
        EXPECT_EQ(events, c.events);
        TearDown();
    }
}

// ---- active items ----

TEST_F(ItemEffects, HeartTradesPayOnlyForWhatTheyGive) {
    struct Case {
        const char* effect;
        int32_t max, cur, armour;
        bool used;
        int32_t wantMax, wantArmour;
    };
    // GuppysPaw pays one container, 2, for up to 6 armour. At 24 it pays first, and the 22 that
    // remain leave room for just 2 armour. Converter pays 4 armour for a container and refuses at
    // 3.
    const Case cases[] = {
        {"GuppysPaw", 6, 6, 0, true, 4, 6},
        {"GuppysPaw", 1, 1, 0, false, 1, 0},    // below one container: refused without a toast
        {"GuppysPaw", 24, 24, 0, true, 22, 2},  // at the cap: the container goes first, then the armour fits
        {"Converter", 6, 6, 4, true, 8, 0},
        {"Converter", 6, 6, 3, false, 6, 3},
        {"Converter", 24, 24, 0, false, 24, 0},  // no armour to pay
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.effect) + " " + std::to_string(c.max));
        SetUp();
        Hearts(c.max, c.cur, c.armour);
        hero->PickUpActive(Make(c.effect));
        auto& energy = *hero->activeItem()->energy;
        energy.SetCurrent(energy.Max());
        EXPECT_EQ(hero->UseActiveItem(true), c.used);
        EXPECT_EQ(hero->hp()->Base(), c.wantMax);
        EXPECT_EQ(hero->armour()->Current(), c.wantArmour);
        // A refused use must leave the full charge; a successful one empties it.
        EXPECT_EQ(energy.Current(), c.used ? 0 : energy.Max());
        TearDown();
    }
}

TEST_F(ItemEffects, ConverterKeepsItsChargeAtTheContainerCap) {
    Hearts(24, 20, 0);
    hero->armour()->SetCurrent(4);  // armour beyond the cap written directly, as a revive may leave it
    hero->PickUpActive(Make("Converter"));
    auto& energy = *hero->activeItem()->energy;
    energy.SetCurrent(energy.Max());
    // The price could be paid here, but the new container would not fit. The refusal has to come
    // before any armour is taken.
    EXPECT_FALSE(hero->UseActiveItem(true));
    EXPECT_EQ(hero->armour()->Current(), 4);
    EXPECT_EQ(hero->hp()->Base(), 24);
    EXPECT_EQ(energy.Current(), energy.Max());
}

TEST_F(ItemEffects, RoomLongBonusEndsAtTheRoomChange) {
    Hearts(12, 6, 0);
    const int64_t key = IdOf("FEEL_MY_PAIN");
    hero->PickUpActive(Make("FEEL_MY_PAIN"));
    auto& energy = *hero->activeItem()->energy;
    energy.SetCurrent(energy.Max());
    // One use without charge: together with the full charge it allows two uses in the same room,
    // 20 and 20.
    hero->emptyChargeUseActiveItemCount = 1;
    EXPECT_TRUE(hero->UseActiveItem(true));
    EXPECT_TRUE(hero->UseActiveItem(true));  // a second use in the room adds to the bonus
    EXPECT_EQ(hero->crit()->GetBonus(key), 40);
    game->onChangeRoom.Invoke();
    EXPECT_EQ(hero->crit()->GetBonus(key), 0);
    // The handler that ended the bonus must also leave the event, or a later room change would run
    // it again.
    EXPECT_EQ(game->onChangeRoom.Count(), 0);
}

TEST_F(ItemEffects, RefusedUsesKeepTheCharge) {
    struct Case {
        const char* effect;
        std::function<void(ItemEffects&)> arrange;
        const char* tip;
    };
    const Case cases[] = {
        // No other room: the draw would never end.
        {"TELEPORT", [](ItemEffects&) {}, nullptr},
        {"D20", [](ItemEffects& t) { t.Place(std::make_shared<RoomShop>(), Vec(1, 1)); },
         "该道具不能在商店使用"},
        {"SpiderButt", [](ItemEffects&) {}, "当前没有装备卡牌"},
        {"PortableSlot", [](ItemEffects& t) { t.Hearts(6, 1, 0); }, "[HX]不足"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effect);
        SetUp();
        // Runs after SetUp, which builds a new chapter and hero and would undo the arrangement,
        // and before the item is used.
        c.arrange(*this);
        hero->PickUpActive(Make(c.effect));
        auto& energy = *hero->activeItem()->energy;
        energy.SetCurrent(energy.Max());
        // Messages from the pick-up or an earlier case are dropped, so that the first tip found
        // below comes from the refused use.
        tips.clear();
        EXPECT_FALSE(hero->UseActiveItem(true));
        EXPECT_EQ(energy.Current(), energy.Max());
        if (c.tip) {
            ASSERT_FALSE(tips.empty());
            EXPECT_NE(tips.front().find(c.tip), std::string::npos);
        }
        TearDown();
    }
}

TEST_F(ItemEffects, SpiderButtPlaysTheCardWithoutUsingItUp) {
    hero->PickUpCard(Make("_2_OF_DIAMONDS"));
    hero->set_coin(5);
    hero->PickUpActive(Make("SpiderButt"));
    auto& energy = *hero->activeItem()->energy;
    energy.SetCurrent(energy.Max());
    EXPECT_TRUE(hero->UseActiveItem(true));
    // The card's doubling took effect, 5 to 10, while the card stays in hand and the active item
    // alone pays with its charge.
    EXPECT_EQ(hero->coin(), 10);
    EXPECT_TRUE(hero->card);
    EXPECT_EQ(energy.Current(), 0);
}

// ---- cards ----

TEST_F(ItemEffects, DoublingCards) {
    struct Case {
        const char* effect;
        int32_t before, after;
    };
    // Coins double but end at 99, and an empty purse still gets 2. Both heart rows gain 4 half
    // hearts, so 1 becomes 5 rather than 2.
    const Case cases[] = {{"_2_OF_DIAMONDS", 0, 2},
                          {"_2_OF_DIAMONDS", 30, 60},
                          {"_2_OF_DIAMONDS", 60, 99},
                          {"_2_OF_HEARTS", 1, 5},
                          {"_2_OF_HEARTS", 4, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.effect) + " " + std::to_string(c.before));
        SetUp();
        Hearts(12, 12, 0);
        const bool coins = std::string(c.effect) == "_2_OF_DIAMONDS";
        if (coins)
            hero->set_coin(c.before);
        else
            hero->hp()->SetCurrent(c.before);
        hero->PickUpCard(Make(c.effect));
        hero->UseCardItem();
        EXPECT_FALSE(hero->card);
        EXPECT_EQ(coins ? hero->coin() : hero->hp()->Current(), c.after);
        TearDown();
    }
}

TEST_F(ItemEffects, CardsThatLastARoomOrAChapter) {
    // Two question cards: two uses without charge.
    hero->PickUpActive(Make("PortableSlot"));
    for (int i = 0; i < 2; ++i) {
        hero->PickUpCard(Make("QUESTION_CARD"));
        hero->UseCardItem();
    }
    EXPECT_EQ(hero->emptyChargeUseActiveItemCount, 2);

    hero->PickUpCard(Make("CREDIT_CARD"));
    hero->UseCardItem();
    int32_t price = 15;
    // The hook changes the price in place. It stays at 0 for the rest of the room, and the same
    // call after the room change leaves the 15 alone.
    hero->beforePurchase.Invoke(price);
    EXPECT_EQ(price, 0);
    game->onChangeRoom.Invoke();
    price = 15;
    hero->beforePurchase.Invoke(price);
    EXPECT_EQ(price, 15);

    // Two world cards in one chapter: the chapter change takes one predicate each.
    for (int i = 0; i < 2; ++i) {
        hero->PickUpCard(Make("XXI_THE_WORLD"));
        hero->UseCardItem();
    }
    EXPECT_EQ(ItemEffectLinks::showLayoutFuncs.size(), 2u);
    game->onChangeChapter.Invoke();
    EXPECT_EQ(ItemEffectLinks::showLayoutFuncs.size(), 0u);
}

TEST_F(ItemEffects, EmperorIsRefusedInTheBossRoom) {
    Place(std::make_shared<RoomBoss>(), Vec(1, 1));
    hero->PickUpCard(Make("IV_THE_EMPEROR"));
    hero->UseCardItem();
    // A refused card is not used up: it stays in hand and the player gets a message instead.
    EXPECT_TRUE(hero->card);
    ASSERT_FALSE(tips.empty());
    EXPECT_NE(tips.back().find("现在已经在Boss房"), std::string::npos);
}

}  // namespace
