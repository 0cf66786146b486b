// Chests and gambling machines in a seeded room: the consumable rolls and their carried bonus, key
// payments, the paid key kept across a cut visit, machine wear, the play scene holding the room, a
// bomb's break and its pay-out order, and the heart machine's question.
#include <algorithm>
#include <deque>
#include <functional>

#include "ShopFixture.h"
#include "dungeon/RoomGamble.h"
#include "dungeon/RoomNormal.h"
#include "engine/core/Random.h"
#include "engine/physics/Collider.h"
#include "framework/gameplay/random/ItemEntityRandom.h"
#include "items/ItemChest.h"
#include "items/ItemMachine.h"
#include "items/ItemUi.h"
#include "monsters/PlayDataStatistics.h"
#include "table.pb.h"
#include "tables/QNLocalize.h"

namespace shoptest {
namespace {

// What a chest's consumable pool can give: coins, stacks, crystals, batteries, bombs, hearts, cards.
bool IsPoolPickup(int32_t type) {
    // Both ranges include their ends, so 101 and 105 pass by number alone, while 106 to 110 pass
    // only if isConsumable accepts them.
    return (type >= 101 && type <= 105) || (type >= 111 && type <= 114) || ItemData::isConsumable(type);
}

// Each chest test stands in a fresh normal room with no carried bonus. The bonus is static, so it
// outlives both the chest and the test; clearing it in SetUp and again in TearDown keeps one
// test's failed rolls from changing the odds of the next.
class Chests : public ShopFixture {
protected:
    void SetUp() override {
        EnterRoom<RoomNormal, framework::NormalRoomRandom>(Room::SCENE_TYPE_NORMAL);
        // A new statistics record for each test lets openChestCnt be compared with an exact
        // number.
        game->playDataStatistics = std::make_shared<PlayDataStatistics>();
        ItemChest::addtionWeight = 0;
    }
    void TearDown() override {
        // A scripted generator left by a test is dropped here, so its fixed draws do not reach the
        // next one.
        engine::Random::SetGenerator(nullptr);
        ItemChest::addtionWeight = 0;
        ShopFixture::TearDown();
    }
    // Opens a chest through the attack key and lets its scene run out.
    void Open(ItemChest* chest) {
        // Suits only chests that open without a question: nothing here answers pendingOk, so a
        // chest that asks for its key would stay closed. The wait lets the pay-out finish before
        // the records are counted.
        chest->OnPickUp();
        Seconds(0.3f);
    }
};

TEST_F(Chests, ARollThatTheBonusRescuesResetsItAndAFailedRollRaisesIt) {
    struct Case {
        int32_t bonus, r, percent, chest;
        bool drops;
        int32_t bonusAfter;
    };
    // A roll wins on its own when r <= percent and then leaves the bonus alone. If it misses, r -
    // bonus is compared instead, and a win that way sets the bonus to 0. A full miss adds to what
    // was already carried: 71 - 10 = 61 is over 60, so 10 becomes 14. The chest number picks the
    // step, 4 for 0 and 6 for 1.
    const Case cases[] = {
        {0, 60, 60, 0, true, 0},     // at the percentage
        {10, 65, 60, 0, true, 0},    // 65 - 10 <= 60: rescued, reset
        {10, 71, 60, 0, false, 14},  // normal chest: +4
        {0, 31, 30, 1, false, 6},    // bronze chest: +6
        {5, 20, 30, 1, true, 5},     // succeeds on its own: the bonus stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "bonus " << c.bonus << " roll " << c.r);
        // The bonus is set outright, so no case depends on the result of the one before.
        ItemChest::addtionWeight = c.bonus;
        EXPECT_EQ(ItemChest::RollSucceeds(c.r, c.percent, c.chest), c.drops);
        EXPECT_EQ(ItemChest::addtionWeight, c.bonusAfter);
    }
}

TEST_F(Chests, TheNormalChestOpensOnceLeavesTheRoomAndPaysAtLeastOneConsumable) {
    auto* chest = Place<ItemChestNormal>(Table::ITEM_TYPE_CHEST_NORMAL, glm::vec3(2, 0, 0));
    // Counted after placing, so the chest's own record is included. Opening removes that record,
    // which makes before - 1 the index of the first paid one.
    const size_t before = game->curRoom()->itemDataList.size();
    Open(chest);
    chest->OnPickUp();  // a second key press on the opened chest
    Seconds(0.3f);
    EXPECT_TRUE(chest->opened);
    const std::vector<int32_t> paid = TypesAfter(before - 1);  // the chest's record is gone
    EXPECT_GE(paid.size(), 1u);
    EXPECT_LE(paid.size(), 5u);
    for (int32_t t : paid) EXPECT_TRUE(IsPoolPickup(t)) << t;
    // The second key press above must not count: an opened chest neither pays nor adds to the
    // statistics again.
    EXPECT_EQ(game->playDataStatistics->openChestCnt, 1) << "opened once";
    for (const auto& r : game->curRoom()->itemDataList)
        EXPECT_NE(r->tableID(), Table::ITEM_TYPE_CHEST_NORMAL);
    // The chest's tag must be the last one recorded, so the opening has to end in a save request
    // of its own.
    EXPECT_EQ(game->lastSaveTag, ItemChest::kSaveTag);
}

TEST_F(Chests, ABronzeChestPaysAtLeastTwoConsumablesAndCarriesItsFailure) {
    // One crystal for each of the three cases; with fewer, a later chest would refuse to open.
    hero->greenCrystal = 3;
    struct Case {
        int32_t bonusBefore;
        std::deque<int> rolls;  // the engine's 0..99 draws, the last one repeating
        size_t drops;
        int32_t bonusAfter;
    };
    // The rolls stop at the first failure. With 99 throughout, roll 2 fails and the bonus ends at
    // 6; had rolls 3 and 4 followed, it would be 18. In the second case the draws 30, 20 and 10
    // equal the percentages of rolls 2 to 4, so all five drop without using the bonus.
    const Case cases[] = {
        {0, {99}, 2, 6},                // rolls 0 and 1 always succeed; roll 2 fails and carries +6
        {6, {0, 0, 30, 20, 10}, 5, 6},  // every roll at its percentage: the bonus is not touched
        {6, {0, 0, 31}, 3, 6},          // 31 - 6 <= 30 rescues roll 2 and resets; 31 fails roll 3: +6
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drops);
        ItemChest::addtionWeight = c.bonusBefore;
        // Each case brings its own script, so draws left over from the case before cannot shift
        // these rolls.
        engine::Random::SetGenerator(std::make_unique<ScriptedInts>(c.rolls));
        auto* chest = Place<ItemChestBronze>(Table::ITEM_TYPE_CHEST_BRONZE, glm::vec3(-2, 0, 0));
        // The key kind is fixed by hand after placing, so the payment is one crystal whatever key
        // the chest would otherwise ask for.
        chest->data->chestKeyType = Table::ITEM_TYPE_GREEN_CRYSTAL;
        const size_t before = game->curRoom()->itemDataList.size() - 1;
        chest->OnPickUp();
        ASSERT_TRUE(pendingOk) << "the bronze chest asks for its key";
        pendingOk();
        // Cleared so that the assertion in the next case proves a new question was asked, not that
        // an old callback is still lying there.
        pendingOk = nullptr;
        Seconds(0.3f);
        EXPECT_EQ(TypesAfter(before).size(), c.drops);
        for (int32_t t : TypesAfter(before)) EXPECT_TRUE(IsPoolPickup(t)) << t;
        EXPECT_EQ(ItemChest::addtionWeight, c.bonusAfter);
    }
}

TEST_F(Chests, KeysArePaidByKindAndARefusalOpensAndCountsNothing) {
    struct Case {
        const char* name;
        int32_t chapterIndex;
        int32_t key;
        int32_t red, armour, crystals, coins;
        bool opens;
        int32_t redAfter, armourAfter, crystalsAfter, coinsAfter;
        bool counted;  // one OPEN_CHEST_BOX step
    };
    // A heart key costs two half hearts, taken from the armour first and then from the red ones: 2
    // red and 1 armour become 1 red and 0 armour. It is refused if it would use up the last red
    // half heart, as with 1 and 1. Red and gray heart keys follow the same rule. Of these keys,
    // only the crystal records the chest step.
    const Case cases[] = {
        {"heart key, 1 red and 1 armour", 1, Table::ITEM_TYPE_RED_HEART, 1, 1, 0, 0, false, 1, 1, 0, 0,
         false},
        {"heart key, 2 red and 1 armour", 1, Table::ITEM_TYPE_GRAY_HEART, 2, 1, 0, 0, true, 1, 0, 0, 0,
         false},
        {"heart key, 4 red: two of them", 1, Table::ITEM_TYPE_RED_HEART, 4, 0, 0, 0, true, 2, 0, 0, 0, false},
        // The first chapter spares the last hearts; the key still counts as paid.
        {"heart key in the first chapter", 0, Table::ITEM_TYPE_RED_HEART, 2, 1, 0, 0, true, 2, 1, 0, 0,
         false},
        {"crystal key, none left", 1, Table::ITEM_TYPE_GREEN_CRYSTAL, 4, 0, 0, 0, false, 4, 0, 0, 0, false},
        {"crystal key, one left", 1, Table::ITEM_TYPE_GREEN_CRYSTAL, 4, 0, 1, 0, true, 4, 0, 0, 0, true},
        {"coin key", 1, Table::ITEM_TYPE_COIN, 4, 0, 0, 3, true, 4, 0, 0, 2, false},
        {"coin key, no coin", 1, Table::ITEM_TYPE_COIN, 4, 0, 0, 0, false, 4, 0, 0, 0, false},
        {"no key: asks with no icon, opens free", 1, 0, 4, 0, 0, 0, true, 4, 0, 0, 0, false},
    };
    const std::string question = QNLocalizeEx::Localize(std::string("开启宝箱需要消耗1个{0}，是否开启"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The chapter is set before the chest is placed and paid, because the first chapter treats
        // the heart payment differently.
        StandAsChapterIndex(c.chapterIndex);
        hero->armour()->SetCurrent(c.armour);
        hero->hp()->SetCurrent(c.red);
        hero->greenCrystal = c.crystals;
        hero->set_coin(c.coins);
        // These lists gather what the hero's actions report. Without clearing them, the counts
        // below would include earlier cases.
        achievements.clear();
        asked.clear();
        tips.clear();
        auto* chest = Place<ItemChestBronze>(Table::ITEM_TYPE_CHEST_BRONZE, glm::vec3(0, 0, 2));
        chest->data->chestKeyType = c.key;
        chest->OnPickUp();
        ASSERT_EQ(asked.size(), 1u);
        std::string want = question;
        // The 3 is the length of the placeholder. The localised question must contain it, since
        // otherwise find returns npos and replace throws std::out_of_range.
        want.replace(want.find("{0}"), 3,
                     ItemUi::Get().ItemIconText(c.key, 50));
        EXPECT_EQ(asked[0], want) << "the key question with the key's icon";
        pendingOk();
        Seconds(0.3f);
        EXPECT_EQ(chest->opened, c.opens);
        EXPECT_EQ(hero->hp()->Current(), c.redAfter);
        EXPECT_EQ(hero->armour()->Current(), c.armourAfter);
        EXPECT_EQ(hero->greenCrystal, c.crystalsAfter);
        EXPECT_EQ(hero->coin(), c.coinsAfter);
        // Exactly one of the two must hold: the chest opens without a tip, or it stays closed and
        // a tip is shown.
        EXPECT_EQ(tips.empty(), c.opens) << "a refusal says why";
        // Looks for exactly one entry with an amount of 1, so a step reported twice fails as
        // surely as a missing one.
        const bool counted = std::count(achievements.begin(), achievements.end(),
                                        std::pair<int32_t, int32_t>{Table::OPEN_CHEST_BOX, 1}) == 1;
        EXPECT_EQ(counted, c.counted);
        // A refused chest stays closed and can be asked again.
        if (!c.opens) {
            asked.clear();
            // The list was emptied just before, so a size of 1 shows that the refusal left the
            // chest able to ask anew.
            chest->OnPickUp();
            EXPECT_EQ(asked.size(), 1u);
        }
    }
}

TEST_F(Chests, APaidKeyIsKeptSoTheNextVisitOpensWithoutPayingAgain) {
    // Just one crystal: a second payment could not be met, so the later opening can only rest on
    // the first.
    hero->greenCrystal = 1;
    auto* chest = Place<ItemChestBronze>(Table::ITEM_TYPE_CHEST_BRONZE, glm::vec3(0, 0, -2));
    chest->data->chestKeyType = Table::ITEM_TYPE_GREEN_CRYSTAL;
    // Holding the record here keeps it alive when the chest object is destroyed, and hands the
    // same record to the second visit.
    const std::shared_ptr<ItemData> record = chest->data;
    chest->OnPickUp();
    pendingOk();
    // No time has passed since the answer, so the key is taken at once, ahead of the opening scene
    // and the pay-out.
    ASSERT_EQ(hero->greenCrystal, 0);
    EXPECT_TRUE(Room::CurRoomBusy()) << "the opening holds the room";
    // The visit ends before the pay-out: the scene goes with its object.
    engine::DestroyImmediate(chest->gameObject());
    // The hold must end with the object; one that outlived it would leave the room busy with
    // nobody to release it.
    EXPECT_FALSE(Room::CurRoomBusy());
    ASSERT_NE(std::find(game->curRoom()->itemDataList.begin(), game->curRoom()->itemDataList.end(), record),
              game->curRoom()->itemDataList.end())
        << "not paid out, so the chest is still there";
    // The next visit rebuilds it from its record.
    asked.clear();
    engine::GameObject* go = engine::GameObject::Create("Item_121");
    // Built by hand instead of through Place, so that the chest takes over the kept record and not
    // a new one.
    auto* again = go->AddComponent<ItemChestBronze>();
    again->Init(record, record->pos, 0.0f);
    again->loaded = true;
    again->OnPickUp();
    // The record is what the two chest objects share, so the payment has to be remembered there
    // and not in the component.
    EXPECT_TRUE(asked.empty()) << "the key was paid on the first visit";
    Seconds(0.3f);
    EXPECT_TRUE(again->opened);
    EXPECT_EQ(hero->greenCrystal, 0);
}

TEST_F(Chests, SilverAndGoldChestsDropTheRowsItemsInTheFirstChapterElseOneOfTheirPool) {
    Room* room = game->curRoom();
    // The first-chapter cases expect these same three ids in this same order; the later cases must
    // ignore them.
    RowItems rows(*room, {Table::ITEM_TYPE_COIN, Table::ITEM_TYPE_RED_HEART, ItemPoolManager::ADD_CRIT_ID});
    struct Case {
        const char* name;
        bool gold;
        int32_t chapterIndex;
        std::vector<uint32_t> ids;  // empty: one item of the chest's pool
    };
    const Case cases[] = {
        {"silver, first chapter",
         false,
         0,
         {Table::ITEM_TYPE_COIN, Table::ITEM_TYPE_RED_HEART, ItemPoolManager::ADD_CRIT_ID}},
        {"gold, first chapter",
         true,
         0,
         {Table::ITEM_TYPE_COIN, Table::ITEM_TYPE_RED_HEART, ItemPoolManager::ADD_CRIT_ID}},
        {"silver, later", false, 1, {}},
        {"gold, later", true, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandAsChapterIndex(c.chapterIndex);
        asked.clear();
        // The two arms give pointers to different classes, so one is cast to the common base to
        // give the conditional expression a single type.
        ItemChest* chest = c.gold ? static_cast<ItemChest*>(
                                        Place<ItemChestGold>(Table::ITEM_TYPE_CHEST_GOLD, glm::vec3(1, 0, 1)))
                                  : Place<ItemChestSilver>(Table::ITEM_TYPE_CHEST_SILVER, glm::vec3(1, 0, 1));
        // With no key kind these chests open without asking, which is what lets Open be used here.
        chest->data->chestKeyType = 0;
        const size_t before = game->curRoom()->itemDataList.size() - 1;
        Open(chest);
        EXPECT_TRUE(asked.empty()) << "no key, no question";
        ASSERT_TRUE(chest->opened);
        const auto& list = game->curRoom()->itemDataList;
        if (!c.ids.empty()) {
            // This must stop the test on a mismatch, because the loop below indexes the list by
            // the expected count.
            ASSERT_EQ(list.size() - before, c.ids.size());
            for (size_t i = 0; i < c.ids.size(); ++i) EXPECT_EQ(list[before + i]->tableID(), c.ids[i]) << i;
        } else {
            ASSERT_EQ(list.size() - before, 1u);
            // The later chests pick from a pool, so the kind in the item's table row is checked
            // instead of an id: passive or active for gold, weapon for silver.
            const int32_t type = list.back()->iTbl()->item_type();
            if (c.gold)
                EXPECT_TRUE(type == Table::ITEM_TYPE_PASSIVE || type == Table::ITEM_TYPE_ACTIVE) << type;
            else
                EXPECT_EQ(type, Table::ITEM_TYPE_WEAPON);
        }
    }
}

TEST_F(Chests, WalkingOffTheChestClosesItsKeyQuestion) {
    auto* chest = Place<ItemChestBronze>(Table::ITEM_TYPE_CHEST_BRONZE, glm::vec3(0, 0, 0));
    engine::GameObject* walker = engine::GameObject::Create("MainPlayer");
    walker->tag = "TagFriend";
    auto* body = walker->AddComponent<engine::SphereCollider>();
    // The trigger calls are made directly, so the test needs no physics step to bring the hero
    // onto the chest or off it.
    chest->OnTriggerEnter(body);
    EXPECT_EQ(ItemBase::itemTouched.get(), chest);
    chest->OnPickUp();
    ASSERT_EQ(asked.size(), 1u);
    chest->OnTriggerExit(body);
    // Hidden exactly once: leaving must close the question, and must not close it twice.
    EXPECT_EQ(dialogs->hidden, 1);
    EXPECT_FALSE(ItemBase::itemTouched);
}

// Each machine test starts in a gambling room with 20 coins. Time moves only when a test asks for
// it, so a test can look at a machine in the middle of its scene or let the scene run out with
// PlayOut.
class Machines : public ShopFixture {
protected:
    void SetUp() override {
        EnterRoom<RoomGamble, framework::GambleRoomRandom>(Room::SCENE_TYPE_ROLLING);
        hero->set_coin(20);
    }
    // A play whose scene runs out.
    static void PlayOut(ItemMachine* m) {
        m->OnPickUp();
        // The wait covers the start and the failure scene with a tenth of a second to spare.
        // Winning plays use it too, so a win must also have paid by then.
        Seconds(ItemMachine::kSceneStart + ItemMachine::kFailScene + 0.1f);
    }
};

TEST_F(Machines, ACoinMachineBreaksOnThePlayAfterItsWorkNumberAndDropsItsPrize) {
    auto* machine = Place<ItemMachineCoin>(Table::ITEM_TYPE_MACHINE_COIN, glm::vec3(2, 0, 0));
    // The work number is the count of plays the machine survives: with 7, plays 1 to 7 run
    // normally and play 8 breaks it.
    machine->set_DoworkNumber(7);
    const std::shared_ptr<ItemData> record = machine->data;
    for (int play = 1; play <= 7; ++play) {
        SCOPED_TRACE(play);
        PlayOut(machine);
        ASSERT_FALSE(machine->bombed);
        EXPECT_EQ(record->useCount, play);
    }
    EXPECT_EQ(hero->coin(), 13);
    // Taken after seven plays, so prizes already won are included, and so is the machine's own
    // record. The break removes that record and adds one prize, which leaves the size unchanged.
    const size_t before = game->curRoom()->itemDataList.size();
    machine->OnPickUp();  // play 8: paid, no roll, the machine breaks
    EXPECT_TRUE(machine->bombed);
    EXPECT_FALSE(machine->running) << "no scene for a break";
    EXPECT_EQ(hero->coin(), 12) << "the paid coin buys the prize";
    EXPECT_EQ(record->useCount, 8);
    EXPECT_TRUE(Room::CurRoomBusy()) << "the break holds the room until it has paid";
    Seconds(1.3f);
    EXPECT_FALSE(Room::CurRoomBusy());
    const auto& list = game->curRoom()->itemDataList;
    EXPECT_EQ(std::find(list.begin(), list.end(), record), list.end())
        << "the broken machine's record is gone";
    ASSERT_EQ(list.size(), before) << "one prize in place of the machine";
    EXPECT_NE(list.back()->iTbl()->item_type(), Table::ITEM_TYPE_MACHINE_COIN);
}

TEST_F(Machines, APlayHoldsTheRoomAndARefusedCoinCostsNothing) {
    auto* machine = Place<ItemMachineCoin>(Table::ITEM_TYPE_MACHINE_COIN, glm::vec3(-2, 0, 0));
    hero->set_coin(0);
    machine->OnPickUp();
    EXPECT_EQ(machine->data->useCount, 0) << "a refused coin is no play";
    EXPECT_FALSE(machine->running);
    hero->set_coin(1);
    // One coin is enough for a play: the same machine that refused at 0 now starts its scene.
    machine->OnPickUp();
    ASSERT_TRUE(machine->running);
    EXPECT_TRUE(Room::CurRoomBusy());
    machine->OnPickUp();  // during the scene
    EXPECT_EQ(machine->data->useCount, 1) << "a second play cannot start while one runs";
    Seconds(ItemMachine::kSceneStart + ItemMachine::kFailScene + 0.1f);
    EXPECT_FALSE(machine->running);
    EXPECT_FALSE(Room::CurRoomBusy());
}

TEST_F(Machines, ABombInASuccessScenePaysTheSuccessFirstThenTheBreak) {
    auto* machine = Place<ItemMachineCoin>(Table::ITEM_TYPE_MACHINE_COIN, glm::vec3(0, 0, 0));
    hero->itemMachineSuccessRateBonus = 200;  // every play wins
    // The machine's own record is left out of the count, because the break takes it from the list.
    const size_t before = game->curRoom()->itemDataList.size() - 1;
    machine->OnPickUp();
    ASSERT_TRUE(machine->running);
    // Ten frames put the bomb inside the running scene, before the win has been paid.
    Frames(10);
    machine->OnBombLater(glm::vec3(2.9f, 0, 0));
    EXPECT_TRUE(machine->bombed);
    const std::vector<int32_t> atBreak = TypesAfter(before);
    ASSERT_EQ(atBreak.size(), 1u) << "the success is paid at the break";
    machine->OnBombLater(glm::vec3(0, 0, 0));  // a second bomb breaks nothing more
    Seconds(1.3f);
    const std::vector<int32_t> all = TypesAfter(before);
    EXPECT_GE(all.size(), 2u);
    EXPECT_LE(all.size(), 4u) << "the success, then 1 to 3 consumables of the break";
    // The first record is still the one seen at the break, so the consumables that follow are
    // added behind it.
    EXPECT_EQ(all.front(), atBreak.front());
}

TEST_F(Machines, EveryMachineTakesItsOwnCurrencyAndPaysFromItsOwnPool) {
    hero->itemMachineSuccessRateBonus = 200;  // every play wins
    using Types = std::vector<int32_t>;
    struct Case {
        const char* name;
        // A function, so that each machine is placed only when its case runs. The currency is a
        // function too, because it has to be read both before and after the play.
        std::function<ItemMachine*()> place;
        std::function<int32_t()> currency;
        Types paid;  // what a win may drop; 0 stands for an item of the machine's item pool
        size_t most;
    };
    const Case cases[] = {
        {"coin",
         [&] { return Place<ItemMachineCoin>(Table::ITEM_TYPE_MACHINE_COIN, glm::vec3(0, 0, 0)); },
         [&] { return hero->coin(); },
         {Table::ITEM_TYPE_COIN, Table::ITEM_TYPE_COIN5},
         1},
        {"green crystal",
         [&] {
             return Place<ItemMachineGreenCrystal>(Table::ITEM_TYPE_MACHINE_GREEN_CRYSTAL,
                                                   glm::vec3(2, 0, 0));
         },
         [&] { return hero->greenCrystal; },
         {Table::ITEM_TYPE_GREEN_CRYSTAL},
         1},
        {"heart: one or two",
         [&] { return Place<ItemMachineHeart>(Table::ITEM_TYPE_MACHINE_HEART, glm::vec3(-2, 0, 0)); },
         [&] { return hero->hp()->Current(); },
         {Table::ITEM_TYPE_RED_HEART_HALF, Table::ITEM_TYPE_RED_HEART},
         2},
        // While bombs are locked a bomb drops as half a red heart.
        {"bomb: an item or a consumable",
         [&] { return Place<ItemMachineBomb>(Table::ITEM_TYPE_MACHINE_BOMB, glm::vec3(4, 0, 0)); },
         [&] { return hero->bomb; },
         {0, Table::ITEM_TYPE_BOMB, Table::ITEM_TYPE_RED_HEART_HALF},
         1},
    };
    hero->greenCrystal = 3;
    hero->bomb = 3;
    // Six half hearts leave the heart machine far from the last one, so it plays without asking.
    hero->hp()->SetCurrent(6);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ItemMachine* machine = c.place();
        const int32_t before = c.currency();
        // Here the machine survives and its record stays, so nothing is subtracted: the first new
        // record is the prize.
        const size_t records = game->curRoom()->itemDataList.size();
        PlayOut(machine);
        EXPECT_EQ(c.currency(), before - 1) << "one unit a play";
        EXPECT_EQ(machine->data->useCount, 1);
        const std::vector<int32_t> got = TypesAfter(records);
        ASSERT_GE(got.size(), 1u);
        EXPECT_LE(got.size(), c.most);
        for (int32_t t : got) {
            // Which item the pool gives is random, so all four item kinds are folded into 0 before
            // looking in the list of allowed prizes. Other pickups are compared by their own type.
            const bool item = t == Table::ITEM_TYPE_PASSIVE || t == Table::ITEM_TYPE_ACTIVE ||
                              t == Table::ITEM_TYPE_WEAPON || t == Table::ITEM_TYPE_TRINKET;
            EXPECT_NE(std::find(c.paid.begin(), c.paid.end(), item ? 0 : t), c.paid.end()) << t;
        }
    }
}

TEST_F(Machines, OnlyABombCloserThanThreeUnitsBreaksAMachine) {
    auto* far = Place<ItemMachineCoin>(Table::ITEM_TYPE_MACHINE_COIN, glm::vec3(0, 0, 0));
    // The limit itself is outside: a bomb at exactly 3.0 does nothing, while one at 2.9 breaks the
    // machine. The two bombs lie on different axes, so both x and z count towards the distance.
    far->OnBombLater(glm::vec3(3.0f, 0, 0));
    EXPECT_FALSE(far->bombed);
    far->OnBombLater(glm::vec3(0, 0, 2.9f));
    EXPECT_TRUE(far->bombed);
    EXPECT_TRUE(far->BombByBomb);
}

TEST_F(Machines, TheHeartMachineAsksForTheLastHalfHeartAndAsksAgainWhetherItCanPlayOnOK) {
    auto* machine = Place<ItemMachineHeart>(Table::ITEM_TYPE_MACHINE_HEART, glm::vec3(0, 0, 0));
    // Health is counted in half hearts: 2 is one full heart, and a play takes 1. The empty armour
    // leaves the red heart as the only thing to pay with.
    hero->hp()->SetCurrent(2);
    hero->armour()->SetCurrent(0);
    machine->OnPickUp();
    EXPECT_TRUE(asked.empty()) << "a full heart plays at once";
    EXPECT_EQ(hero->hp()->Current(), 1);
    Seconds(ItemMachine::kSceneStart + ItemMachine::kFailScene + 0.1f);
    ASSERT_FALSE(machine->running);
    machine->OnPickUp();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], QNLocalizeEx::Localize(std::string("只有最后半颗红心了，确认继续？")));
    // The machine breaks while the question is up: OK must not take the last half heart.
    machine->OnBombLater(glm::vec3(0, 0, 0));
    // The callback dates from before the break, so it has to look at the machine again when it
    // runs. Health stays at 1 and the use count at 1, both from the first play.
    pendingOk();
    EXPECT_EQ(hero->hp()->Current(), 1);
    EXPECT_EQ(machine->data->useCount, 1);
}

TEST_F(Machines, TheLastHalfHeartSpentOnOKStillPlays) {
    auto* machine = Place<ItemMachineHeart>(Table::ITEM_TYPE_MACHINE_HEART, glm::vec3(0, 0, 0));
    hero->hp()->SetCurrent(1);
    hero->armour()->SetCurrent(0);
    machine->OnPickUp();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(hero->hp()->Current(), 1) << "nothing is taken before the answer";
    pendingOk();
    // Reaching 0 does not cancel the play: the payment the player agreed to is still counted and
    // its scene starts.
    EXPECT_EQ(hero->hp()->Current(), 0);
    EXPECT_EQ(machine->data->useCount, 1) << "the play is counted";
    EXPECT_TRUE(machine->running) << "and its scene runs";
}

TEST_F(Machines, TheHeartMachineTakesArmourWhenNoRedHeartIsLeft) {
    auto* machine = Place<ItemMachineHeart>(Table::ITEM_TYPE_MACHINE_HEART, glm::vec3(0, 0, 0));
    hero->armour()->SetCurrent(2);
    // With no red heart left the question about the last half heart does not apply, so the play
    // takes one armour at once, from 2 to 1.
    hero->hp()->SetCurrent(0);
    machine->OnPickUp();
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(hero->armour()->Current(), 1);
    EXPECT_EQ(machine->data->useCount, 1);
}

}  // namespace
}  // namespace shoptest
