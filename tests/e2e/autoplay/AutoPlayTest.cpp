// The automated player's own checks: a seed and the same input replay to the same save file, byte for
// byte; and how it tells CJK text on screen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "framework/avatar/AvatarResourceBase.h"
#include "tests/e2e/autoplay/AutoPlayReport.h"

namespace {

using namespace autoplay;

std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class AutoPlay : public ::testing::Test {
protected:
    void SetUp() override {
        opt.package = fs::path(TAMBLE_BINARY_DIR) / "package";
        if (!fs::exists(opt.package / "boot" / "boot_scene.json")) GTEST_SKIP() << "package not built";
        base = fs::temp_directory_path() / ("tamble_autoplay_test_" + std::to_string(::getpid()));
    }
    void TearDown() override { fs::remove_all(base); }
    Options opt;
    fs::path base;
};

// Two processes, as two players starting the game: the same seed and input, the same save file.
TEST_F(AutoPlay, TheSameSeedAndInputGiveTheSameSaveFileAfterTheSameFrames) {
    // Through the title and the story into chapter 0, a few rooms in.
    std::string saves[2];
    nlohmann::json reports[2];
    for (int i = 0; i < 2; ++i) {
        const fs::path data = base / ("replay" + std::to_string(i)),
                       report = base / ("report" + std::to_string(i) + ".json");
        const std::string cmd = std::string(AUTOPLAY_EXE) + " --seed 5 --runs 1 --frames 3000 --data " +
                                data.string() + " --report " + report.string() + " > " +
                                (base / "log.txt").string() + " 2>&1";
        fs::create_directories(base);
        std::system(cmd.c_str());
        saves[i] = Bytes(data / "TambleSave.save");
        reports[i] = nlohmann::json::parse(Bytes(report), nullptr, false);
        ASSERT_TRUE(reports[i].is_object()) << "no report, see " << base / "log.txt";
    }
    ASSERT_FALSE(saves[0].empty()) << "nothing was saved";
    EXPECT_EQ(reports[0].value("frames", 0), 3000);
    int rooms = 0;
    for (const auto& [kind, n] : reports[0]["roomsByKind"].items()) rooms += n.get<int>();
    EXPECT_GE(rooms, 3) << "the session never got far from the first room";
    EXPECT_TRUE(reports[0]["faults"].empty()) << reports[0]["faults"].dump();
    EXPECT_EQ(saves[0].size(), saves[1].size());
    EXPECT_TRUE(saves[0] == saves[1]) << "the replay wrote another save file";
    EXPECT_EQ(reports[0]["roomsByKind"], reports[1]["roomsByKind"]);
    EXPECT_EQ(reports[0]["reach"], reports[1]["reach"]);
}

// One player quits mid-chapter in the second run and continues, another plays straight through: the
// continue brings back the chapter the run was in, room for room, and the rooms they both entered
// before the quit came with the same pickups. The frames are a safety net: both sessions end with
// their second run (seed 3: about 13000 frames), and the continued one must have played rooms after
// its continue.
TEST_F(AutoPlay, AContinuedRunKeepsTheChapterOfOnePlayedStraightThrough) {
    nlohmann::json reports[2];
    const char* how[2] = {" --no-quit", " --continue-after 400"};
    // The two players at once: each is a whole session of two runs.
    std::string both;
    fs::create_directories(base);
    for (int i = 0; i < 2; ++i)
        both += std::string(AUTOPLAY_EXE) + " --seed 3 --runs 2 --frames 30000" + how[i] + " --report " +
                (base / ("continue" + std::to_string(i) + ".json")).string() + " > " +
                (base / ("log" + std::to_string(i) + ".txt")).string() + " 2>&1 & ";
    std::system((both + "wait").c_str());
    for (int i = 0; i < 2; ++i) {
        reports[i] =
            nlohmann::json::parse(Bytes(base / ("continue" + std::to_string(i) + ".json")), nullptr, false);
        ASSERT_TRUE(reports[i].is_object())
            << "no report, see " << base / ("log" + std::to_string(i) + ".txt");
    }
    const nlohmann::json &straight = reports[0], &continued = reports[1];
    ASSERT_EQ(continued.value("continues", 0), 1) << "the second player never quit";
    EXPECT_TRUE(continued["faults"].empty()) << continued["faults"].dump();
    EXPECT_GT(continued["roomLog"].size(), continued.value("roomsAtQuit", 0u))
        << "no room entered after the continue";
    int chapters = 0;
    for (const auto& [chapter, grid] : straight["layouts"].items()) {
        if (!continued["layouts"].contains(chapter)) continue;
        ++chapters;
        EXPECT_EQ(grid, continued["layouts"][chapter]) << chapter;
    }
    EXPECT_GE(chapters, 3) << "too few chapters in common";
    for (const auto& [room, log] : straight["roomLog"].items()) {
        if (!continued["roomLog"].contains(room)) continue;
        EXPECT_EQ(log.front(), continued["roomLog"][room].front()) << room << " is of another kind";
        if (room.rfind("run 0", 0) == 0) {
            EXPECT_EQ(log, continued["roomLog"][room]) << room;
        }
    }
}

// Two new players one after the other in one process (the way the tests boot): each one's save goes
// to its own data folder.
TEST_F(AutoPlay, ASecondBootOnAnotherDataFolderSavesThere) {
    opt.seed = 2;
    opt.runs = 1;
    opt.quitMidRun = false;
    opt.frameLimit = 40 * 40;  // the title, the story, the first room
    std::string saves[2];
    for (int i = 0; i < 2; ++i) {
        opt.data = base / ("player" + std::to_string(i));
        const Result r = PlayFresh(opt);
        EXPECT_GE(RoomCount(r), 1) << "player " << i << " never reached the first room";
        saves[i] = Bytes(opt.data / "TambleSave.save");
    }
    EXPECT_FALSE(saves[0].empty());
    EXPECT_FALSE(saves[1].empty()) << "the second player's save went elsewhere";
}

// The same player twice in one process: the second boot keeps the first one's table rows and still
// comes to the title on the same frame, and nothing of the first session's fights is left over for
// the second (its damage numbers, the effect and sound caches), so it plays the same frames into the
// same save file.
TEST_F(AutoPlay, ASecondSessionInOneProcessPlaysLikeTheFirst) {
    opt.seed = 5;
    opt.runs = 1;
    opt.quitMidRun = false;
    opt.frameLimit = 3000;  // a few rooms in
    Result results[2];
    std::string saves[2];
    for (int i = 0; i < 2; ++i) {
        opt.data = base / ("session" + std::to_string(i));
        results[i] = PlayFresh(opt);
        saves[i] = Bytes(opt.data / "TambleSave.save");
        // The session's engine is gone: so are the effects and sounds it loaded.
        EXPECT_TRUE(framework::AvatarResourceBase::fxTemplateDic.empty()) << "session " << i;
        ASSERT_TRUE(results[i].reach.contains("sound")) << "session " << i << " played no sound";
        for (const auto& [clip, n] : results[i].reach["sound"].items())
            EXPECT_FALSE(framework::AvatarResourceBase::ClipLoaded(clip))
                << clip << " outlived session " << i;
    }
    ASSERT_GT(results[0].titleFrame, 0) << "the title never stood";
    EXPECT_EQ(results[0].titleFrame, results[1].titleFrame);
    ASSERT_GE(RoomCount(results[0]), 3) << "the session never got far from the first room";
    EXPECT_EQ(results[0].roomLog, results[1].roomLog);
    EXPECT_EQ(results[0].reach, results[1].reach);
    EXPECT_FALSE(saves[0].empty());
    EXPECT_TRUE(saves[0] == saves[1]) << "the second session wrote another save file";
}

// A tentacle standing in the way between the hero and the next door: the player walks round it (it
// went to and fro against it until it counted itself stuck).
TEST_F(AutoPlay, ATentacleInTheWayIsWalkedRound) {
    opt.seed = 3;
    opt.runs = 1;
    opt.quitMidRun = false;
    opt.keepAlive = true;
    opt.onlyChapter = 6;
    opt.frameLimit = 40 * 60 * 4;
    opt.data = base / "tentacle";
    const Result r = PlayFresh(opt);
    EXPECT_TRUE(r.faults.empty()) << r.faults.front();
    EXPECT_FALSE(r.stuck) << r.stuckWhere;
    EXPECT_GE(RoomCount(r), 6) << "it got past the tentacle's room";
}

// The way a run is won, as a tester plays it: with the developer panel's strength and its card to
// each boss, the last chapter's boss falls, the cleared result shows, its close leads through the
// chapter change home, and the player counts a victory (not a death) from what the screens showed.
TEST_F(AutoPlay, AStrongHeroWhoClearsTheLastChapterComesHomeVictorious) {
    opt.seed = 9;
    opt.runs = 1;
    opt.quitMidRun = false;
    opt.devStrong = true;
    opt.onlyChapter = 6;  // the last chapter of a player who never cleared one
    opt.frameLimit = 40 * 60 * 8;
    opt.data = base / "victory";
    const Result r = PlayFresh(opt);
    EXPECT_TRUE(r.faults.empty()) << r.faults.front();
    EXPECT_FALSE(r.stuck) << r.stuckWhere;
    EXPECT_EQ(r.victories, 1);
    EXPECT_EQ(r.deaths, 0);
    ASSERT_TRUE(r.reach.contains("window"));
    for (const char* w : {"UIPlayData", "ChapterChange", "Home"})
        EXPECT_TRUE(r.reach["window"].contains(w)) << w << " never showed";
    int bossRooms = 0;
    for (const auto& [room, rows] : r.bossRooms) bossRooms += room.find("chapter 6") != std::string::npos;
    EXPECT_EQ(bossRooms, 1) << "the last chapter's boss room was never fought in";
}

TEST(AutoPlayScreen, CjkIsToldFromOtherText) {
    const std::pair<const char*, bool> cases[] = {
        {"Attack", false},       {"", false},
        {"攻击", true},          {"Gold: 200", false},
        {"x\u3001y", true},      {"\u00e9t\u00e9", false},
        {"\uff01", true},        {"\xf0\xa0\x80\x80", true},
        {"\xe2\x80\x94", false},
    };
    for (const auto& [text, cjk] : cases) EXPECT_EQ(HasCjk(text), cjk) << text;
}

}  // namespace
