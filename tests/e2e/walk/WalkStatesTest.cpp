// The dungeon state's timing over real room switches: monsters start one second (40 frames) after a
// room's load end and never earlier because of the room before; a death end that arrives during a
// switch waits for the next room; the chapter exit portal goes through the chapter change state.
#include "tests/e2e/walk/WalkFixture.h"

#include <string>
#include <string_view>
#include <vector>

#include "app/state/ChangeChapterState.h"
#include "dungeon/Gate.h"
#include "dungeon/Room.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/scene/Level.h"
#include "ui/ConfirmTip.h"
#include "tests/support/AskedDialogs.h"
#include "tests/support/ShownChapterChanges.h"

namespace walk {
namespace {

Room* CurRoom() {
    return Game::current() ? Game::current()->curRoom() : nullptr;
}

// Frames of the last load end of a room (the dungeon state's OnAllLoadEnd) and of the last start of
// a second load phase.
int64_t& LoadEndFrame() {
    static int64_t frame = -1;
    return frame;
}
int64_t& PhaseTwoFrame() {
    static int64_t frame = -1;
    return frame;
}

void WatchLoadEnds(void* owner) {
    GameStateManager::Instance()->onSwitchStep.Add(owner, "loadEnd", [](std::string_view step) {
        if (step == "OnAllLoadEnd") LoadEndFrame() = engine::Time::frameCount();
        if (step == "LoadResTwo") PhaseTwoFrame() = engine::Time::frameCount();
    });
}

// Frames from the room's load end until its monsters may act.
int64_t FramesUntilAI() {
    if (WalkFixture::RunUntil([] { return CurRoom() && CurRoom()->aiRunning; }, 200) < 0) return -1;
    return engine::Time::frameCount() - LoadEndFrame();
}

void Move(framework::Direction dir) {
    Gate::lastTeleportDir = dir;
    const Vec to = Game::current()->curPos + dir.Offset();
    ASSERT_TRUE(Game::current()->ChangeRoom(to));
}

TEST_F(WalkFixture, MonstersStartFortyFramesAfterTheLoadEndAndNotEarlierBecauseOfTheRoomBefore) {
    BootToTitle();
    WatchLoadEnds(this);
    StartFirstRun();
    ASSERT_TRUE(CurRoom());
    EXPECT_FALSE(CurRoom()->aiRunning) << "still at the load end";
    EXPECT_EQ(FramesUntilAI(), 40);
    // How long a switch takes to reach its second load phase, where the room's AI is stopped.
    const int64_t asked = engine::Time::frameCount();
    Move(framework::Direction::E());
    ASSERT_GT(RunUntil(InDungeon, 400), 0);
    const int64_t toPhaseTwo = PhaseTwoFrame() - asked;
    // Leave this room so that its call, were it still pending, would come just after the next room
    // stopped its AI: it must not wake that room.
    const int64_t due = LoadEndFrame() + 40;
    ASSERT_GT(due - toPhaseTwo - 1, engine::Time::frameCount());
    Frames(static_cast<int>(due - toPhaseTwo - 1 - engine::Time::frameCount()));
    ASSERT_FALSE(CurRoom()->aiRunning);
    Move(framework::Direction::E());
    ASSERT_GT(RunUntil(InDungeon, 400), 0);
    ASSERT_GT(engine::Time::frameCount(), due) << "the old call's time has passed";
    EXPECT_FALSE(CurRoom()->aiRunning) << "a stale call from the room left woke this one";
    EXPECT_EQ(FramesUntilAI(), 40);
    GameStateManager::Instance()->onSwitchStep.RemoveOwner(this);
}

TEST_F(WalkFixture, ADeathEndDuringASwitchIsDeliveredAtTheNextLoadEnd) {
    BootToTitle();
    StartFirstRun();
    int delivered = 0;
    DungeonState::DeliverDeathEnd([&delivered] { ++delivered; });
    EXPECT_EQ(delivered, 1) << "in a shown room it runs at once";
    Move(framework::Direction::E());
    DungeonState::DeliverDeathEnd([&delivered] { delivered += 10; });
    EXPECT_EQ(delivered, 1) << "not while the switch loads";
    EXPECT_TRUE(DungeonState::HasPendingDeathEnd());
    ASSERT_GT(RunUntil(InDungeon, 400), 0);
    EXPECT_EQ(delivered, 11);
    EXPECT_FALSE(DungeonState::HasPendingDeathEnd());
    Move(framework::Direction::W());
    ASSERT_GT(RunUntil(InDungeon, 400), 0);
    EXPECT_EQ(delivered, 11) << "delivered once";
}

TEST_F(WalkFixture, TheChapterExitGoesThroughTheChangeScreenAndKeepsTheHero) {
    BootToTitle();
    StartFirstRun();
    std::vector<int> shown;
    testsupport::ShownChapterChanges screens(shown);
    std::vector<std::string> asked;
    std::function<void()> ok;
    testsupport::AskedDialogs dialogs(asked, ok);
    // A second portal, as a cleared boss room places it.
    engine::GameObject* portal = engine::GameObject::Create("GateToNextChapter2");
    auto* exit = portal->AddComponent<GateToNextChapter>();
    exit->GateId = 1;
    Frames(1);
    EXPECT_EQ(GateToNextChapter::instance2.get(), exit);
    engine::Ref<engine::GameObject> heroObject = framework::AvatarBase::mainAvatar->gameObject();
    exit->OnTriggerEnter(framework::AvatarBase::mainAvatar->HurtCollider());
    ASSERT_TRUE(ok) << "the portal asks first";
    ok();
    ASSERT_GT(RunUntil([] { return Idle() && GameStateManager::Instance()->CurState() == ChangeChapterState::Instance(); }, 400), 0);
    EXPECT_EQ(shown, std::vector<int>{1});
    EXPECT_FALSE(engine::SceneManager::GetSceneByName("l0s_01")) << "the room's scenes left with it";
    EXPECT_FALSE(engine::SceneManager::GetSceneByName("s0s"));
    EXPECT_TRUE(heroObject) << "the hero goes on into the next chapter";
    // The screen's way on: the next chapter's start room, entered as if from the west.
    Game::current()->ChangeToNewChapter(1);
    ASSERT_GT(RunUntil(InDungeon, 400), 0);
    EXPECT_EQ(Game::current()->curChapterIndex, 1);
    EXPECT_EQ(CurRoom()->sceneType(), Room::SCENE_TYPE_START);
    EXPECT_EQ(heroObject.get(), framework::AvatarBase::mainAvatar->gameObject());
}

TEST_F(WalkFixture, ALockedTreasureDoorAsksThroughTheDialogAndOpensForACrystal) {
    BootToTitle();
    StartWindow::Instance()->NewGame();
    // Locked as treasure rooms of later chapters are, before the first room sets up its doors.
    std::shared_ptr<Room> treasure = (*Game::current()->curChapter()->roomArray)[Vec(3, 1)];
    ASSERT_EQ(treasure->sceneType(), Room::SCENE_TYPE_TREASURE);
    treasure->locked = true;
    ASSERT_GT(RunUntil(InDungeon, 600), 0);
    Gate* north = framework::Level::Instance->gateList[0]->GetComponent<Gate>();
    ASSERT_TRUE(north && north->GateOpening);
    EXPECT_FALSE(north->GateOpening->activeSelf()) << "closed until paid";
    HeroData* hero = Game::curHeroData();
    const int crystals = hero->greenCrystal;
    ASSERT_GT(crystals, 0) << "a run starts with one";
    north->OnTriggerEnter(framework::AvatarBase::mainAvatar->HurtCollider());
    ConfirmTip* tip = ConfirmTip::Instance();
    ASSERT_TRUE(tip->IsVisible());
    tip->OnOKClick();
    EXPECT_FALSE(treasure->locked);
    EXPECT_EQ(hero->greenCrystal, crystals - 1);
    EXPECT_EQ(Game::current()->curPos, Vec(3, 1));
    ASSERT_GT(RunUntil(InDungeon, 400), 0);
    // Came in by the north door: one step inside the treasure room's south door.
    const glm::vec3 south = framework::Level::Instance->gateList[2]->transform()->position();
    EXPECT_NEAR(framework::AvatarBase::mainAvatar->transform()->position().z, south.z + 2.f, 1e-3f);
}

}  // namespace
}  // namespace walk
