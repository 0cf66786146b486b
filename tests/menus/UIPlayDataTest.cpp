// The run result window on its shipped layout: the five scores and their total, the titles, the
// statistic texts, the tweens that run while the game clock is paused, and where closing leads.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Game.h"
#include "dungeon/SceneManager.h"
#include "menus/UIPlayData.h"
#include "tests/support/CountedHomeSwitch.h"
#include "tests/support/ShownChapterChanges.h"
#include "tests/ui/UiGameSupport.h"

namespace {

using namespace Tamble;
using uigame::UiGameFixture;

// Arguments stand in the same order as the score columns of the table below: Stats(4530, 3, 25, 4,
// 180) is 3 special rooms, 25 rooms, 4 chests and 180 kills.
PlayDataStatistics Stats(int64_t seconds, int32_t special, int32_t rooms, int32_t chests, int64_t kills) {
    PlayDataStatistics s;
    s.gameTime = seconds;
    s.cleanSpecialRoomCnt = special;
    s.cleanRoomCnt = rooms;
    s.openChestCnt = chests;
    s.killEnemyCnt = kills;
    return s;
}

TEST(RunScore, FiveScoresAndTheirTotal) {
    struct Case {
        PlayDataStatistics stats;
        bool pass;
        int32_t time, special, rooms, chests, kills, total;
    };
    // The first row gives the rates: 4530 s is 75 whole minutes, 45 short of 120, worth 2 each
    // after a defeat (90) and 8 each after a pass (360). A special room counts 20, a room 5, a
    // chest 10 and a kill 1, so 90 + 60 + 125 + 40 + 180 = 495. The caps are 2000 for special
    // rooms and 1000 each for rooms, chests and kills: 150 special rooms would make 3000 and stop
    // at 2000.
    const Case cases[] = {
        {Stats(4530, 3, 25, 4, 180), false, 90, 60, 125, 40, 180, 495},
        {Stats(4530, 3, 25, 4, 180), true, 360, 60, 125, 40, 180, 765},
        {Stats(7200, 0, 0, 0, 0), true, 0, 0, 0, 0, 0, 0},   // 120 minutes and more: no time score
        {Stats(7199, 0, 0, 0, 0), false, 2, 0, 0, 0, 0, 2},  // 119 min 59 s counts as 119 minutes
        {Stats(7199, 0, 0, 0, 0), true, 8, 0, 0, 0, 0, 8},
        {Stats(100000, 150, 250, 120, 5000), false, 0, 2000, 1000, 1000, 1000, 5000},  // every cap
        {Stats(0, 0, 0, 0, 16777217), true, 960, 0, 0, 0, 1000, 1960},
    };
    for (const Case& c : cases) {
        const UIPlayData::Scores s = UIPlayData::ComputeScores(c.stats, c.pass);
        const std::string what = std::to_string(c.stats.gameTime) + (c.pass ? " s cleared" : " s defeat");
        EXPECT_EQ(s.time, c.time) << what;
        EXPECT_EQ(s.specialRooms, c.special) << what;
        EXPECT_EQ(s.rooms, c.rooms) << what;
        EXPECT_EQ(s.chests, c.chests) << what;
        EXPECT_EQ(s.kills, c.kills) << what;
        EXPECT_EQ(s.total, c.total) << what;
    }
}

// Holds the window against a new current Game and watches both ways out of it: homes counts the
// switches to the home screen, maps collects the chapter numbers that were shown.
class ResultWindow : public UiGameFixture {
protected:
    void SetUp() override {
        UiGameFixture::SetUp();
        window = LoadWindow<UIPlayData>("UIPlayData");
        ASSERT_TRUE(window);
        game = std::make_shared<Game>();
        Game::SetCurrent(game);
        homeSwitch.emplace(&homes);
        chapterScreens = std::make_unique<testsupport::ShownChapterChanges>(maps);
        Frame();
    }
    // Both watchers and the current game are released before the base fixture takes its own setup
    // down.
    void TearDown() override {
        homeSwitch.reset();
        chapterScreens.reset();
        Game::SetCurrent(nullptr);
        UiGameFixture::TearDown();
    }
    std::shared_ptr<PlayDataStatistics> Shared(PlayDataStatistics s) {
        return std::make_shared<PlayDataStatistics>(s);
    }
    UIPlayData* window = nullptr;
    std::shared_ptr<Game> game;
    // Declared ahead of homeSwitch, which keeps a pointer to it: members are destroyed in reverse
    // order, so the counter outlives its user. The same goes for maps and chapterScreens.
    int homes = 0;
    std::optional<testsupport::CountedHomeSwitch> homeSwitch;
    std::vector<int> maps;
    std::unique_ptr<testsupport::ShownChapterChanges> chapterScreens;
};

TEST_F(ResultWindow, ADefeatPausesTheClockWhileItsScoresCountUpAndClosingGoesHome) {
    game->curChapterIndex = 0;
    window->Show(Shared(Stats(4530, 3, 25, 4, 180)));
    ASSERT_TRUE(window->IsVisible());
    EXPECT_EQ(window->title->text(), "新手关 失败");
    EXPECT_EQ(window->gameTime->text(), "01:15:30");
    EXPECT_EQ(window->cleanSpecialRoomCnt->text(), "3个");
    EXPECT_EQ(window->killEnemyCnt->text(), "180个");
    // Read before a frame has run, so the count starts from 0 and not from the final 495.
    EXPECT_EQ(window->totalScoreVal->text(), "0");
    // With the scale at 0 scaled time stands still, so the count below can move only on unscaled
    // time.
    EXPECT_EQ(TimeManager::Instance()->timeScale, 0.f);
    // The digits still to come are scrambled at random, so one frame may show the end by chance.
    int framesBeforeTheEnd = 0;
    for (int i = 0; i < 50; ++i) {
        Frame();
        if (window->totalScoreVal->text() != "495") ++framesBeforeTheEnd;
    }
    EXPECT_GE(framesBeforeTheEnd, 25) << "still counting up";
    // After 65 frames in all, each of the six texts must have settled on its exact score.
    Frame(15);
    const std::vector<std::string> shown = {
        window->gameTimeScore->text(),     window->cleanSpecialRoomCntScore->text(),
        window->cleanRoomCntScore->text(), window->openChestCntScore->text(),
        window->killEnemyCntScore->text(), window->totalScoreVal->text()};
    EXPECT_EQ(shown, (std::vector<std::string>{"90", "60", "125", "40", "180", "495"}));

    Click(FindChildDeep(window->gameObject(), "Close"));
    EXPECT_FALSE(window->IsVisible());
    EXPECT_EQ(TimeManager::Instance()->timeScale, 1.f);
    EXPECT_EQ(homes, 1);
    EXPECT_TRUE(maps.empty());
}

// The pass number shown is passGameCount + 1, so 2 reads as the third pass, and at 0 the prefix is
// left out. Chapter 0 has a name instead of a number and takes no prefix, even with 2 passes
// behind it.
TEST_F(ResultWindow, TitlesNameTheChapterTheOutcomeAndThePassNumber) {
    struct Case {
        int32_t chapter, passes;
        bool pass;
        std::string title;
    };
    const Case cases[] = {
        {3, 0, false, "第3章 失败"},
        {3, 2, false, "第3周目 第3章 失败"},
        {7, 1, true, "第2周目 第7章 胜利"},
        {0, 2, false, "新手关 失败"},
    };
    for (const Case& c : cases) {
        game->curChapterIndex = c.chapter;
        game->passGameCount = c.passes;
        // ShowPass is given no statistics, so the game must hold them first for the time text to
        // read 00:01:01.
        game->playDataStatistics = Shared(Stats(61, 0, 0, 0, 0));
        if (c.pass)
            window->ShowPass(4);
        else
            window->Show(game->playDataStatistics);
        EXPECT_EQ(window->title->text(), c.title);
        EXPECT_EQ(window->gameTime->text(), "00:01:01");
        // Closing in each round is what fills the two records: the one pass adds its 4 to maps,
        // the three defeats add 3 to homes.
        window->OnClickClose();
    }
    EXPECT_EQ(maps, std::vector<int>{4}) << "a cleared run goes on to the chapter map";
    EXPECT_EQ(homes, 3);
}

}  // namespace
