// Rules of the application states that only show across a switch: when the start items come, the
// store-review prompt, the title's light and its still logo, and how often memory is collected.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/Game.h"
#include "app/state/GameStateManager.h"
#include "app/state/HomeState.h"
#include "app/state/StartState.h"
#include "dungeon/Gate.h"
#include "dungeon/Room.h"
#include "engine/anim/Animator.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/render/Lighting.h"
#include "hero/HeroData.h"
#include "items/ItemData.h"
#include "menus/CharUpgrade.h"
#include "menus/Home.h"
#include "tests/e2e/FloorRooms.h"
#include "tests/e2e/home/HomeFixture.h"

using namespace Tamble;
using hometest::HomeFixture;

namespace {

constexpr uint32_t kStaffHero = 100002;  // starts with 3 coins and item 41001
constexpr int32_t kMarkCoins = 77;   // no hero's start row gives this

// Marks the hero's coins at every switch, before the next state loads: a switch that gives the start
// items replaces the mark with the row's coins.
class StartItems : public HomeFixture {
protected:
    void Watch() {
        GameStateManager::Instance()->onSwitchStep.Add(this, "mark", [](std::string_view step) {
            if (step != "LoadBundles") return;
            if (HeroData* hero = Game::curHeroData()) hero->set_coin(kMarkCoins);
        });
    }
    void TearDown() override {
        if (booted && GameStateManager::Instance())
            GameStateManager::Instance()->onSwitchStep.RemoveOwner(this);
        HomeFixture::TearDown();
    }
    static bool Given() { return Game::curHeroData() && Game::curHeroData()->coin() != kMarkCoins; }
    static Vec OtherRoom() {
        for (Vec pos : e2e::PosOfRooms(Room::SCENE_TYPE_NORMAL))
            if (pos != Game::current()->curPos) return pos;
        return Vec(-1, -1);
    }
    void ToOtherRoom() {
        const Vec pos = OtherRoom();
        ASSERT_NE(pos, Vec(-1, -1));
        Gate::lastTeleportDir = framework::Direction::None();
        ASSERT_TRUE(Game::current()->ChangeRoom(pos));
        ASSERT_GT(RunUntil(InDungeon, 600), 0);
    }
};

// A new record's tutorial start gets them; the next room and the next chapter do not.
TEST_F(StartItems, TheTutorialStartGetsThemAndLaterSwitchesDoNot) {
    ASSERT_NO_FATAL_FAILURE(BootToTitle());
    Watch();
    ASSERT_NO_FATAL_FAILURE(StartFirstRun());
    ASSERT_TRUE(Game::current()->firstInit);
    ASSERT_EQ(Game::current()->curChapterIndex, 0);
    EXPECT_TRUE(Given()) << "the title's first run";
    ASSERT_NO_FATAL_FAILURE(ToOtherRoom());
    EXPECT_FALSE(Given()) << "room to room";
    Game::current()->ChangeToNewChapter(1);
    ASSERT_GT(RunUntil([] { return InDungeon() && Game::current()->curChapterIndex == 1; }, 600), 0);
    EXPECT_FALSE(Given()) << "through the chapter change into chapter 1";
}

// A run started from home gets them in chapter 1's first room, and only there.
TEST_F(StartItems, TheHomeStartGetsThemInChapterOne) {
    ASSERT_NO_FATAL_FAILURE(ComeHome());
    Watch();
    Home::Instance()->ShowFight();
    Frames(2);
    CharUpgrade* w = CharUpgrade::Instance();
    ASSERT_TRUE(w->IsVisible());
    Tap(Child(w, "Char_" + std::to_string(kStaffHero)));
    Tap(w->startBtn.get());
    ASSERT_GT(RunUntil(InDungeon, 600), 0);
    ASSERT_EQ(Game::current()->curChapterIndex, 1);
    HeroData* hero = Game::curHeroData();
    ASSERT_TRUE(hero);
    EXPECT_EQ(hero->coin(), 3) << "the staff's start coins";
    ASSERT_TRUE(hero->activeItem());
    EXPECT_EQ(hero->activeItem()->tableID(), 41001u);
    ASSERT_NO_FATAL_FAILURE(ToOtherRoom());
    EXPECT_FALSE(Given()) << "room to room";
}

struct ReviewCase {
    int32_t tryCount;
    bool asked;     // flag before the arrival
    bool askedNow;  // after it
};

class StoreReview : public HomeFixture, public ::testing::WithParamInterface<ReviewCase> {};

// The prompt comes once, at the arrival home on exactly the third try; the flag waits for the next save.
TEST_P(StoreReview, ComesAtExactlyTheThirdTryOnce) {
    const ReviewCase c = GetParam();
    ASSERT_NO_FATAL_FAILURE(ComeHome([&](Game& g) {
        g.tryCount = c.tryCount;
        g.everGoComment = c.asked;
    }));
    EXPECT_EQ(game().everGoComment, c.askedNow);
    const auto saved = Saved();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->everGoComment, c.asked) << "the arrival's save came before the prompt";
}

INSTANTIATE_TEST_SUITE_P(Tries, StoreReview,
                         ::testing::Values(ReviewCase{2, false, false}, ReviewCase{3, false, true},
                                           ReviewCase{4, false, false}, ReviewCase{3, true, true}));

bool SameColour(const engine::Color& a, const engine::Color& b) {
    return std::abs(a.r - b.r) < 1e-4f && std::abs(a.g - b.g) < 1e-4f && std::abs(a.b - b.b) < 1e-4f &&
           std::abs(a.a - b.a) < 1e-4f;
}

// The title lights its scene brighter than the rest of the game, and its logo stands still for one
// second of game time before one of its animations plays.
TEST_F(HomeFixture, TheTitleLightsItsSceneAndHoldsItsLogoStillForASecond) {
    const engine::Color titleLight(0.875f, 0.875f, 0.875f, 1.f),
        gameLight(0.6588235f, 0.6588235f, 0.6588235f, 1.f);
    ASSERT_NO_FATAL_FAILURE(Boot());
    ASSERT_GT(RunUntil([] { return StartState::Instance() && StartState::Instance()->ani; }, 400), 0);
    // From the frame the title's light is on (the end of its load) to the logo's first move.
    ASSERT_GT(RunUntil([&] { return SameColour(engine::RenderSettings::ambientLight, titleLight); }, 400), 0);
    const float lit = engine::Time::time();
    engine::Ref<engine::Animator> logo = StartState::Instance()->ani;
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->speed(), 0.f);
    ASSERT_GT(RunUntil([&] { return logo && logo->speed() != 0.f; }, 100), 0);
    const float moved = engine::Time::time() - lit;
    EXPECT_GE(moved, 1.f - 1e-3f) << "the logo moved before its still second";
    EXPECT_LE(moved, 1.f + engine::Time::kHeadlessFrame + 1e-3f);
    EXPECT_EQ(logo->speed(), 1.f);

    // Leaving the title gives the game's light back.
    auto record = std::make_shared<Game>();
    Game::SetCurrent(record);
    record->CheckInitChar();
    record->Init();
    ASSERT_TRUE(Game::Save("StateRulesTest", false));
    StartWindow::Instance()->OnClickStartGame();
    ASSERT_GT(RunUntil(AtHome, 600), 0);
    EXPECT_TRUE(SameColour(engine::RenderSettings::ambientLight, gameLight));
    EXPECT_FALSE(StartState::Instance()->ani) << "the title forgets its logo when it exits";
}

// Memory is collected at a switch at most once every 900 s of real time, counted from the start.
TEST_F(HomeFixture, MemoryIsCollectedAtASwitchAtMostEvery900Seconds) {
    ASSERT_NO_FATAL_FAILURE(BootToTitle());
    int collections = 0;
    GameStateManager* mgr = GameStateManager::Instance();
    mgr->onSwitchStep.Add(this, "gc",
                          [&](std::string_view step) { collections += step == "CollectGarbage"; });
    // A title switch whenever real time passes `at`. The title idles up to then; the stretch before the
    // last second passes between two frames, as real time does while a windowed game is stopped.
    auto switchAt = [&](float at) {
        const float idle = at - 1.f - engine::Time::realtimeSinceStartup();
        if (idle > 0) engine::internal::PassRealTime(idle);
        while (engine::Time::realtimeSinceStartup() < at) Frames(4);
        mgr->ChangeState(StartState::Instance());
        ASSERT_GT(
            RunUntil(
                gameboot::AtTitle,
                400),
            0);
    };
    struct Step {
        float at;
        int collections;
    };
    const Step steps[] = {
        {100.f, 0},   // the start counts as the last collection
        {900.f, 1},   // the first switch at or after 900 s
        {901.f, 1},   // right after it: none
        {1700.f, 1},  // under 900 s after the collection
        {1805.f, 2},  // over 900 s after it
    };
    for (const Step& s : steps) {
        ASSERT_NO_FATAL_FAILURE(switchAt(s.at));
        EXPECT_EQ(collections, s.collections) << "switch at " << s.at << " s";
    }
    mgr->onSwitchStep.RemoveOwner(this);
}

}  // namespace
