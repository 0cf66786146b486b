// From a boss room to the next chapter in a real run: the pay-out, the walk into the portal, its question,
// the chapter map with the hero's figure walking between the icons and the continue button; and the map's
// variants by chapter and by earlier passes.
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "app/state/ChangeChapterState.h"
#include "dungeon/Chapter.h"
#include "dungeon/DungeonDialogs.h"
#include "dungeon/Gate.h"
#include "dungeon/RoomBoss.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/ui/RectTransform.h"
#include "framework/avatar/AvatarBase.h"
#include "monsters/MonsterData.h"
#include "monsters/TimeManager.h"
#include "tables/QNLocalize.h"
#include "tests/e2e/FloorRooms.h"
#include "tests/e2e/walk/WalkFixture.h"
#include "ui/ChapterChange.h"
#include "ui/ConfirmTip.h"

namespace walk {
namespace {

using e2e::ItemCounts;
using e2e::KillAll;

// All three must hold: the load is over, the state machine stands in the map's state, and the
// window is up. Tests that call Show(0) themselves never switch the state, so they check IsVisible
// instead.
bool MapShown() {
    return !GameStateManager::Instance()->IsLoading() &&
           GameStateManager::Instance()->CurState() == ChangeChapterState::Instance() &&
           ChapterChange::Instance()->IsVisible();
}

// Where icon slot `idx` and the walking figure's holder stand on the screen.
glm::vec2 SlotAt(int idx) {
    // The slot is dereferenced unchecked, so idx must be one that has a scene entry.
    return WalkFixture::CenterOf(ChapterChange::Instance()->scenes[idx]->gameObject());
}

// Measured on the holder `moving`, not on goMove: the model hangs under the preview stage's
// anchor, so its own position says nothing about its place on the map.
glm::vec2 FigureAt() {
    return WalkFixture::CenterOf(ChapterChange::Instance()->moving.get());
}

// A blink shows as alpha dipping below 1, so the tests sample this every frame and keep the lowest
// value.
float AlphaOf(const engine::Graphic* g) {
    return g->color().a;
}

// Reads the button's own switch, not that of its parents, so a hidden window alone does not make
// this false.
bool ButtonShown() {
    ChapterChange* w = ChapterChange::Instance();
    return w->butContinue && w->butContinue->activeSelf();
}

class ChapterChangeTest : public WalkFixture {
protected:
    // Void like the other helpers, because an ASSERT leaves the function with a plain return.
    // Asking for the chapter the run is already in skips the change.
    void EnterBossOfChapter(int chapter) {
        if (Game::current()->curChapterIndex != chapter) {
            Game::current()->ChangeToNewChapter(chapter);
            // The new chapter must be in place before its rooms are searched below. RunUntil gives
            // the number of frames it took, and a result above zero means the condition was met;
            // 600 frames are 15 seconds at 40 a second.
            ASSERT_GT(RunUntil(InDungeon, 600), 0);
        }
        const Vec pos = e2e::PosOfFirstRoom(Room::SCENE_TYPE_BOSS);
        // (-1, -1) is the answer for a floor without such a room.
        ASSERT_NE(pos, Vec(-1, -1)) << "chapter " << chapter << " has no boss room";
        ASSERT_TRUE(Game::current()->ChangeRoom(pos));
        ASSERT_GT(RunUntil(InDungeon, 600), 0);
        // BeatTheBoss uses the current boss room without a null check, so it has to be called
        // after this.
        ASSERT_TRUE(e2e::CurBossRoom());
    }
    // Kills the boss group and waits for the slow motion to end in the pay-out.
    void BeatTheBoss() {
        RoomBoss* room = e2e::CurBossRoom();
        // The slow motion starts from a death, so an empty group would leave nothing to set it
        // off.
        ASSERT_FALSE(room->enemyDataList.empty());
        KillAll(room);
        // Checked with no frame in between: the death itself must register the slow motion.
        ASSERT_TRUE(TimeManager::Instance()->bulletTimePending()) << "the last death starts the slow motion";
        Frames(2);
        EXPECT_LT(TimeManager::Instance()->timeScale, 0.5f) << "slow motion";
        EXPECT_FALSE(room->passed) << "nothing is paid during the slow motion";
        // Waits for the clip to run out by itself; nothing here ends it early.
        ASSERT_GT(RunUntil([room] { return room->passed; }, 400), 0);
        Frames(2);
        ASSERT_TRUE(GateToNextChapter::instance) << "the portal stands";
    }
    // The hero runs east into the portal from a little west of it and says yes to its question.
    void WalkIntoThePortal() {
        auto* hero = framework::AvatarBase::mainAvatar.get();
        ASSERT_TRUE(hero);
        const glm::vec3 portal = GateToNextChapter::instance->transform()->position();
        // Placed outside the portal, so that the question comes from walking in and not from the
        // placement.
        hero->transform()->SetPosition(portal + glm::vec3(-2.5f, 0.f, 0.f));

        Frames(1);
        engine::ScriptedInput::PressKey(engine::KeyCode::RightArrow);
        // The result is kept and checked only after the key is released, since a failing ASSERT
        // would otherwise return with the arrow still held down.
        const int walked = RunUntil([] { return ConfirmTip::Instance()->IsVisible(); }, 200);
        engine::ScriptedInput::ReleaseKey(engine::KeyCode::RightArrow);
        ASSERT_GT(walked, 0) << "the portal did not ask";
        // Compared with the localized text, so the check holds in whichever language the tests
        // run.
        EXPECT_EQ(DungeonDialogs::Get().ConfirmShowing(), QNLocalizeEx::Localize(std::string("进入传送门？")));
        Tap(ConfirmTip::Instance()->OK.get());
        ASSERT_GT(RunUntil(MapShown, 600), 0) << "the chapter map did not come up";
    }
};

TEST_F(ChapterChangeTest, TheTutorialBossLeadsThroughThePortalAndTheMapIntoChapterOne) {
    BootToTitle();
    StartFirstRun();
    EnterBossOfChapter(0);
    BeatTheBoss();
    // Taken before the portal, while the boss room is still the current one.
    const auto paid = ItemCounts(*e2e::CurBossRoom());
    EXPECT_EQ(paid.at(RoomBoss::kGrayHeartId), 1) << "chapter 0's hearts";
    WalkIntoThePortal();
    ChapterChange* w = ChapterChange::Instance();
    EXPECT_FALSE(w->m_IsLastChapter);
    EXPECT_EQ(w->m_NextChapterIndex, 1);
    EXPECT_EQ(w->m_HeroScale, 1);
    EXPECT_FALSE(ButtonShown());
    // Compared before any further frame runs, so within the half second in which the figure still
    // waits.
    EXPECT_NEAR(glm::distance(FigureAt(), SlotAt(0)), 0.f, 0.5f)
        << "the figure starts at the tutorial's icon";
    // The figure is a 3D model on the window's preview stage, shown by the raw image under `moving`.
    ASSERT_GT(RunUntil([w] { return bool(w->goMove); }, 20), 0);
    ASSERT_TRUE(w->figureStage());
    EXPECT_EQ(w->goMove->transform()->parent(), w->figureStage()->anchor());
    // The base size of 12000 times a hero scale of 1; a mirrored figure has a negative x instead.
    EXPECT_EQ(w->goMove->transform()->localScale(), glm::vec3(12000.f));
    EXPECT_EQ(w->goMove->name, "kiko(Clone)");
    ASSERT_TRUE(w->figureImage);
    EXPECT_EQ(w->figureImage->renderTexture, w->figureStage()->texture());
    Frames(1);
    // Unlike activeSelf this also needs every parent to be active, so the image is really on show.
    EXPECT_TRUE(w->figureImage->gameObject()->activeInHierarchy());
    // Half a second of waiting, then two seconds of walking; no arrow blinks on the way to chapter 1.
    bool arrowsSteady = true, halfWay = false;
    const float span = glm::distance(SlotAt(0), SlotAt(1));
    // With both icons on one spot the band tested below, from 0.3 to 0.7 of the span, would be
    // empty and halfWay could never become true.
    ASSERT_GT(span, 50.f) << "the icons stand apart on the screen";
    // The condition doubles as a probe: it runs for each frame, records the arrows and the
    // figure's distance, and ends the wait when the button appears.
    const int walked = RunUntil(
        [&] {
            for (int i = 2; i < ChapterChange::arrSize; ++i)
                if (w->arrows[i] && AlphaOf(w->arrows[i].get()) < 0.999f) arrowsSteady = false;
            const float d = glm::distance(FigureAt(), SlotAt(0));
            // At an even pace the middle 40 percent of an 80 frame walk takes about 32 frames,
            // while a jump would leave none in the band.
            if (d > 0.3f * span && d < 0.7f * span) halfWay = true;
            return ButtonShown();
        },
        200);
    ASSERT_GT(walked, 0) << "no continue button";
    // Counted from the moment the figure has loaded, so the loading time does not blur the result;
    // 94 to 106 frames pass.
    EXPECT_NEAR(walked, 100, 6) << "0.5 s of waiting and 2 s of walking at 40 frames a second";
    EXPECT_TRUE(halfWay) << "the figure walks, it does not jump";
    EXPECT_TRUE(arrowsSteady);
    EXPECT_NEAR(glm::distance(FigureAt(), SlotAt(1)), 0.f, 0.5f);
    // The button blinks until it is pressed.
    float lowest = 1.f;
    // One second, sampled frame by frame, because a single look could fall on a bright moment of
    // the blink.
    for (int i = 0; i < 40; ++i) {
        Frames(1);
        lowest = std::min(lowest, AlphaOf(w->continueImg.get()));
    }
    EXPECT_LT(lowest, 0.5f);
    Tap(w->butContinue.get());
    // Exactly 1, so the press restores full alpha and does not freeze the image at a dim moment.
    EXPECT_EQ(AlphaOf(w->continueImg.get()), 1.f) << "the blink stops on the press";
    EXPECT_EQ(AlphaOf(w->continueTex.get()), 1.f);
    ASSERT_GT(RunUntil(InDungeon, 600), 0) << "chapter 1 did not load";
    EXPECT_EQ(Game::current()->curChapterIndex, 1);
    EXPECT_EQ(Game::current()->curRoom()->sceneType(), Room::SCENE_TYPE_START);
    EXPECT_EQ(Game::current()->curPos, Game::current()->curChapter()->startRoom()->pos);
    EXPECT_FALSE(w->IsVisible()) << "the state switch hid the map";
    EXPECT_FALSE(w->goMove) << "closing destroys the figure";
    // The stage itself outlives the closing; just its model is gone.
    EXPECT_EQ(w->figureStage()->anchor()->childCount(), 0);
}

TEST_F(ChapterChangeTest, ChapterOnesBossPaysItsChestAndTheMapBlinksTheSecondArrowOnTheWay) {
    BootToTitle();
    StartFirstRun();
    EnterBossOfChapter(1);
    BeatTheBoss();
    // Indexing gives 0 for a missing chest, so the check fails with a count and does not throw as
    // at() would.
    EXPECT_EQ(ItemCounts(*e2e::CurBossRoom())[RoomBoss::kSilverChestId], 1) << "the boss's silver chest";
    WalkIntoThePortal();
    ChapterChange* w = ChapterChange::Instance();
    EXPECT_EQ(w->m_NextChapterIndex, 2);
    engine::Image* arrow = w->arrows[2].get();
    ASSERT_TRUE(arrow);
    float lowest = 1.f;
    ASSERT_GT(RunUntil(
                  [&] {
                      lowest = std::min(lowest, AlphaOf(arrow));
                      return ButtonShown();
                  },
                  200),
              0);
    EXPECT_LT(lowest, 0.5f) << "arrow 2 blinks while the figure walks";
    EXPECT_EQ(arrow->color(), engine::Color::white()) << "and is white again on arrival";
    EXPECT_NEAR(glm::distance(FigureAt(), SlotAt(2)), 0.f, 0.5f);
    // A second press while chapter 2 loads changes nothing: the chapter is built once.
    int built = 0;
    // The listener writes to a local by reference, so it has to be removed before the test's frame
    // ends.
    Game::current()->onChangeChapter.Add(this, "count", [&built] { ++built; });
    Tap(w->butContinue.get());
    // Calls the handler directly, so the second press arrives whatever the first one did to the
    // button.
    w->OnClickContinue(w->butContinue.get());
    ASSERT_GT(RunUntil(InDungeon, 600), 0);
    EXPECT_EQ(Game::current()->curChapterIndex, 2);
    EXPECT_EQ(built, 1);
    Game::current()->onChangeChapter.Remove(this, "count");
}

// What the map shows for the chapter just cleared and the player's earlier passes.
struct MapCase {
    const char* name;
    int cleared;
    // Written to passGameCount. It decides whether chapter 6 or 7 is the last: with 0 the run ends
    // after 6, with 1 it goes on to 7.
    int passes;
    int next;  // chapter the figure walks to, or -1 when it does not walk
    // 1 or -1; -1 turns the x scale into -12000, which mirrors the figure.
    int heroScale;
    int brightUpTo;     // icons 1..brightUpTo are white, the shown ones above it dimmed
    int blinkingArrow;  // 0: none
    bool cover;         // icon 7 covered
    // 100 is half a second of waiting plus two of walking at 40 frames a second; 20 is the wait
    // alone, when there is no walk.
    int framesToButton;
};

TEST_F(ChapterChangeTest, TheMapShowsTheClearedChaptersIconsAndWalksToTheNext) {
    // Read the fourth row as: chapter 4 cleared on a first pass, the figure walks mirrored to icon
    // 5, icons 1 to 5 are white, 6 and 7 dimmed, and arrow 5 blinks.
    const std::vector<MapCase> cases = {
        {"tutorial cleared", 0, 0, 1, 1, 1, 0, true, 100},
        {"chapter 1 cleared", 1, 0, 2, 1, 2, 2, true, 100},
        {"chapter 2 cleared", 2, 0, 3, 1, 3, 3, true, 100},
        {"chapter 4 cleared, mirrored", 4, 0, 5, -1, 5, 5, true, 100},
        {"the last chapter after an earlier pass", 7, 1, -1, -1, 7, 0, false, 20},
        {"chapter 6 after an earlier pass", 6, 1, 7, -1, 7, 7, false, 100},
    };
    BootToTitle();
    StartFirstRun();
    ChapterChange* w = ChapterChange::Instance();
    for (const MapCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Show works from these two values, so they are set first; no chapter is played or loaded
        // for a case.
        Game::current()->curChapterIndex = c.cleared;
        Game::current()->passGameCount = c.passes;
        w->Show(0);
        ASSERT_TRUE(w->IsVisible());
        EXPECT_EQ(w->m_IsLastChapter, c.next < 0);
        // With no chapter to walk to, the index stays on the cleared one, and the figure is
        // expected there too.
        EXPECT_EQ(w->m_NextChapterIndex, c.next < 0 ? c.cleared : c.next);
        EXPECT_EQ(w->m_HeroScale, c.heroScale);
        for (int i = 1; i < ChapterChange::arrSize; ++i) {
            ASSERT_TRUE(w->scenes[i]);
            EXPECT_EQ(w->scenes[i]->gameObject()->activeSelf(), i <= 7) << "icon " << i;
            if (w->arrows[i]) EXPECT_EQ(w->arrows[i]->gameObject()->activeSelf(), i <= 7) << "arrow " << i;
            // Slots above 7 exist but stay hidden, so their icons are not examined.
            if (i > 7) continue;
            auto* icon = FindChildComponent<engine::Image>(w->scenes[i]->gameObject(), "Icon");
            ASSERT_TRUE(icon);
            const engine::Color expected =
                i <= c.brightUpTo ? engine::Color::white() : engine::Color{0.353f, 0.353f, 0.353f, 1.f};
            EXPECT_EQ(icon->color(), expected) << "icon " << i;
        }
        EXPECT_EQ(w->iconCover()->gameObject()->activeSelf(), c.cover);
        ASSERT_GT(RunUntil([w] { return bool(w->goMove); }, 20), 0);
        EXPECT_FLOAT_EQ(w->goMove->transform()->localScale().x, 12000.f * c.heroScale);
        std::map<int, float> lowest;
        const int frames = RunUntil(
            [&] {
                // The count test matters: indexing a missing entry gives 0, which would pass for a
                // fully faded arrow. The first sample is compared with 1 instead.
                for (int i = 2; i < ChapterChange::arrSize; ++i)
                    if (w->arrows[i])
                        lowest[i] = std::min(lowest.count(i) ? lowest[i] : 1.f, AlphaOf(w->arrows[i].get()));
                return ButtonShown();
            },
            300);
        EXPECT_NEAR(frames, c.framesToButton, 6);
        // Checks both directions: the expected arrow must dip below one half and the others must
        // not. A blinkingArrow of 0 matches no index, so then no arrow may blink.
        for (const auto& [i, a] : lowest)
            EXPECT_EQ(a < 0.5f, i == c.blinkingArrow) << "arrow " << i << " down to " << a;
        EXPECT_NEAR(glm::distance(FigureAt(), SlotAt(c.next < 0 ? c.cleared : c.next)), 0.f, 0.5f);
        // Closed for a frame, so that the next case opens the map anew with its own figure.
        w->Hide();
        Frames(1);
    }
}

TEST_F(ChapterChangeTest, TheFirstPassRevealsTheSeventhChapterWhileTheDeathFigureWaits) {
    BootToTitle();
    StartFirstRun();
    Game::current()->curChapterIndex = 6;
    // Holds because passGameCount is still 0; the table above has chapter 6 lead on to 7 after one
    // pass.
    ASSERT_TRUE(Game::current()->IsNowLastChapter()) << "a first run ends after chapter 6";
    ChapterChange* w = ChapterChange::Instance();
    w->Show(0);
    EXPECT_TRUE(w->m_IsLastChapter);
    EXPECT_EQ(w->m_NextChapterIndex, 6);
    // The chapter index stays at 6 while this names the icon being revealed, which is also where
    // the death figure walks.
    EXPECT_EQ(w->m_LightChapterIdx, 7);
    engine::Image* cover = w->iconCover();
    ASSERT_TRUE(cover && cover->material);
    EXPECT_TRUE(cover->gameObject()->activeSelf()) << "never passed: the seventh icon is covered";
    EXPECT_EQ(cover->material->GetFloat(ChapterChange::kProgress), 0.f);
    // The seventh icon is white as well: the cover hides it, not a dimmed colour.
    for (int i = 1; i <= 7; ++i)
        EXPECT_EQ(FindChildComponent<engine::Image>(w->scenes[i]->gameObject(), "Icon")->color(),
                  engine::Color::white())
            << "icon " << i;
    ASSERT_GT(RunUntil([w] { return bool(w->goMoveFx) && bool(w->goMove); }, 20), 0);
    EXPECT_FALSE(w->goMoveFx->activeSelf()) << "the death figure waits hidden";
    EXPECT_EQ(w->goMoveFx->transform()->parent(), w->deathFigureStage()->anchor());
    // The walk starts after half a second and the end of that frame.
    ASSERT_GT(RunUntil([w] { return w->goMoveFx->activeSelf(); }, 40), 0);
    EXPECT_TRUE(w->deathFigureImage);
    Frames(1);
    EXPECT_TRUE(w->deathFigureImage->gameObject()->activeInHierarchy());
    EXPECT_NEAR(cover->material->GetFloat(ChapterChange::kProgress), 0.15f, 0.02f);
    // Four seconds to the seventh icon; the cover goes on rising for seven.
    const int walk = RunUntil([w] { return !w->goMove->activeSelf(); }, 400);
    // The end of the walk is read from goMove being switched off; 160 frames are four seconds.
    EXPECT_NEAR(walk, 160, 6);
    EXPECT_NEAR(glm::distance(FigureAt(), SlotAt(7)), 0.f, 0.5f);
    const float midway = cover->material->GetFloat(ChapterChange::kProgress);
    // An even rise from 0.15 to 0.7 over seven seconds stands near 0.46 after four, well inside
    // these bounds.
    EXPECT_GT(midway, 0.3f);
    EXPECT_LT(midway, 0.7f);
    EXPECT_NEAR(cover->fillAmount, 1.f - midway, 1e-4f) << "the drawn cover follows the value";
    EXPECT_FALSE(ButtonShown());
    const int wait = RunUntil(ButtonShown, 200);
    EXPECT_NEAR(wait, 80, 6) << "two seconds after the arrival";
    // With the 160 and 80 frames before, about 9.25 seconds have passed since the walk began, so
    // the seven second rise is over and the value must rest at its end.
    Frames(130);
    EXPECT_NEAR(cover->material->GetFloat(ChapterChange::kProgress), 0.7f, 1e-4f);
    // What the player sees of it: the cover's top three tenths.
    EXPECT_EQ(cover->type, engine::Image::Type::Filled);
    EXPECT_EQ(cover->fillMethod, engine::Image::FillMethod::Vertical);
    EXPECT_EQ(cover->fillOrigin, 1) << "kept from the top";
    // One minus the final progress of 0.7.
    EXPECT_NEAR(cover->fillAmount, 0.3f, 1e-4f);
    // Continuing counts the pass and ends the run.
    Tap(w->butContinue.get());
    EXPECT_EQ(Game::current()->passGameCount, 1);
}

TEST_F(ChapterChangeTest, AFigureArrivingAfterTheMapClosedIsDropped) {
    BootToTitle();
    StartFirstRun();
    ChapterChange* w = ChapterChange::Instance();
    // Chapter 6 on a first pass, because this is the case that loads both figures.
    Game::current()->curChapterIndex = 6;
    w->Show(0);
    // Hidden with no frame after Show, so both figures are still on their way.
    w->Hide();
    // As many frames as the other tests allow a figure to arrive in, so a late one would be seen
    // by now.
    Frames(20);
    EXPECT_FALSE(w->goMove);
    EXPECT_FALSE(w->goMoveFx);
    EXPECT_EQ(w->figureStage()->anchor()->childCount(), 0);
    EXPECT_EQ(w->deathFigureStage()->anchor()->childCount(), 0);
    EXPECT_FALSE(ButtonShown()) << "nothing runs on behind the closed map";
}

}  // namespace
}  // namespace walk
