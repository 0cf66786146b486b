/*
 * Checks the game record from its first run to a reload: saving by tag, resetting, changing
 * chapters and rooms, fragments, talent nodes and owned heroes, and what the random streams read
 * from it. The fixture gives every test a new record, makes it the current one and points the save
 * path at a folder of that test, on a headless engine. Current record, current hero and pet and
 * the save path are statics, so they are set before a test and cleared after it. Time is moved by
 * running frames. Save files are written on a background thread, so a test waits for that thread
 * before it reads the file or its time stamp.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <tuple>

#include "app/Analytics.h"
#include "app/Game.h"
#include "app/save/SaveCodec.h"
#include "app/save/SaveFile.h"
#include "app/services/SDKMgr.h"
#include "app/state/GameStateManager.h"
#include "app/state/HomeWindows.h"
#include "dungeon/RoomNormal.h"
#include "dungeon/RoomNull.h"
#include "dungeon/RoomShop.h"
#include "dungeon/RoomStart.h"
#include "dungeon/SceneManager.h"
#include "engine/core/BackgroundWriter.h"
#include "engine/core/Engine.h"
#include "engine/core/FileUtil.h"
#include "engine/core/Log.h"
#include "framework/gameplay/avatar/BombData.h"
#include "framework/gameplay/random/ChapterRandom.h"
#include "framework/gameplay/random/GameRandom.h"
#include "framework/gameplay/random/RandomRunContext.h"
#include "tables/OtherTableManagers.h"
#include "tests/app/save/SaveTestUtil.h"
#include "tests/support/CountedHomeSwitch.h"
#include "tests/support/LogRule.h"

using namespace Tamble;
namespace fs = std::filesystem;

namespace {

// A result window that only counts what it is shown; its close would lead home.
class ResultWindow : public NullHomeWindows {
public:
    // With this window installed, Reset leaves the way home to the window and makes no home
    // request of its own; the reset test checks that homeRequests_ stays unchanged.
    bool ShowPlayData(const std::shared_ptr<PlayDataStatistics>&) override {
        ++shown;
        return true;
    }
    int shown = 0;
};

// A current record whose saves go to a folder of the test.
class GameTest : public testing::Test {
protected:
    // Runs once per suite, not per test. SaveRule inherits it and is a suite of its own, so the
    // engine is started and shut down again for its cases.
    static void SetUpTestSuite() {
        engine::EngineOptions o;
        o.headless = true;
        o.logToFile = false;
        o.dataDir = (fs::path(TAMBLE_BINARY_DIR) / "test-data" / "game").string();
        fs::create_directories(o.dataDir);
        ASSERT_TRUE(engine::Engine::Instance().Init(o));
    }
    static void TearDownTestSuite() { engine::Engine::Instance().Shutdown(); }

    // The folder is named after the test. For a parameterised test that name contains a slash,
    // which gives one nested folder per case; create_directories makes the whole chain.
    void SetUp() override {
        dir_ = fs::path(TAMBLE_BINARY_DIR) / "test-data" / "game" /
               testing::UnitTest::GetInstance()->current_test_info()->name();
        // Drops what an earlier run left behind. Otherwise ExistsSaveFile() could be true although
        // the test wrote nothing.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // POSIX reads repeated slashes as one, so this is the same file as dir_ /
        // "TambleSave.save", the form some tests use later.
        Game::SetSaveFileFullPath(dir_.string() + "//TambleSave.save");
        game_ = std::make_shared<Game>();
        Game::SetCurrent(game_);
        // The switch home is the state machine's: here it is only counted.
        homeSwitch_.emplace(&homeRequests_);
    }
    // These statics outlive the fixture. Left alone, the next test would start with this test's
    // record, hero, pet and save path.
    void TearDown() override {
        homeSwitch_.reset();
        Game::SetCurrent(nullptr);
        Game::SetCurHeroData(nullptr);
        Game::SetCurPetData(nullptr);
        Game::SetSaveFileFullPath(std::nullopt);
    }

    // Runs whole engine frames, 40 to the second. The end of a frame is also where failures of the
    // background writer get logged, so some tests call this for that and not for the time.
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) engine::Engine::Instance().RunFrame();
    }

    // Chapter `index` with a grid of empty rooms and the given rooms placed.
    std::shared_ptr<Chapter> GridChapter(int index) {
        // at() throws when the chapter is not in the list, so callers run Reset first, which fills
        // it with ten chapters.
        auto c = game_->chapterList.at(size_t(index));
        c->roomArray = std::make_shared<Chapter::RoomGrid>(8, 6);
        // Fills the cells with empty rooms, so looking at a neighbour finds a room object rather
        // than a null pointer. Valid positions run from (0, 0) to (7, 5).
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x)
                (*c->roomArray)[Vec(x, y)] = std::make_shared<RoomNull>(Vec(x, y), 0, c);
        return c;
    }
    // Replaces the empty room at p, so GridChapter must have run before. Without a scene id the
    // room counts as not walkable and is not revealed. Placing a start room does not make it the
    // chapter's start; that takes set_startRoom.
    template <class Kind>
    std::shared_ptr<Room> Place(const std::shared_ptr<Chapter>& c, Vec p, int id, bool withScene = true) {
        auto r = std::make_shared<Kind>(p, id, c);
        if (withScene) r->set_sceneID(1000 + id);
        (*c->roomArray)[p] = r;
        return r;
    }

    fs::path dir_;
    std::shared_ptr<Game> game_;
    // Declared before homeSwitch_, which is given its address: members are destroyed in reverse
    // order, so the counter outlives the switch.
    int homeRequests_ = 0;
    std::optional<testsupport::CountedHomeSwitch> homeSwitch_;
};

// ------------------------------------------------------------ the 3-second rule

struct SaveStep {
    const char* tag;
    // False writes whatever was saved last, but still leaves the tag behind for later checked
    // saves.
    bool checkTag;
    int framesBefore;  // 40 frames are one second of real time headless
};

// The name becomes the last part of the test name, so gtest needs it unique and made of letters,
// digits or underscores. `writes` is the save count expected after all steps have run.
struct RuleCase {
    const char* name;
    std::vector<SaveStep> steps;
    int64_t writes;
};

// Each case gets the whole fixture, so its count starts from a new record.
class SaveRule : public GameTest, public testing::WithParamInterface<RuleCase> {};

TEST_P(SaveRule, SameTagWithinThreeSecondsSavesOnce) {
    for (const SaveStep& s : GetParam().steps) {
        Frames(s.framesBefore);
        // A save skipped by the rule returns true as well, so the result cannot tell a skip from a
        // write; saveCount below does.
        EXPECT_TRUE(Game::Save(s.tag, s.checkTag));
    }
    EXPECT_EQ(game_->saveCount, GetParam().writes);
    EXPECT_TRUE(Game::ExistsSaveFile());
}

// At 40 frames a second, 119 frames are 2.975 s and the second save is skipped, while 121 frames
// are 3.025 s and it is written. One tag is remembered: in OtherTagBetween the third save comes 2
// s after the first with the same tag, yet it is written because another tag was saved in between.
INSTANTIATE_TEST_SUITE_P(
    Cases, SaveRule,
    testing::Values(
        RuleCase{"SameTagOneSecondApart", {{"Game.ChangeRoom", true, 0}, {"Game.ChangeRoom", true, 40}}, 1},
        RuleCase{"SameTagJustUnderThreeSeconds",
                 {{"Game.ChangeRoom", true, 0}, {"Game.ChangeRoom", true, 119}},
                 1},
        RuleCase{
            "SameTagJustOverThreeSeconds", {{"Game.ChangeRoom", true, 0}, {"Game.ChangeRoom", true, 121}}, 2},
        RuleCase{
            "OtherTagBetween",
            {{"Game.ChangeRoom", true, 0}, {"HeroData.MakeDamage", true, 40}, {"Game.ChangeRoom", true, 40}},
            3},
        RuleCase{
            "WithoutTheRuleAlwaysWrites", {{"UIShop.Ad2Gold", false, 0}, {"UIShop.Ad2Gold", false, 0}}, 2},
        RuleCase{"UncheckedSaveStillSetsTheTag",
                 {{"GetAchievementAward", false, 0}, {"GetAchievementAward", true, 40}},
                 1}),
    [](const testing::TestParamInfo<RuleCase>& i) { return std::string(i.param.name); });

TEST_F(GameTest, SaveStampsVersionAndTimeAndNeedsACurrentRecord) {
    engine::Time::SetNow(engine::DateTime{2026, 12, 27, 10, 0, 0, 0});
    Game::applicationVersion = "2.3.4";
    ASSERT_TRUE(Game::Save("Game.Reset", true));
    // Loading waits for the background write, so the file can be read back right after Save.
    auto back = Game::LoadSaveFile();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->gameLogicVersion, "2.3.4");
    EXPECT_EQ(back->saveTime.year, 2026);
    EXPECT_EQ(back->saveTime.hour, 10);
    // The version is static and TearDown does not touch it, so the test replaces its own value
    // here.
    Game::applicationVersion = "1.0.0";

    // With no current record there is nothing to save, so Save returns false even with the tag
    // rule switched off.
    Game::SetCurrent(nullptr);
    EXPECT_FALSE(Game::Save("Game.Reset", false));
}

// Here the problem shows while Save is still checking the folder, so the caller gets false at
// once. A failure on the writer's thread, tested further down, comes after Save has returned true.
TEST_F(GameTest, FailedWriteIsReportedNotThrown) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Error, "Save not written (folder: not a folder)");
    // The save's folder cannot be made: its parent is a plain file.
    std::ofstream(dir_ / "plain") << "x";
    Game::SetSaveFileFullPath((dir_ / "plain" / "TambleSave.save").string());
    const engine::DateTime before = game_->saveTime;
    engine::Time::SetNow(engine::DateTime{2026, 12, 27, 10, 0, 0, 0});
    EXPECT_FALSE(Game::Save("Game.ChangeRoom", true));
    // The count goes up for a failed attempt too: 1 here, 2 after the good save below.
    EXPECT_EQ(game_->saveCount, 1);
    EXPECT_EQ(game_->saveTime, before);  // the record does not claim a save that never happened

    // The same tag at once is not skipped as if the failed save had been done.
    const std::string good = (dir_ / "TambleSave.save").string();
    Game::SetSaveFileFullPath(good);
    // No frame has run since the failed save, so a remembered tag would make this call skip; the
    // count of 2 shows that it did not.
    EXPECT_TRUE(Game::Save("Game.ChangeRoom", true));
    EXPECT_EQ(game_->saveCount, 2);
    EXPECT_TRUE(Game::ExistsSaveFile());
    EXPECT_TRUE(fs::exists(good));
}

// The file is written off the frame: Save returns while the disk is still busy with it, and a write that
// fails there is logged at the end of a frame and leaves the tag unsaved, so the same tag saves again.
std::atomic<bool> gHoldSync{false};
// The writer's thread changes this while the test reads it, and gHoldSync goes the other way,
// hence atomics for both.
std::atomic<int> gSyncs{0};
// Takes the place of the folder sync on the writer's thread. It counts itself before it waits, so
// the test can see that the write has got this far, and then holds the write until gHoldSync is
// cleared. The real fsync follows, so the write ends as usual.
int HeldFolderSync(int fd) {
    ++gSyncs;
    while (gHoldSync.load()) ::usleep(1000);
    return ::fsync(fd);
}

TEST_F(GameTest, SavesAreWrittenOffTheFrameAndALateFailureIsLoggedAndSavedAgain) {
    gSyncs = 0;
    // Set before Save; otherwise the write could run through the sync before the test looks at it.
    gHoldSync = true;
    engine::FileUtil::SetFolderSyncForTests(&HeldFolderSync);
    game_->set_gold(77);
    ASSERT_TRUE(Game::Save("Game.ChangeRoom", true));
    // Waits in steps of 1 ms, 5000 at most, so a write that does not start fails the check below
    // instead of hanging the test.
    for (int i = 0; i < 5000 && gSyncs.load() == 0; ++i) ::usleep(1000);
    EXPECT_EQ(gSyncs.load(), 1) << "the write runs on its own thread while the caller goes on";
    EXPECT_EQ(engine::BackgroundWriter::Instance().Pending(), 1u);
    // Must come before the load. LoadSaveFile waits for the write, and the write waits for this
    // flag, so the other order would block for good.
    gHoldSync = false;
    auto back = Game::LoadSaveFile();  // waits for the write
    // Removed once the load has waited for the write, so the writer is no longer inside the hook.
    engine::FileUtil::SetFolderSyncForTests(nullptr);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->gold(), 77);

    // A save path that is a folder: the folder check passes, the rename fails on the writer's thread.
    const testsupport::ExpectLog failed(engine::LogLevel::Error, "Save not written (rename");
    const fs::path taken = dir_ / "taken";
    fs::create_directories(taken / "inside");
    Game::SetSaveFileFullPath(taken.string());
    // Returns true although the write is going to fail: the folder is fine, and the rename happens
    // later on the other thread. The tag is therefore remembered for now and taken back when the
    // failure is delivered.
    ASSERT_TRUE(Game::Save("HeroData.MakeDamage", true));
    EXPECT_EQ(game_->lastSaveTag, "HeroData.MakeDamage");
    // Both steps are needed, in this order. Flush waits until the write has failed; the frame then
    // logs the failure and clears the tag. A frame run first could end before the write had
    // failed.
    engine::BackgroundWriter::Instance().Flush();
    Frames(1);
    EXPECT_TRUE(failed.Seen()) << "logged on the main thread";
    EXPECT_TRUE(game_->lastSaveTag.empty());
    const int64_t count = game_->saveCount;
    Game::SetSaveFileFullPath((dir_ / "TambleSave.save").string());
    // One frame, 0.025 s, has passed since the last save with this tag, so the three-second rule
    // would skip it if the tag were still set.
    ASSERT_TRUE(Game::Save("HeroData.MakeDamage", true));
    EXPECT_EQ(game_->saveCount, count + 1) << "the failed tag is not skipped as saved";
    EXPECT_TRUE(Game::ExistsSaveFile());
}

// ------------------------------------------------------------ record operations

TEST_F(GameTest, NewPlayerAndFirstRun) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Error,
                                          "has no dead end; no boss, treasure or shop room is placed");
    game_->CheckInitChar({100001, 100002});
    // 100001 is already owned, so the second call adds nothing and the list stays at two.
    game_->CheckInitChar({100001});
    ASSERT_EQ(game_->charLevelDataList.size(), 2u);
    EXPECT_EQ(game_->charLevelDataList[1]->id, 100002u);
    EXPECT_EQ(game_->charLevelDataList[1]->level, 0);

    int goldEvents = 0;
    game_->onGoldChange.Add(this, "count", [&] { ++goldEvents; });
    game_->Init();
    EXPECT_EQ(game_->gold(), 20);
    EXPECT_EQ(game_->achievementData->Achievement.size(), 300u);
    // Gold is 20 already. Init and this repeated set raise one event between them, not two.
    game_->set_gold(20);
    EXPECT_EQ(goldEvents, 1);

    // The first argument marks the first run: the record goes straight into chapter 0 and
    // firstInit is set, whereas Reset(false, ...) ends at chapter index -1. The second asks for
    // the result window.
    game_->Reset(true, false);
    ASSERT_EQ(game_->chapterList.size(), 10u);
    const int32_t counts[10] = {6, 10, 10, 11, 11, 8, 18, 20, 10, 10};
    // Chapters 0 to 4 have difficulty 0; from chapter 5 on it is the index minus 4, so chapter 7
    // has 3.
    const int32_t difficulty[10] = {0, 0, 0, 0, 0, 1, 2, 3, 4, 5};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(game_->chapterList[i]->chapterID(), i);
        EXPECT_EQ(game_->chapterList[i]->roomCount, counts[i]);
        EXPECT_EQ(game_->chapterList[i]->difficulty(), difficulty[i]);
    }
    EXPECT_TRUE(game_->firstInit);
    EXPECT_EQ(game_->curChapterIndex, 0);
    ASSERT_TRUE(game_->heroData);
    // The static hero must be the record's own object and not a copy, or changes made through one
    // would be missing from the other.
    EXPECT_EQ(Game::curHeroData(), game_->heroData.get());
    EXPECT_EQ(game_->heroData->heroId, HeroData::DEFAULT_HERO_ID);
    EXPECT_EQ(game_->heroData->hp()->Current(), 6);
    EXPECT_EQ(game_->heroData->hp()->baseMax(), 24);
    EXPECT_TRUE(game_->heroData->armour()->canOverflow());
    EXPECT_EQ(game_->heroData->greenCrystal, 1);
    // The reset's save, then the entry into chapter 0's start room.
    EXPECT_EQ(game_->lastSaveTag, "Game.ChangeRoom");
    // The two saves carry different tags, so the three-second rule does not drop the second one
    // although they follow at once.
    EXPECT_EQ(game_->saveCount, 2);
    EXPECT_TRUE(game_->playDataStatistics);
    // The save of the first room: chapter index 0 (the default, not written), gold 20, no zero counters.
    {
        // The file is read directly here, not through LoadSaveFile, so the test has to wait for
        // the writer itself.
        save::FinishSaveWrites();
        std::ifstream in(Game::saveFileFullPath(), std::ios::binary);
        std::string bytes{std::istreambuf_iterator<char>(in), {}};
        auto span = savetest::SpanOf(bytes);
        EXPECT_TRUE(savetest::Fields(span, 4).empty());
        ASSERT_EQ(savetest::Fields(span, 8).size(), 1u);
        EXPECT_EQ(savetest::Fields(span, 8)[0].varint, 20u);
        EXPECT_TRUE(savetest::Fields(span, 13).empty());
    }
    // The first run's root stream, with the stream of chapter 0 selected.
    ASSERT_TRUE(game_->gameRandom);
    EXPECT_EQ(game_->gameRandom->seed, Game::kFirstRunSeed);
    // The selected streams are static pointers into the record's own streams, so they are compared
    // by address.
    EXPECT_EQ(framework::GameRandom::current, game_->gameRandom.get());
    ASSERT_EQ(game_->gameRandom->listChapter.size(), 1u);
    EXPECT_EQ(ChapterRandom::current, game_->gameRandom->listChapter[0].get());
}

TEST_F(GameTest, ResetKeepsTheHeroAndRenewsThePet) {
    game_->Reset(false, false);
    // The reset's save of a run not yet begun: index -1 in ten bytes.
    {
        save::FinishSaveWrites();
        std::ifstream in(Game::saveFileFullPath(), std::ios::binary);
        std::string bytes{std::istreambuf_iterator<char>(in), {}};
        auto span = savetest::SpanOf(bytes);
        ASSERT_EQ(savetest::Fields(span, 4).size(), 1u);
        // Protobuf writes a negative int32 as its 64-bit sign extension, which takes ten bytes;
        // with the key byte in front, the search below looks for eleven.
        EXPECT_EQ(savetest::Fields(span, 4)[0].AsInt32(), -1);
        EXPECT_NE(bytes.find(std::string("\x20\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x01", 11)),
                  std::string::npos);
    }
    EXPECT_EQ(homeRequests_, 1) << "a run reset without the result window goes home";
    {
        ResultWindow result;
        // Installs the window for this block. It is declared after `result`, so it is taken out
        // again before the window is destroyed.
        HomeWindows::Scoped scoped(&result);
        game_->Reset(false, true);
        EXPECT_EQ(result.shown, 1);
        EXPECT_EQ(homeRequests_, 1) << "the result window leads home itself";
    }
    game_->Reset(false, true);
    EXPECT_EQ(homeRequests_, 2) << "without a result window to close, the reset goes home at once";
    game_->heroData->heroId = 100003;
    // Holding the old hero keeps its memory in use, so a new hero cannot land on the same address
    // and spoil the comparison below.
    auto oldHero = game_->heroData;
    game_->curPetID = 200001;
    game_->Reset(false, false);
    // The hero object is new but keeps its id. The pet is built from curPetID, as the test set no
    // petData itself.
    EXPECT_NE(game_->heroData, oldHero);
    EXPECT_EQ(game_->heroData->heroId, 100003u);
    ASSERT_TRUE(game_->petData);
    EXPECT_EQ(Game::curPetData(), game_->petData.get());
    EXPECT_EQ(game_->curChapterIndex, -1);
    EXPECT_FALSE(game_->firstInit);
}

TEST_F(GameTest, LastChapterDependsOnFinishedRuns) {
    struct Case {
        int32_t passed, index;
        bool last;
    };
    // With no finished run chapter 6 is the last, after one it is chapter 7. The match is exact:
    // with no finished run index 7 lies beyond the last chapter and still gives false.
    const Case cases[] = {{0, 5, false}, {0, 6, true}, {0, 7, false},
                          {1, 6, false}, {1, 7, true}, {3, 8, false}};
    for (const auto& c : cases) {
        game_->passGameCount = c.passed;
        game_->curChapterIndex = c.index;
        EXPECT_EQ(game_->IsNowLastChapter(), c.last) << c.passed << " " << c.index;
    }
}

TEST_F(GameTest, ChapterChangesCountTriesAndFinishedRuns) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Error, "has no random stream; nothing is built");
    game_->Reset(false, false);
    int changes = 0;
    game_->onChangeChapter.Add(this, "count", [&] { ++changes; });
    // The own events and analytics of chapter changes, through a service manager of the scene.
    engine::GameObject* sdkObject = engine::GameObject::Create("SDKMgr");
    sdkObject->AddComponent<SDKMgr>();
    std::vector<SDKMgr::EventType> ownEvents;
    SDKMgr::onQNDataEvent.Add(this, "own",
                              [&](SDKMgr::EventType t, const SDKMgr::PostData*) { ownEvents.push_back(t); });
    // The list of recent events is static, so what Reset or earlier tests sent is dropped before
    // counting.
    Analytics::Clear();
    game_->ChangeToNewChapter(0);
    // Chapter 0, the tutorial, is not a try. Entering chapter 1 is, and entering it again counts
    // again, so the three calls give 0, 1 and 2 tries but three change events.
    EXPECT_EQ(game_->tryCount, 0);
    game_->ChangeToNewChapter(1);
    EXPECT_EQ(game_->tryCount, 1);
    EXPECT_EQ(game_->curChapterIndex, 1);
    game_->ChangeToNewChapter(1);
    EXPECT_EQ(game_->tryCount, 2);
    EXPECT_EQ(changes, 3);
    // Two entries for three changes: chapter 0 sends no event of its own.
    EXPECT_EQ(ownEvents, std::vector<SDKMgr::EventType>(2, SDKMgr::EventType::enter_chapter_1));
    std::vector<std::string> chapterEvents;
    for (const auto& e : Analytics::Recent())
        if (e.name == "ChangeChapter")
            chapterEvents.push_back(e.params.at(0).first + "=" + Analytics::Text(e.params.at(0).second));
    EXPECT_EQ(chapterEvents,
              (std::vector<std::string>{"ChapterIndex=0", "ChapterIndex=1", "ChapterIndex=1"}));

    // Leaving chapter 6 while no run was finished ends the run instead of entering 7.
    game_->curChapterIndex = 6;
    auto hero = game_->heroData;
    ownEvents.clear();
    game_->ChangeToNewChapter(7);
    EXPECT_EQ(game_->passGameCount, 1);
    EXPECT_EQ(game_->curChapterIndex, -1);  // home, with a new run state
    EXPECT_NE(game_->heroData, hero);
    // Ending the run resets the record to index -1 without raising a chapter change, so the count
    // stays at 3.
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(ownEvents, std::vector<SDKMgr::EventType>{SDKMgr::EventType::pass});
    ASSERT_FALSE(Analytics::Recent().empty());
    const Analytics::Event* passed = nullptr;
    for (const auto& e : Analytics::Recent())
        if (e.name == "GamePassed") passed = &e;
    ASSERT_NE(passed, nullptr);
    std::vector<std::string> keys;
    // The time depends on how the test ran, so its key is checked without the value. The order of
    // the parameters is checked as well.
    for (const auto& [k, v] : passed->params)
        keys.push_back(k + (k == "Time" ? "" : "=" + Analytics::Text(v)));
    EXPECT_EQ(keys,
              (std::vector<std::string>{"GamePassCount=1", "GameTryCount=2", "GameFailedCount=0", "Time"}));
    // The event is static and the handler refers to a local vector, so it has to go before the
    // test returns.
    SDKMgr::onQNDataEvent.RemoveOwner(this);
    engine::DestroyImmediate(sdkObject);

    hero = game_->heroData;
    // Going to -1 also gives a new run state, but it is not a finished run, so passGameCount stays
    // at 1.
    game_->ChangeToNewChapter(-1);
    EXPECT_NE(game_->heroData, hero);
    EXPECT_EQ(game_->passGameCount, 1);
}

TEST_F(GameTest, TrailOfTheFirstRuns) {
    game_->Reset(false, false);
    game_->RecordChangeChapter(0);
    game_->RecordChangeRoom(3);
    game_->RecordChangeRoom(5);
    game_->RecordChangeChapter(1);
    // Chapters are separated by | and the rooms entered in them follow after &: rooms 3 and 5 of
    // chapter 0 give 0&3&5, then chapter 1 adds |1.
    EXPECT_EQ(game_->chapterRoomChangeRecord, "0&3&5|1");
    game_->tryCount = 2;
    // With tryCount at 2 the trail is closed, so room 9 is not added.
    game_->RecordChangeRoom(9);
    EXPECT_EQ(game_->chapterRoomChangeRecord, "0&3&5|1");
}

TEST_F(GameTest, ChangeRoomRevealsWalkableNeighbours) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Error, "has no random stream; nothing is built");
    game_->Reset(false, false);
    // Reset(false, ...) leaves this chapter without a random stream, so entering it logs the
    // expected line, builds nothing and keeps the grid laid out here by hand.
    auto c = GridChapter(1);
    auto start = Place<RoomStart>(c, Vec(3, 2), 0);
    auto east = Place<RoomNormal>(c, Vec(4, 2), 1);
    auto south = Place<RoomShop>(c, Vec(3, 3), 2);
    auto north = Place<RoomNormal>(c, Vec(3, 1), 3, /*withScene=*/false);
    // Has to be set before the chapter is entered, since ChangeToNewChapter moves the record to
    // the start room.
    c->set_startRoom(start);
    int roomEvents = 0;
    game_->onChangeRoom.Add(this, "count", [&] { ++roomEvents; });

    game_->ChangeToNewChapter(1);
    EXPECT_EQ(game_->curPos, Vec(3, 2));
    EXPECT_EQ(game_->curRoom(), start.get());
    EXPECT_TRUE(start->viewable);
    EXPECT_TRUE(east->viewable);
    EXPECT_TRUE(south->viewable);
    EXPECT_FALSE(north->viewable);                       // no scene row
    EXPECT_FALSE((*c->roomArray)[Vec(2, 2)]->viewable);  // an empty cell
    EXPECT_EQ(roomEvents, 1);
    EXPECT_EQ(game_->lastSaveTag, "Game.ChangeRoom");

    // Leaving adds the whole seconds of the visit to the run statistics.
    Frames(4);
    // No scene is loaded here, so the test sets the entry time itself. Zero means the room was not
    // loaded, which is why a few frames run first.
    start->enterTime = engine::Time::time();
    Frames(100);
    // Both refused moves leave position, event count and game time alone, so the visit keeps
    // running until the move to (4, 2).
    EXPECT_FALSE(game_->ChangeRoom(Vec(8, 2)));  // outside the grid
    EXPECT_FALSE(game_->ChangeRoom(Vec(0, 0)));  // an empty room
    EXPECT_EQ(game_->curPos, Vec(3, 2));
    EXPECT_TRUE(game_->ChangeRoom(Vec(4, 2)));
    EXPECT_EQ(game_->curRoom(), east.get());
    EXPECT_EQ(roomEvents, 2);
    EXPECT_EQ(game_->playDataStatistics->gameTime, 2);  // 2.5 s truncated
    // Cleared on leaving, so the same visit cannot be added a second time.
    EXPECT_EQ(start->enterTime, 0.0f);
    EXPECT_TRUE(game_->ChangeRoom(Vec(3, 2)));  // a room never loaded adds nothing
    EXPECT_EQ(game_->playDataStatistics->gameTime, 2);
    EXPECT_TRUE(Game::CheckBounds(Vec(7, 5)));
    EXPECT_FALSE(Game::CheckBounds(Vec(-1, 0)));
}

TEST_F(GameTest, ChangeRoomWhileASwitchLoadsMovesNothingAndSavesNothing) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Error, "has no random stream; nothing is built");
    game_->Reset(false, false);
    auto c = GridChapter(1);
    auto start = Place<RoomStart>(c, Vec(3, 2), 0);
    auto east = Place<RoomNormal>(c, Vec(4, 2), 1);
    c->set_startRoom(start);
    game_->ChangeToNewChapter(1);
    ASSERT_EQ(game_->curRoom(), start.get());
    int roomEvents = 0;
    game_->onChangeRoom.Add(this, "count", [&] { ++roomEvents; });
    const std::string trail = game_->chapterRoomChangeRecord;
    // The save made on entering the chapter may still be under way. Without this wait it could
    // change the file time after it was read.
    save::FinishSaveWrites();
    const auto savedBefore = fs::last_write_time(Game::saveFileFullPath());
    // A marker that none of the saves here uses, so a save during the refused move would show by
    // replacing it.
    game_->lastSaveTag = "before";

    engine::GameObject* go = engine::GameObject::Create("GameStateManager");
    // ChangeRoom is not handed this manager; having it in the scene with its loading flag set is
    // enough to refuse the move.
    auto* manager = go->AddComponent<GameStateManager>();
    manager->SetIsLoading(true);
    EXPECT_FALSE(game_->ChangeRoom(Vec(4, 2))) << "a loading switch refuses the move";
    EXPECT_EQ(game_->curPos, Vec(3, 2));
    EXPECT_EQ(game_->curRoom(), start.get());
    EXPECT_EQ(roomEvents, 0);
    EXPECT_EQ(game_->chapterRoomChangeRecord, trail);
    EXPECT_EQ(game_->lastSaveTag, "before") << "nothing saved: the saved room stays the shown one";
    // Gives a save queued by mistake time to reach the disk, so that the comparison of file times
    // would catch it.
    save::FinishSaveWrites();
    EXPECT_EQ(fs::last_write_time(Game::saveFileFullPath()), savedBefore);

    // Once the switch has loaded the same move goes through.
    manager->SetIsLoading(false);
    EXPECT_TRUE(game_->ChangeRoom(Vec(4, 2)));
    EXPECT_EQ(game_->curRoom(), east.get());
    EXPECT_EQ(roomEvents, 1);
    // The object belongs to the engine, not to the fixture, and would otherwise still be there in
    // the next test.
    engine::DestroyImmediate(go);
}

TEST_F(GameTest, LoadedRecordReentersTheSavedRoomOrGoesHome) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Error, "has no random stream; nothing is built");
    game_->Reset(false, false);
    auto c = GridChapter(2);
    c->set_startRoom(Place<RoomStart>(c, Vec(3, 2), 0));
    Place<RoomNormal>(c, Vec(4, 2), 1);
    game_->ChangeToNewChapter(2);
    ASSERT_TRUE(game_->ChangeRoom(Vec(4, 2)));
    ASSERT_TRUE(Game::Save("UIShop.Ad2Gold", false));

    auto loaded = Game::LoadSaveFile();
    ASSERT_TRUE(loaded);
    // Must come before OnLoaded, which re-enters the room and saves: Save works on the current
    // record.
    Game::SetCurrent(loaded);
    loaded->OnLoaded();
    EXPECT_EQ(Game::curHeroData(), loaded->heroData.get());
    EXPECT_TRUE(loaded->heroData->isFromLoad);
    EXPECT_EQ(loaded->curChapterIndex, 2);
    EXPECT_EQ(loaded->curPos, Vec(4, 2));
    EXPECT_EQ(loaded->lastSaveTag, "Game.ChangeRoom");  // re-entering saved again

    // A record saved in the tutorial chapter has no current room after loading.
    game_->curChapterIndex = 0;
    // game_ is still intact next to the loaded record, but it has to be made current again for
    // Save to write it.
    Game::SetCurrent(game_);
    ASSERT_TRUE(Game::Save("UIShop.Ad2Gold", false));
    auto tutorial = Game::LoadSaveFile();
    ASSERT_TRUE(tutorial);
    Game::SetCurrent(tutorial);
    tutorial->OnLoaded();
    EXPECT_EQ(tutorial->curChapterIndex, -1);
    EXPECT_EQ(tutorial->chapterList.size(), 10u);
    EXPECT_EQ(tutorial->lastSaveTag, "Game.Reset");
}

TEST_F(GameTest, LoadedDeadHeroEndsTheRun) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Error, "has no random stream; nothing is built");
    game_->Reset(false, false);
    auto c = GridChapter(2);
    c->set_startRoom(Place<RoomStart>(c, Vec(3, 2), 0));
    game_->ChangeToNewChapter(2);
    game_->heroData->dead = true;
    ASSERT_TRUE(Game::Save("UIShop.Ad2Gold", false));
    auto loaded = Game::LoadSaveFile();
    ASSERT_TRUE(loaded);
    // Checked before OnLoaded, so that the false further down comes from the new run and not from
    // a flag that was lost in the file.
    ASSERT_TRUE(loaded->heroData->dead);
    Game::SetCurrent(loaded);
    loaded->OnLoaded();
    EXPECT_EQ(loaded->curChapterIndex, -1);
    EXPECT_FALSE(loaded->heroData->dead);
    EXPECT_EQ(loaded->lastSaveTag, "Game.Reset");
}

TEST_F(GameTest, EmptySaveStartsANewRunState) {
    // Zero bytes are a valid protobuf message with every field at its default, so this decodes to
    // a record. OnLoaded then has to supply the hero, the chapters and the statistics.
    auto g = save::DecodeGame("");
    ASSERT_TRUE(g);
    Game::SetCurrent(g);
    g->OnLoaded();
    ASSERT_TRUE(g->heroData);
    EXPECT_EQ(g->chapterList.size(), 10u);
    EXPECT_TRUE(g->playDataStatistics);
}

// Has the three accessors that the fragment methods are used with here. Those methods accept this
// type in place of a table row, so the test needs no loaded table.
struct SliceRow {
    uint32_t rowId;
    int32_t type;
    int32_t unlockCount;
    uint32_t id() const { return rowId; }
    int32_t item_type() const { return type; }
    int32_t unlock_slice_count() const { return unlockCount; }
};

// Three fragments are needed: the item is locked after the first and second and unlocked from the
// third on. The fourth and fifth still raise the count to 5 but do not enter the item a second
// time in curUnlockItemId.
TEST_F(GameTest, FragmentsUnlockOnTheExactCountOnly) {
    const SliceRow three{1021012, 1006, 3};
    EXPECT_TRUE(game_->IsItemSliceLocked(&three));
    for (int i = 1; i <= 5; ++i) {
        game_->AddItemSlice(&three);
        EXPECT_EQ(game_->IsItemSliceLocked(&three), i < 3) << i;
    }
    // A reference, so the size check after the next AddItemSlice sees the live list.
    auto& slices = game_->achievementData->itemSliceDataList;
    ASSERT_EQ(slices.size(), 1u);
    EXPECT_EQ(slices[0]->count, 5);
    EXPECT_TRUE(slices[0]->bUnlock);
    EXPECT_EQ(game_->achievementData->curUnlockItemId, std::vector<uint32_t>{1021012});

    // An item that needs no fragments is unlocked from the start, without an entry in the list.
    const SliceRow free{1021013, 1003, 0};
    EXPECT_FALSE(game_->IsItemSliceLocked(&free));
    const SliceRow notAFragment{21012, 2, 1};
    game_->AddItemSlice(&notAFragment);
    EXPECT_EQ(slices.size(), 1u);
    // A missing row counts as locked. The cast gives the null pointer a row type, which a bare
    // nullptr would not carry.
    EXPECT_TRUE(game_->IsItemSliceLocked(static_cast<const SliceRow*>(nullptr)));
}

// Loads table rows the way the table bundle delivers them: three leading bytes, then the array.
template <class Manager, class Array>
void LoadRows(const Array& rows) {
    // Passes a pointer to the bytes, the same form in which loadBytesAsset hands them to its
    // callback. The manager is a single instance, so the rows stay loaded after the test.
    std::string bytes = "\xEF\xBB\xBF" + rows.SerializeAsString();
    Manager::Instance().OnResLoaded(&bytes);
}

TEST_F(GameTest, TalentNodesAndTheBomb) {
    Table::ATTR_NODE_LEV_ARRAY levels;
    // Node 104 has rows for levels 1 and 2, node 109 for level 1 alone; the node loaded at level 4
    // below relies on that gap.
    for (auto [node, lev, effect] : {std::tuple{104, 1, 50}, {104, 2, 80}, {109, 1, 3}}) {
        auto* row = levels.add_rows();
        row->set_id(node);
        row->set_lev(lev);
        row->set_effect(effect);
    }
    LoadRows<AttrNodeLevTableManager>(levels);

    EXPECT_EQ(game_->GetAttrNodeDataById(104), nullptr);
    BombData plain(game_.get());
    EXPECT_EQ(plain.atk()->Current(), 300);
    EXPECT_EQ(plain.def()->Current(), 0);
    EXPECT_EQ(plain.crit()->Current(), 0);
    EXPECT_EQ(plain.crit_damage()->Current(), 0);
    EXPECT_EQ(plain.damageType(), 2);

    // A loaded node finds its level row; a level without a row steps down to one that has it.
    game_->attrNodeDataList = {std::make_shared<AttrNodeData>(104, 2),
                               std::make_shared<AttrNodeData>(109, 4)};
    // The list was replaced directly, so the lookup by id must be rebuilt before
    // GetAttrNodeDataById can find the nodes. This is also where node 109 goes from level 4 down
    // to 1, the one level it has a row for.
    game_->BuildAtrrNodeDataDic();
    ASSERT_NE(game_->GetAttrNodeDataById(104), nullptr);
    EXPECT_EQ(game_->GetAttrNodeDataById(104)->lev, 2);
    EXPECT_EQ(game_->GetAttrNodeDataById(109)->lev, 1);
    EXPECT_EQ(game_->GetAttrNodeDataById(109)->LevelEffect(), 3);
    BombData strong(game_.get());
    // The base of 300 plus the 80 of node 104 at level 2.
    EXPECT_EQ(strong.atk()->Current(), 380);

    auto node = std::make_shared<AttrNodeData>(106, 1);
    // Adds the node to the list and to the lookup in one go, so no rebuild is needed afterwards.
    game_->UnlockAttrNode(node);
    EXPECT_EQ(game_->GetAttrNodeDataById(106), node.get());
    EXPECT_EQ(game_->attrNodeDataList.size(), 3u);
    EXPECT_EQ(node->LevelEffect(), 0);  // no row was refreshed for it
}

TEST_F(GameTest, FreeHeroesOfTheTableAreOwned) {
    Table::HERO_UNLOCK_ARRAY heroes;
    // CheckInitChar without arguments takes heroes of type 0 with unlock type 1. 100002 fails on
    // the unlock type and 100003 on the type; 100004 qualifies but is already owned, so 100001 is
    // the one added.
    for (auto [id, type, unlock] :
         {std::tuple{100001u, 0, 1}, {100002u, 0, 2}, {100003u, 1, 1}, {100004u, 0, 1}}) {
        auto* row = heroes.add_rows();
        row->set_id(id);
        row->set_type(type);
        row->set_unlock_type(unlock);
    }
    LoadRows<HeroUnlockTableManager>(heroes);
    game_->charLevelDataList.push_back(std::make_shared<CharLevelData>(100004));
    game_->charLevelDataList[0]->level = 2;
    game_->CheckInitChar();
    ASSERT_EQ(game_->charLevelDataList.size(), 2u);
    EXPECT_EQ(game_->charLevelDataList[0]->level, 2);  // an owned hero keeps its level
    EXPECT_EQ(game_->charLevelDataList[1]->id, 100001u);
}

}  // namespace

// The run's streams see the record that is current now, not one captured earlier.
TEST_F(GameTest, RunStreamsReadTheCurrentRecords) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Error, "has no random stream; nothing is built");
    // The same reference is used to the end of the test, so a changed answer comes from the
    // records that are current and not from a new context.
    auto& context = framework::RandomRunContext::Get();
    game_->Reset(false, false);
    // Two fragments picked up: the counter the pickup writes is the one the run's pools read.
    const SliceRow fragment{1031001, 1003, 3};
    game_->AddItemSlice(&fragment);
    game_->AddItemSlice(&fragment);
    auto c = GridChapter(1);
    auto shop = Place<RoomShop>(c, Vec(3, 2), 0);
    c->set_startRoom(shop);
    game_->ChangeToNewChapter(1);
    // Set after the chapter change, because entering chapter 1 counts a try of its own and would
    // move the number.
    game_->tryCount = 3;

    auto hero = std::make_shared<HeroData>();
    hero->itemPoolManager = std::make_shared<ItemPoolManager>();
    // One pool under key 5 with two items: HeroEquipPoolCount counts pools and gives 1, while the
    // size of pool 5 is 2. An unknown key such as 6 gives null.
    hero->itemPoolManager->equipPoolDic.Set(5, {21001, 21012});
    Game::SetCurHeroData(hero);

    EXPECT_EQ(context.TryCount(), 3);
    EXPECT_EQ(context.FragmentCount(1031001), std::optional<int32_t>(2));
    EXPECT_EQ(context.FragmentCount(31001), std::nullopt);  // keyed by fragment row id only
    EXPECT_EQ(context.CurrentRoomSceneType(), int32_t(Room::SCENE_TYPE_SHOP));
    EXPECT_EQ(context.HeroEquipPoolCount(), 1);
    ASSERT_NE(context.HeroEquipPool(5), nullptr);
    EXPECT_EQ(context.HeroEquipPool(5)->size(), 2u);
    EXPECT_EQ(context.HeroEquipPool(6), nullptr);
    context.CountHeroEquipDrop();
    EXPECT_EQ(hero->itemPoolManager->equipDropCount, 1);

    // A new record replaces the old one for the streams at once.
    auto next = std::make_shared<Game>();
    next->tryCount = 7;
    Game::SetCurrent(next);
    // The current hero is a static of its own, so it is cleared separately from the record.
    Game::SetCurHeroData(nullptr);
    EXPECT_EQ(context.TryCount(), 7);
    // The new record has no entry for this fragment, which is reported as no value rather than as
    // a count of zero.
    EXPECT_EQ(context.FragmentCount(1031001), std::nullopt);
    EXPECT_EQ(context.CurrentRoomSceneType(), 0);
    EXPECT_EQ(context.HeroEquipPoolCount(), 0);
    context.CountHeroEquipDrop();  // no hero: nothing to count, no crash
}
