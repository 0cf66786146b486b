// Item effects in a real run: items taken up from the room and held items change the record and the
// HUD as their handlers say, a card
// takes the hero to the boss room, and after a save and continue every effect is applied once.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/save/SaveCodec.h"
#include "dungeon/Room.h"
#include "dungeon/SnowBallAvatar.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Reach.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/avatar/SkillInfo.h"
#include "hero/HeroData.h"
#include "hero/HudLink.h"
#include "items/ItemBase.h"
#include "items/ItemData.h"
#include "items/ItemPoolManager.h"
#include "table.pb.h"
#include "tables/ItemTableManager.h"
#include "tests/e2e/walk/WalkFixture.h"
#include "ui/RebornConfirm.h"
#include "ui/StartWindow.h"
#include "ui/hud/DungeonControlPanelUGUI.h"

namespace walk {
namespace {

// Sample rows.
constexpr uint32_t kBreakfast = 31000, kVampire = 32009, kHolyMantle = 32013, kDeadCat = 32023;
constexpr uint32_t kEmperor = 61007;

Room* CurRoom() {
    return Game::current() ? Game::current()->curRoom() : nullptr;
}

std::shared_ptr<ItemData> Held(HeroData& hero, uint32_t id) {
    for (const auto& item : hero.passiveItemList)
        if (item && item->tableID() == id) return item;
    return nullptr;
}

TEST_F(WalkFixture, ConsumableDropsOfHeldItemsCountAnExtraWeightOnce) {
    // The pool of every consumable weighs 100, bombs 10 of it. 100 more on bombs makes them 110 of
    // 200, so a little over half the drops are bombs (counted twice, 210 of 300: seven in ten). Each
    // item's own stream decides; 300 drops put the share within 0.07 of 0.55.
    constexpr uint32_t kBookOfSin = 41018, kIvBag = 41025;
    BootToTitle();
    StartFirstRun();
    Game::current()->ChangeToNewChapter(1);
    ASSERT_GT(RunUntil([] { return InDungeon() && Game::current()->curChapterIndex == 1; }, 600), 0);
    Game::current()->lockBomb = true;  // bombs drop as bombs
    ItemPoolManager::addWeight(Table::ITEM_TYPE_BOMB, 100);
    HeroData* hero = Game::curHeroData();
    Room* room = CurRoom();
    ASSERT_TRUE(hero && room);
    for (uint32_t id : {kBookOfSin, kIvBag}) {
        hero->PickUpActive(std::make_shared<ItemData>(id, glm::vec3(0.f)));
        ASSERT_TRUE(hero->activeItem() && hero->activeItem()->energy) << id;
        auto& energy = *hero->activeItem()->energy;
        int bombs = 0, drops = 0;
        for (int use = 0; use < 2000 && drops < 300; ++use) {
            hero->set_coin(10);
            energy.SetCurrent(energy.Max());
            const size_t before = room->itemDataList.size();
            ASSERT_TRUE(hero->UseActiveItem(true)) << id;
            for (size_t i = before; i < room->itemDataList.size(); ++i) {
                ++drops;
                bombs += room->itemDataList[i]->tableID() == Table::ITEM_TYPE_BOMB ? 1 : 0;
            }
        }
        ASSERT_GE(drops, 300) << id;
        EXPECT_NEAR(static_cast<double>(bombs) / drops, 0.55, 0.07) << id;
    }
}

TEST_F(WalkFixture, HeldItemsActInTheRunAndApplyOnceAfterContinue) {
    BootToTitle();
    engine::Log::Capture cap;
    StartFirstRun();
    // Chapter 1: a run saved in the tutorial chapter does not continue.
    ASSERT_GT(RunUntil([] { return InDungeon() && CurRoom(); }, 100), 0);
    Game::current()->ChangeToNewChapter(1);
    ASSERT_GT(RunUntil([] { return InDungeon() && Game::current()->curChapterIndex == 1; }, 600), 0);
    HeroData* hero = Game::curHeroData();
    ASSERT_TRUE(hero);
    const int32_t containers = hero->hp()->Base();
    for (uint32_t id : {kBreakfast, kVampire, kHolyMantle, kDeadCat})
        hero->AddPassiveItem(std::make_shared<ItemData>(id, glm::vec3(0.f)));
    // The cat leaves one container; the breakfast before it added one that the cat then took.
    EXPECT_EQ(hero->hp()->Base(), 2);
    EXPECT_NE(containers, 2);
    Frames(2);
    IDungeonHud* hud = HudLink::hud();
    ASSERT_TRUE(hud);
    EXPECT_EQ(hud->LifeCount(), 9) << "the cat's nine lives on the HUD";

    // Every thirteenth kill heals half a heart.
    hero->hp()->SetCurrent(1);
    for (int kill = 1; kill <= 13; ++kill) {
        hero->OnKill(nullptr);
        EXPECT_EQ(hero->hp()->Current(), kill < 13 ? 1 : 2) << kill;
    }
    // The mantle takes the first hit of the room.
    int32_t damage = 2;
    hero->beforeDamage.Invoke(damage, 1);
    EXPECT_EQ(damage, 0);

    hero->PickUpCard(std::make_shared<ItemData>(kEmperor, glm::vec3(0.f)));
    hero->UseCardItem();
    EXPECT_FALSE(hero->card) << "the card is used up";
    ASSERT_GT(
        RunUntil([] { return InDungeon() && CurRoom() && CurRoom()->sceneType() == Room::SCENE_TYPE_BOSS; },
                 600),
        0)
        << "the emperor teleports to the boss room";
    Frames(10);

    // The freezing affix's snowball: its skill starts once its model is in, and it goes 4 s later.
    engine::Ref<SnowBallAvatar> ball(SnowBallAvatar::Create(
        framework::AvatarBase::mainAvatar->transform()->position(), framework::AvatarBase::mainAvatar.get()));
    ASSERT_TRUE(ball);
    EXPECT_EQ(ball->gameObject()->tag, "TagFriend");
    EXPECT_EQ(ball->creator(), framework::AvatarBase::mainAvatar.get());
    ASSERT_GT(RunUntil([&] { return ball && ball->skillInfo() && ball->skillInfo()->running(); }, 120), 0)
        << "the snowball's skill never started";
    const int lived = RunUntil([&] { return !ball; }, 400);
    EXPECT_GT(lived, 150) << "gone before its 4 s";
    EXPECT_LT(lived, 200) << "outlived its 4 s";

    ASSERT_TRUE(Game::Save("ItemEffectsRunTest", false));
    EXPECT_EQ(cap.Count(engine::LogLevel::Error), 0);

    // Back to the title, then continue from the file as it does: a fresh record read back and the
    // saved room entered again.
    GameStateManager::Instance()->ChangeState(StartState::Instance());
    ASSERT_GT(
        RunUntil(gameboot::AtTitle,
                 400),
        0);
    // The hero's object outlives the switch and still points at the old record until the room binds it.
    const std::shared_ptr<Game> before = Game::current();
    const std::shared_ptr<HeroData> beforeHero = before->heroData;
    StartWindow::Instance()->ContinueGame();
    ASSERT_NE(Game::current(), before) << "the record comes from the file";
    ASSERT_TRUE(Game::current()->heroData);

    ASSERT_GT(RunUntil(InDungeon, 600), 0) << "the saved room did not load";
    Frames(2);
    hero = Game::curHeroData();
    ASSERT_TRUE(hero);
    EXPECT_EQ(CurRoom()->sceneType(), Room::SCENE_TYPE_BOSS);
    EXPECT_EQ(hero->passiveItemList.size(), 4u);
    EXPECT_EQ(hero->hp()->Base(), 2) << "no gift a second time";
    auto vampire = Held(*hero, kVampire);
    auto mantle = Held(*hero, kHolyMantle);
    ASSERT_TRUE(vampire && mantle);
    EXPECT_EQ(vampire->killNum, 0);
    EXPECT_EQ(hero->onKillAvatar.Count(vampire.get(), "CHARM_OF_THE_VAMPIRE_onKillAvatar"), 1u);
    EXPECT_EQ(hero->beforeDamage.Count(mantle.get(), "HolyMantle_beforeDamage"), 1u);
    EXPECT_EQ(hero->beforeDamageJudgment.Count(mantle.get(), "HolyMantle_beforeDamageJudgment"), 1u);
    EXPECT_EQ(hero->tryToRebornFuncList.size(), 1u) << "the cat's revive source, once";
    hud = HudLink::hud();
    ASSERT_TRUE(hud);
    EXPECT_EQ(hud->LifeCount(), 9);
    // The saved count goes on: twelve more kills, then the heal.
    hero->hp()->SetCurrent(1);
    for (int kill = 1; kill <= 13; ++kill) hero->OnKill(nullptr);
    EXPECT_EQ(hero->hp()->Current(), 2);
}

// What the hero's heart grid on the HUD shows: one cell per red container and per armour heart.
int HeartCells() {
    auto* hud = DungeonControlPanelUGUI::Instance();
    if (!hud || !hud->HeartGrid) return -1;
    int n = 0;
    for (engine::Transform* cell : hud->HeartGrid->transform()->children())
        if (!cell->gameObject()->IsDestroying() && cell->gameObject()->activeSelf()) ++n;
    return n;
}

// Dropped into the room as the level's item markers drop them, walked onto and taken with J: the
// breakfast adds a container on the HUD, the dead cat shows its nine lives and revives without the
// dialog.
TEST_F(WalkFixture, ItemsDroppedInTheRoomActOnceTakenUp) {
    BootToTitle();
    StartFirstRun();
    ASSERT_GT(RunUntil([] { return InDungeon() && CurRoom() && framework::AvatarBase::mainAvatar; }, 100), 0);
    Frames(20);
    HeroData* hero = Game::curHeroData();
    ASSERT_TRUE(hero);
    auto* body = framework::AvatarBase::mainAvatar.get();
    // Takes up what lies `dx` to the right of the hero: dropped there, landed, stood on, J.
    auto takeUp = [&](uint32_t id, float dx) {
        const glm::vec3 at = body->transform()->position() + glm::vec3(dx, 0.f, 0.f);
        const auto item = Room::DropItem(id, at, false, std::nullopt, true);
        ASSERT_TRUE(item);
        ASSERT_NE(ItemBase::Of(item.get()), nullptr) << id << " lies as a pickup";
        Frames(40);
        body->transform()->SetPosition(glm::vec3(at.x, body->transform()->position().y, at.z));
        ASSERT_GT(RunUntil([] { return static_cast<bool>(ItemBase::itemTouched); }, 40), 0)
            << id << " never touched";
        engine::ScriptedInput::PressKey(engine::KeyCode::J);
        Frames(1);
        engine::ScriptedInput::ReleaseKey(engine::KeyCode::J);
        ASSERT_GT(RunUntil([&] { return Held(*hero, id) != nullptr; }, 60), 0) << id << " never taken";
        Frames(2);
    };

    // The first run starts at the container cap; three containers leave room for one more.
    hero->hp()->SetBase(6);
    hero->hp()->SetCurrent(6);
    Frames(2);
    const int32_t containers = hero->hp()->Base();
    const int cells = HeartCells();
    ASSERT_EQ(cells, 3);
    ASSERT_NO_FATAL_FAILURE(takeUp(kBreakfast, 1.5f));
    EXPECT_EQ(hero->hp()->Base(), containers + 2) << "one container more";
    EXPECT_EQ(HeartCells(), cells + 1) << "and one heart more on the HUD";

    ASSERT_NO_FATAL_FAILURE(takeUp(kDeadCat, 1.5f));
    EXPECT_EQ(hero->hp()->Base(), 2) << "the cat leaves one container";
    IDungeonHud* hud = HudLink::hud();
    ASSERT_TRUE(hud);
    EXPECT_EQ(hud->LifeCount(), 9);

    // A death: the cat's life brings the hero back, and the revive dialog never shows.
    hero->armour()->SetCurrent(0);
    hero->hp()->SetCurrent(0);
    ASSERT_TRUE(hero->dead);
    bool dialog = false;
    ASSERT_GT(RunUntil(
                  [&] {
                      dialog = dialog || RebornConfirm::Instance()->IsVisible();
                      return !hero->dead;
                  },
                  200),
              0)
        << "no revive";
    for (int i = 0; i < 40; ++i) {
        Frames(1);
        dialog = dialog || RebornConfirm::Instance()->IsVisible();
    }
    EXPECT_FALSE(dialog);
    EXPECT_GT(hero->hp()->Current(), 0);
    EXPECT_EQ(hud->LifeCount(), 8) << "one of the nine used";
    EXPECT_EQ(hero->goldRebornCount + hero->adsRebornCount, 0);
}

// The hanged man lets the hero fly over what stands in the room, through the card's own flight
// handler, and the room's walls still hold him: walking into the north wall, flying or thrown above
// it, he stays in the room.
TEST_F(WalkFixture, TheRoomsWallsHoldAFlyingOrThrownHero) {
    constexpr uint32_t kHangedMan = 61014;
    BootToTitle();
    StartFirstRun();
    // Chapter 1: a generated room, its walls built as every run's rooms are.
    Game::current()->ChangeToNewChapter(1);
    ASSERT_GT(RunUntil(
                  [] {
                      return InDungeon() && Game::current()->curChapterIndex == 1 && CurRoom() &&
                             framework::AvatarBase::mainAvatar;
                  },
                  600),
              0);
    Frames(20);
    HeroData* hero = Game::curHeroData();
    framework::AvatarBase* body = framework::AvatarBase::mainAvatar.get();
    ASSERT_TRUE(hero && body);
    engine::Reach::Enable(true);
    engine::Reach::Clear();
    hero->PickUpCard(std::make_shared<ItemData>(kHangedMan, glm::vec3(0.f)));
    hero->UseCardItem();
    const auto counts = engine::Reach::Counts();
    engine::Reach::Enable(false);
    EXPECT_EQ(body->gameObject()->layer, engine::Layers::NameToLayer("AvatarFly")) << "the hero flies";
    ASSERT_TRUE(counts.count("itemEffect"));
    EXPECT_GT(counts.at("itemEffect").count("XII_THE_HANGED_MAN_flyFunc"), 0u)
        << "the flight is judged by the card's own handler";
    // Straight north from the west door's side, away from the north door, for three seconds.
    const float northWall = 5.f;
    engine::ScriptedInput::PressKey(engine::KeyCode::UpArrow);
    float farthest = body->transform()->position().z;
    for (int i = 0; i < 120; ++i) {
        Frames(1);
        farthest = std::max(farthest, body->transform()->position().z);
    }
    engine::ScriptedInput::ReleaseKey(engine::KeyCode::UpArrow);
    EXPECT_GT(farthest, northWall - 1.f) << "he walked up to the wall";
    EXPECT_LT(farthest, northWall) << "and not into it";
    EXPECT_EQ(Game::current()->curChapterIndex, 1);

    // Thrown above the wall's top (a blast does that; bombs by a wall throw him as high as 18),
    // walking on towards it: the room still holds him.
    for (const float height : {4.f, 18.f}) {
        SCOPED_TRACE(height);
        const glm::vec3 at = body->transform()->position();
        body->transform()->SetPosition(glm::vec3(at.x, height, northWall - 0.7f));
        engine::ScriptedInput::PressKey(engine::KeyCode::UpArrow);
        farthest = -100.f;
        for (int i = 0; i < 200; ++i) {
            Frames(1);
            farthest = std::max(farthest, body->transform()->position().z);
        }
        engine::ScriptedInput::ReleaseKey(engine::KeyCode::UpArrow);
        EXPECT_LT(farthest, northWall) << "thrown over the wall";
        EXPECT_GT(body->transform()->position().y, -1.f) << "he stands on the floor";
    }
}

}  // namespace
}  // namespace walk

namespace walk {
namespace {

// A record reads its row's id, or 0 when no row has the stored id; the save writes what it reads, so
// a run continued from the file holds no record the tables cannot resolve.
TEST_F(WalkFixture, ARecordWithoutItsRowReadsIdZeroAndIsSavedSo) {
    BootToTitle();
    StartFirstRun();
    ASSERT_GT(RunUntil([] { return InDungeon() && CurRoom(); }, 100), 0);
    // The tutorial chapter is not saved.
    Game::current()->ChangeToNewChapter(1);
    ASSERT_GT(RunUntil([] { return InDungeon() && Game::current()->curChapterIndex == 1; }, 600), 0);
    constexpr uint32_t kNoRow = 39999;
    ASSERT_EQ(ItemTableManager::Instance().TryGetValue(kNoRow, false), nullptr);
    struct Case {
        uint32_t stored, reads;
    };
    std::vector<std::shared_ptr<ItemData>> records;
    const Case cases[] = {{kBreakfast, kBreakfast}, {kNoRow, 0}, {0, 0}};
    for (const Case& c : cases) {
        records.push_back(std::make_shared<ItemData>(c.stored, glm::vec3(0.f)));
        EXPECT_EQ(records.back()->tableID(), c.reads) << c.stored;
        auto loaded = std::make_shared<ItemData>();
        loaded->set_tableID(c.stored);
        EXPECT_EQ(loaded->tableID(), c.reads) << "written " << c.stored;
    }
    Room* room = CurRoom();
    const size_t before = room->itemDataList.size();
    for (const auto& r : records) room->itemDataList.push_back(r);
    const std::optional<std::string> bytes = save::EncodeGame(*Game::current());
    room->itemDataList.resize(before);
    ASSERT_TRUE(bytes);
    const std::shared_ptr<Game> back = save::DecodeGame(*bytes);
    ASSERT_TRUE(back && back->curRoom());
    const auto& list = back->curRoom()->itemDataList;
    ASSERT_EQ(list.size(), before + records.size());
    for (size_t i = 0; i < records.size(); ++i) EXPECT_EQ(list[before + i]->tableID(), cases[i].reads) << i;
}

}  // namespace
}  // namespace walk
