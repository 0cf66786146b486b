// A new player's first run booted from the built package: the hero dies, the revive dialog offers its
// revives, giving up or a second death shows the run result, the pause window stops game time, and a
// death whose slow motion a pause cut short still reaches the dialog after the pause.
#include <memory>
#include <string>
#include <vector>

#include "app/Analytics.h"
#include "app/Game.h"
#include "app/services/QNSDK.h"
#include "app/services/SDKMgr.h"
#include "app/services/Services.h"
#include "app/state/HomeState.h"
#include "dungeon/SceneEntityManager.h"
#include "e2e/ScriptedAds.h"
#include "engine/bt/BehaviorManager.h"
#include "engine/bt/BehaviorTree.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/ui/RectTransform.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/avatar/PlayerStateManager.h"
#include "framework/scene/Camera_Editor.h"
#include "hero/HeroData.h"
#include "hero/HeroServices.h"
#include "menus/UIPlayData.h"
#include "monsters/Monster.h"
#include "monsters/MonsterSpawn.h"
#include "monsters/Pet.h"
#include "monsters/TimeManager.h"
#include "tables/QNLocalize.h"
#include "tests/e2e/walk/WalkFixture.h"
#include "ui/ConfirmTip.h"
#include "ui/Pause.h"
#include "ui/RebornConfirm.h"
#include "ui/Tip.h"
#include "ui/hud/DungeonControlPanelUGUI.h"

namespace death {
namespace {

using namespace Tamble;

using e2e::ScriptedAds;

// Stands in for the platform's score board: a reported score goes into a list instead of leaving
// the process. The list belongs to the fixture, and `reports` has to be set before the first
// ReportScore, which dereferences it unchecked.
struct RecordingBoard : GameCenterImpl {
    std::vector<std::pair<long long, std::string>>* reports = nullptr;
    void ReportScore(long long score, const std::string& board) override {
        reports->emplace_back(score, board);
    }
};

// Each test begins in a new player's first run with a bound, living hero and the three windows at
// hand. A test kills the hero with Die(), waits for a window with UntilShown(), presses buttons
// with Tap(Part(...)), then reads the game's state, the scripted advertisements and the recorded
// scores.
class DeathRun : public walk::WalkFixture {
protected:
    void SetUp() override {
        WalkFixture::SetUp();
        // A skip in the base SetUp returns from that function alone, so without this check the
        // boot would go on in a skipped test.
        if (IsSkipped()) return;
        auto fake = std::make_unique<ScriptedAds>();
        // The plain pointer is taken before the move, which leaves `fake` empty. The services own
        // the object from then on; the tests use `ads` to switch availability and count the shows.
        ads = fake.get();
        SDKMgr::services().ads = std::move(fake);
        ASSERT_NO_FATAL_FAILURE(BootToTitle());
        auto board = std::make_unique<RecordingBoard>();
        board->reports = &reports;
        // The board is reached through the SDKMgr that the boot has left in place, so it goes in
        // after BootToTitle. It is there before the run starts, so a score reported at any point
        // of the run is recorded.
        SDKMgr::Existing()->m_GameCenter->sdk = std::move(board);
        ASSERT_NO_FATAL_FAILURE(StartFirstRun());
        hero = Game::curHeroData();
        ASSERT_TRUE(hero);
        // The hero's record exists before its body does. The tests use hero->avatar without a
        // check, so SetUp waits for it here.
        ASSERT_GT(RunUntil([this] { return hero->avatar != nullptr; }, 200), 0) << "the hero never bound";
        Frames(45);  // the fade-in and the HUD settle
        reborn = RebornConfirm::Instance();
        result = UIPlayData::Instance();
        confirm = ConfirmTip::Instance();
        ASSERT_TRUE(reborn && result && confirm);
        // Drops the events of the boot and of the run's start, so that Sent() answers for what the
        // test itself caused.
        Analytics::Clear();
    }
    void TearDown() override {
        // Reachability and the mobile data consent are static and outlast a test. Left as the
        // advertisement test sets them, a later test in the same process would not be asked for
        // consent.
        SDKMgr::reachability = SDKMgr::Reachability::ViaLocalAreaNetwork;
        SDKMgr::AD_AllowCarrierDataNetworkPlayAds = false;
        WalkFixture::TearDown();
        SDKMgr::ResetServices();
    }

    // As an item effect takes the last hearts: no hit, no first-chapter protection.
    void Die() {
        // Armour goes first, so that none is left when the health reaches zero. The death is noted
        // within this call: hero->dead can be read right after it, while the dialog comes many
        // frames later.
        hero->armour()->SetCurrent(0);
        hero->hp()->SetCurrent(0);
    }
    static engine::GameObject* Part(engine::Component* window, const char* name) {
        return FindChildDeep(window->gameObject(), name);
    }
    // Shows after the death slow motion (1.5 s) and the opening animation.
    int UntilShown(SingleWindowCore* w, int limit = 150) {
        // The result is RunUntil's, which the tests compare with 0 to tell a window that showed
        // from one that ran out of frames. The 8 frames for the opening animation are not counted
        // in it, and they run after a timeout too.
        const int n = RunUntil([w] { return w->IsVisible(); }, limit);
        Frames(8);
        return n;
    }
    bool Toasted(const std::string& text) {
        Tip* tip = Tip::Instance();
        // The expected text goes through the same localisation as the tip's and may be a part of
        // it, so the check does not depend on the language in use.
        return tip->IsVisible() && tip->Desc &&
               tip->Desc->text().find(QNLocalizeEx::Localize(text)) != std::string::npos;
    }
    static bool Sent(const std::string& name) {
        for (const auto& e : Analytics::Recent())
            if (e.name == name) return true;
        return false;
    }
    // The scale the time manager holds, which is not yet the engine's: a pause shows here at once
    // and in engine::Time::timeScale() after a frame. Tests that read the engine's value run
    // frames first.
    static float Scale() { return TimeManager::Instance()->timeScale; }

    ScriptedAds* ads = nullptr;
    std::vector<std::pair<long long, std::string>> reports;
    // The record of the run that SetUp started. Once that run has ended, Game::curHeroData() gives
    // another one.
    HeroData* hero = nullptr;
    RebornConfirm* reborn = nullptr;
    UIPlayData* result = nullptr;
    ConfirmTip* confirm = nullptr;
};

TEST_F(DeathRun, DeathOffersTheReviveAt200AndGivingUpShowsTheTutorialDefeat) {
    PlayDataStatistics& stats = *Game::current()->playDataStatistics;
    // 4530 seconds are 1 h 15 min 30 s, which the result window shows as "01:15:" and the seconds.
    // Of the expected total of 495, the 180 kills make 180, one point each.
    stats.gameTime = 4530;
    stats.cleanSpecialRoomCnt = 3;
    stats.cleanRoomCnt = 25;
    stats.openChestCnt = 4;
    stats.killEnemyCnt = 180;
    Die();
    EXPECT_TRUE(hero->dead);
    EXPECT_FALSE(reborn->IsVisible()) << "the dialog waits for the death slow motion";
    // More than 20 frames must pass: a dialog that opened at once would have skipped the slow
    // motion.
    ASSERT_GT(UntilShown(reborn), 20);
    EXPECT_EQ(reborn->m_RebornGold->text(), "200");
    EXPECT_TRUE(reborn->Ads->activeSelf());

    Tap(Part(reborn, "Cancel"));
    EXPECT_FALSE(reborn->IsVisible());
    ASSERT_TRUE(result->IsVisible());
    EXPECT_EQ(result->title->text(), QNLocalizeEx::Localize(std::string("新手关 失败")));
    EXPECT_EQ(Game::current()->failedCount, 1);
    EXPECT_TRUE(Sent("GameFailed"));
    EXPECT_TRUE(Sent("RebornConfirm.Cancel.Reject"));
    EXPECT_NE(Game::curHeroData(), hero) << "the next run's record";
    // Read through Game::current() again and not through `stats`, as this is the next run's count.
    // The window must still show the ended run's time.
    EXPECT_EQ(Game::current()->playDataStatistics->gameTime, 0);
    Frames(2);
    EXPECT_EQ(engine::Time::timeScale(), 0.f) << "the defeat pauses the game clock";
    // rfind from position 0 matches at the start of the text alone, so this is a prefix check; the
    // seconds are left open.
    EXPECT_EQ(result->gameTime->text().rfind("01:15:", 0), 0u) << result->gameTime->text();
    Frames(70);  // 1.5 s of real time: the score tweens run while the clock is paused
    EXPECT_EQ(result->totalScoreVal->text(), "495");
    EXPECT_EQ(result->killEnemyCntScore->text(), "180");
    // One defeat reports one score, and it is the same total as the window shows.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], std::make_pair(495LL, std::string("zentrik.tamble.score")));

    // Captures from the closing on, so an error logged while the run is being left fails the test
    // at the end.
    engine::Log::Capture cap;
    Tap(Part(result, "Close"));
    EXPECT_FALSE(result->IsVisible());
    EXPECT_EQ(Scale(), 1.f);
    // Any state but the dungeon ends this wait; the next check then names the one it must be. A
    // defeat that leads to the wrong place thus fails differently from one that leads nowhere.
    EXPECT_GT(
        RunUntil(
            [] { return Idle() && GameStateManager::Instance()->CurState() != DungeonState::Instance(); },
            600),
        0)
        << "closing a defeat leaves the run";
    EXPECT_EQ(GameStateManager::Instance()->CurState(), HomeState::Instance())
        << "closing a defeat goes home";
    for (const auto& l : cap.lines()) EXPECT_NE(l.level, engine::LogLevel::Error) << l.text;
}

TEST_F(DeathRun, GoldRevivesOnceAndTheNextDeathEndsTheRunWithoutTheDialog) {
    Game& game = *Game::current();
    // One coin short of the price of 200: the press must neither take gold nor close the dialog.
    // With exactly 200 the revive goes through and leaves 0.
    game.set_gold(199);
    Die();
    ASSERT_GT(UntilShown(reborn), 0);
    Tap(Part(reborn, "Gold"));
    EXPECT_TRUE(Toasted("坦布币不足"));
    EXPECT_TRUE(reborn->IsVisible());
    EXPECT_EQ(game.gold(), 199);

    game.set_gold(200);
    Tap(Part(reborn, "Gold"));
    EXPECT_FALSE(reborn->IsVisible());
    EXPECT_EQ(game.gold(), 0);
    EXPECT_FALSE(hero->dead);
    EXPECT_FALSE(hero->avatar->Dead());
    EXPECT_EQ(hero->hp()->Current(), HeroData::ONE_HEART);
    EXPECT_EQ(hero->goldRebornCount, 1);

    Frames(20);
    Die();
    // Waits for the result window itself, as with the paid revive used up no dialog comes between.
    ASSERT_GT(RunUntil([this] { return result->IsVisible(); }, 150), 0);
    EXPECT_FALSE(reborn->IsVisible()) << "one paid revive per run";
    EXPECT_EQ(game.failedCount, 1);
    EXPECT_EQ(ads->shows, 0) << "no advertisement is owed";
}

// A creature's body goes once its death has played; the hero's stays for the revive.
TEST_F(DeathRun, TheHerosBodyOutlastsItsDeathAnimationAndTheReviveBringsItBack) {
    // A Ref and not a plain pointer: it tests false once the object is destroyed, which is what
    // the checks below rely on.
    const engine::Ref<framework::AvatarBase> body(hero->avatar);
    ASSERT_TRUE(body);
    framework::PlayerStateManager* psm = body->PsmNoAdd();
    ASSERT_TRUE(psm);
    Die();
    ASSERT_EQ(psm->CurStateType(), framework::PlayerState::Die);
    ASSERT_GT(RunUntil([psm] { return psm->CurStateType() != framework::PlayerState::Die; }, 200), 0)
        << "the death animation never ended";
    Frames(3);  // past the end-of-frame destroys
    ASSERT_TRUE(body) << "the dead hero's object went";
    EXPECT_EQ(framework::AvatarBase::mainAvatar.get(), body.get());
    EXPECT_TRUE(body->Dead());

    Game::current()->set_gold(RebornConfirm::kRebornGold);
    ASSERT_GT(UntilShown(reborn), 0);
    Tap(Part(reborn, "Gold"));
    ASSERT_TRUE(body);
    EXPECT_FALSE(body->Dead());
    EXPECT_EQ(hero->avatar, body.get());
    // Long enough for a destroy still pending from the death to take the revived body.
    Frames(160);
    EXPECT_TRUE(body) << "a revived hero is not destroyed later";
}

// The hero's death switches the pet's behaviour off; once revived, the pet follows the hero again.
TEST_F(DeathRun, TheDeathSwitchesThePetOffAndTheReviveLetsItFollowAgain) {
    Game::SetPet(static_cast<int32_t>(Pet::kPetId));
    Pet::CreateAtHero();
    ASSERT_GT(RunUntil([] { return Pet::current() != nullptr; }, 200), 0) << "the pet never came";
    Pet* pet = Pet::current();
    framework::AvatarBase* body = hero->avatar;
    // Distance along the floor; the height is dropped, so a difference in y cannot keep the pet
    // "apart".
    auto apart = [&] {
        glm::vec3 d = pet->transform()->position() - body->transform()->position();
        d.y = 0.f;
        return glm::length(d);
    };
    // Puts the hero 5 units from the pet along x, towards the middle: a pet at x = 2 gives -3, one
    // at x = -1 gives 4. As 5 is above the 3 that the waits ask for, the pet has to walk to pass.
    auto moveHeroAway = [&] {
        const glm::vec3 p = pet->transform()->position();
        body->transform()->SetPosition(
            glm::vec3(p.x > 0.f ? p.x - 5.f : p.x + 5.f, body->transform()->position().y, p.z));
    };
    auto* tree = pet->GetComponent<engine::bt::BehaviorTree>();
    ASSERT_TRUE(tree);
    auto treeRuns = [tree] {
        engine::bt::BehaviorManager* m = engine::bt::BehaviorManager::instance();
        return m && m->Contains(tree);
    };
    Frames(40);
    moveHeroAway();
    ASSERT_GT(RunUntil([&] { return apart() < 3.f; }, 400), 0) << "a live hero's pet follows it";
    EXPECT_TRUE(treeRuns());

    Game::current()->set_gold(200);
    Die();
    ASSERT_GT(UntilShown(reborn), 0);
    EXPECT_FALSE(treeRuns()) << "the death switched the pet's behaviour off";
    Frames(40);

    Tap(Part(reborn, "Gold"));
    ASSERT_FALSE(hero->dead);
    moveHeroAway();
    EXPECT_GT(RunUntil([&] { return apart() < 3.f; }, 400), 0) << "the revived hero's pet follows again";
}

TEST_F(DeathRun, AnItemReviveSourceRevivesWithoutTheDialog) {
    int asked = 0;
    // The source claims a revive by returning true but restores no health, which leads to the half
    // heart below. A paid revive gives a whole one.
    hero->tryToRebornFuncList.Add(this, "test", [&asked] {
        ++asked;
        return true;
    });
    Die();
    ASSERT_GT(RunUntil([this] { return !hero->dead; }, 150), 0);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(hero->hp()->Current(), HeroData::HALF_HEART)
        << "a source that restored nothing leaves half a heart";
    Frames(10);
    EXPECT_FALSE(reborn->IsVisible());
    // Neither paid revive is used up by an item's.
    EXPECT_EQ(hero->goldRebornCount + hero->adsRebornCount, 0);
}

TEST_F(DeathRun, AnAdvertisementOverMobileDataAsksFirstAndAFailedCheckKeepsTheDialog) {
    SDKMgr::reachability = SDKMgr::Reachability::ViaCarrierDataNetwork;
    // Consent and availability are separate steps: the first press gets the consent but finds no
    // advertisement, the second finds one and skips the question.
    ads->available = false;
    Die();
    ASSERT_GT(UntilShown(reborn), 0);
    Tap(Part(reborn, "Ads"));
    ASSERT_GT(UntilShown(confirm), 0);
    EXPECT_EQ(confirm->Desc->text(),
              QNLocalizeEx::Localize(std::string("移动网络下观看广告需要消耗少量流量，是否继续？")));
    Tap(Part(confirm, "OK"));
    EXPECT_TRUE(SDKMgr::AD_AllowCarrierDataNetworkPlayAds);
    EXPECT_TRUE(Toasted("无法播放广告！"));
    EXPECT_TRUE(reborn->IsVisible()) << "a dead hero keeps something to press";

    ads->available = true;
    Tap(Part(reborn, "Ads"));  // the consent is kept for the process
    ASSERT_GT(UntilShown(confirm), 0);
    EXPECT_EQ(confirm->Desc->text(), QNLocalizeEx::Localize(std::string("广告将会在结算前展示")));
    EXPECT_FALSE(reborn->IsVisible());
    Tap(Part(confirm, "OKCenter"));
    EXPECT_FALSE(hero->dead);
    EXPECT_EQ(hero->adsRebornCount, 1);
    EXPECT_EQ(ads->shows, 0) << "the advertisement comes at the end of the run";

    // Abandoning from the pause window ends the run and plays the owed advertisement.
    Pause::Instance()->Show();
    Frames(8);
    Tap(Part(Pause::Instance(), "Reset"));
    ASSERT_GT(UntilShown(confirm), 0);
    EXPECT_FALSE(Pause::Instance()->IsVisible()) << "the question hides the pause window";
    Tap(Part(confirm, "OK"));
    EXPECT_TRUE(result->IsVisible());
    // The show owed since the revive is played once here, after the count had stayed at 0.
    EXPECT_EQ(ads->shows, 1);
    EXPECT_TRUE(Sent("RebornConfirm.ShowAD"));
}

TEST_F(DeathRun, PauseStopsGameTimeAndADeathEndHeldByItArrivesAfterContinue) {
    auto* hud = DungeonControlPanelUGUI::Instance();
    Tap(Part(hud, "Pause"));
    Pause* pause = Pause::Instance();
    ASSERT_TRUE(pause->IsVisible());
    Frames(1);
    EXPECT_EQ(Scale(), 0.f);
    EXPECT_EQ(engine::Time::timeScale(), 0.f);
    EXPECT_FALSE(Part(pause, "RecordBtn")->activeSelf()) << "recording is not offered";
    Frames(8);
    Tap(Part(pause, "Continue"));
    EXPECT_FALSE(pause->IsVisible());
    Frames(1);
    EXPECT_EQ(engine::Time::timeScale(), 1.f);

    Die();
    // Still inside the 1.5 s slow motion: at about 70 frames for 1.5 s, ten are some 0.2 s.
    Frames(10);
    pause->Show();  // the pause cuts the death slow motion short
    // Some 2.5 s, longer than the slow motion would have lasted, so a dialog that ignored the
    // pause would be up by now.
    Frames(120);
    EXPECT_FALSE(reborn->IsVisible());
    Tap(Part(pause, "Continue"));
    // Five frames are too few for a slow motion started afresh, so the end of the death must
    // already be waiting when the pause lifts.
    EXPECT_EQ(UntilShown(reborn, 5) > 0, true) << "the held end arrives at the resume";
    EXPECT_EQ(reborn->m_RebornGold->text(), "200");
}

TEST_F(DeathRun, AHitSlowMotionInTheFrameThePauseOpensNeitherStartsNorEndsThePause) {
    ASSERT_TRUE(framework::Camera_Editor::Instance);
    ASSERT_EQ(engine::Time::timeScale(), 1.f);
    Pause* pause = Pause::Instance();
    // A monster dies to a strike in the frame the pause window opens: the pause is stored, the
    // engine still runs at 1 until the frame's end.
    pause->Show();
    framework::Camera_Editor::Instance->HitSlowMotion(0.1f);
    EXPECT_EQ(Scale(), 0.f) << "the slow motion did not start over the pause";
    Frames(30);  // well past the slow motion's real-time end
    EXPECT_EQ(Scale(), 0.f);
    EXPECT_EQ(engine::Time::timeScale(), 0.f) << "the pause holds";
    Tap(Part(pause, "Continue"));
    Frames(1);
    EXPECT_EQ(engine::Time::timeScale(), 1.f);
}

// A summoner and what it called still stand when the defeat goes home: none of them, nor the seal it
// laid, follows the hero there.
TEST_F(DeathRun, TheMonstersStandingAtADefeatStayBehindWhenItGoesHome) {
    Room* room = Game::current()->curRoom();
    ASSERT_TRUE(room);
    Monster* summoner = nullptr;
    bool done = false;
    LoadMonster(17, hero->avatar->transform()->position() + glm::vec3(3.f, 0.f, 0.f), room, [&](Monster* m) {
        summoner = m;
        // Set apart from the pointer, so that a load that yields no monster ends the wait and
        // fails at the check of `summoner`.
        done = true;
    });
    ASSERT_GT(RunUntil([&] { return done; }, 200), 0);
    ASSERT_TRUE(summoner);
    ASSERT_GT(RunUntil([&] { return summoner->summonMonsterNumber() >= 2; }, 400), 0);
    ASSERT_TRUE(engine::GameObject::Find("tou_prf(Clone)"));
    // Counts the monsters among all avatars; the cast leaves out the hero, who is in play as well.
    auto standing = [] {
        int n = 0;
        for (const auto& a : framework::AvatarBase::avatarList)
            if (dynamic_cast<Monster*>(a.get())) ++n;
        return n;
    };
    // The summoner and the two it called, so the room holds no other monster that could blur the
    // count of 0 at the end.
    EXPECT_EQ(standing(), 3);

    Die();
    ASSERT_GT(UntilShown(reborn), 20);
    Tap(Part(reborn, "Cancel"));
    ASSERT_TRUE(result->IsVisible());
    Tap(Part(result, "Close"));
    ASSERT_GT(
        RunUntil([] { return Idle() && GameStateManager::Instance()->CurState() == HomeState::Instance(); },
                 600),
        0);
    Frames(5);
    EXPECT_EQ(standing(), 0);
    EXPECT_EQ(engine::GameObject::Find("tou_prf(Clone)"), nullptr);
}

}  // namespace
}  // namespace death
