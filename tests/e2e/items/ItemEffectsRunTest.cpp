// Item effects in a real run: held items change the record and the HUD as their handlers say, a card
// takes the hero to the boss room, and after a save and continue every effect is applied once.
#include <memory>

#include "dungeon/Room.h"
#include "dungeon/SnowBallAvatar.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/avatar/SkillInfo.h"
#include "hero/HeroData.h"
#include "hero/HudLink.h"
#include "items/ItemData.h"
#include "table.pb.h"
#include "tests/e2e/walk/WalkFixture.h"
#include "ui/StartWindow.h"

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
        RunUntil([] { return Idle() && GameStateManager::Instance()->CurState() == StartState::Instance(); },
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

}  // namespace
}  // namespace walk
