/*
 * Checks the seed log, in which numbers and words gather in the static text sLog and startLog
 * leads to a line in text.txt about two seconds later. The file is opened by a relative name, so
 * the fixture moves each test into its own temporary working folder. Time passes only through
 * RunFrame, which the tests call by way of Make and Seconds.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "tools/seedgen/GenerateSeedManager.h"

using framework::GenerateSeedManager;

namespace {

// Runs each test in an empty working folder with a fresh world and clock.
class SeedLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Engine::Instance().Reset();
        engine::Time::SetTimeScale(1.f);
        previous = std::filesystem::current_path();
        folder = std::filesystem::temp_directory_path() /
                 ("tamble_seedgen_" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::filesystem::current_path(folder);
        // The text is static and would otherwise carry over from the test before.
        GenerateSeedManager::sLog.clear();
    }
    void TearDown() override {
        engine::Engine::Instance().Reset();
        // Leaves the folder before deleting it, because some platforms refuse to remove the
        // current working folder.
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(folder);
    }
    // Takes a frame as 1/40 second: 1.5 seconds make 60 frames. Adding 0.5 before the cast rounds
    // to the nearest count, so a float just below a whole number does not lose a frame.
    static void Seconds(float s) {
        const int frames = static_cast<int>(s * 40.f + 0.5f);
        for (int i = 0; i < frames; ++i) engine::Engine::Instance().RunFrame();
    }
    static std::string ReadText() {
        std::ifstream in("text.txt", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // The frame lets Start run, which creates text.txt, so tests can read the file straight after
    // this call.
    GenerateSeedManager* Make() {
        GenerateSeedManager* m = GenerateSeedManager::Instance();
        engine::Engine::Instance().RunFrame();  // Start
        return m;
    }

    std::filesystem::path previous;
    std::filesystem::path folder;
};

}  // namespace

// A number is closed by a bar and a word by a space, as the growing text shows.
TEST_F(SeedLogTest, CollectsNumbersAndWords) {
    GenerateSeedManager m;
    m.log(12);
    m.log(-3);
    EXPECT_EQ(GenerateSeedManager::sLog, "12|-3|");
    m.Log("seed");
    EXPECT_EQ(GenerateSeedManager::sLog, "12|-3|seed ");
    // The text is shared by every instance.
    GenerateSeedManager other;
    other.log(0);
    EXPECT_EQ(GenerateSeedManager::sLog, "12|-3|seed 0|");
}

TEST_F(SeedLogTest, StartCreatesTheFileOnlyWhenMissing) {
    Make();
    ASSERT_TRUE(std::filesystem::exists("text.txt"));
    EXPECT_EQ(ReadText(), "");

    // Another component starting later leaves an existing file alone.
    std::ofstream("text.txt", std::ios::app) << "old line\n";
    // The second component does not take over Instance either, as the object name checked below
    // shows.
    engine::GameObject::Create("second")->AddComponent<GenerateSeedManager>();
    engine::Engine::Instance().RunFrame();
    EXPECT_EQ(ReadText(), "old line\n");
    EXPECT_EQ(GenerateSeedManager::Instance()->gameObject()->name, "GenerateSeedManager");
}

TEST_F(SeedLogTest, WritesOneLineAfterTwoSeconds) {
    GenerateSeedManager* m = Make();
    m->log(7);
    m->Log("x");
    m->startLog();
    // At 1.5 seconds the line is still pending; the next second brings the total to 2.5 and past
    // the delay.
    Seconds(1.5f);
    EXPECT_EQ(ReadText(), "");
    Seconds(1.0f);
    EXPECT_EQ(ReadText(), "7|x \n");
    EXPECT_EQ(GenerateSeedManager::sLog, "");
    EXPECT_EQ(m->sOut, "");

    m->log(8);
    m->startLog();
    Seconds(2.5f);
    EXPECT_EQ(ReadText(), "7|x \n8|\n");
}

TEST_F(SeedLogTest, TwoStartsWriteTheTextThenAnEmptyLine) {
    GenerateSeedManager* m = Make();
    m->log(1);
    m->startLog();
    Seconds(0.5f);
    // Comes while the first start is still waiting. Both finish within the 3 seconds that follow,
    // but the text is written once, so the second adds a bare line break.
    m->startLog();
    Seconds(3.0f);
    EXPECT_EQ(ReadText(), "1|\n\n");
}
