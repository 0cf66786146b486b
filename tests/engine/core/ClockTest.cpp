// The frame clock with a window: real time, unless a capture step puts the frames on the virtual clock.
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <thread>

#include "engine/core/Display.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"

namespace {

// A window with nothing behind it: the frame loop runs as it does with a real one.
class BlankDisplay : public engine::Display {
public:
    bool hasContext() const override { return false; }
    glm::ivec2 size() const override { return {320, 240}; }
    glm::ivec2 drawableSize() const override { return {320, 240}; }
    void PollEvents(std::vector<engine::InputEvent>&) override {}
    void Clear(float, float, float, float) override {}
    void Swap() override {}
    void Close() override {}
};

class WindowClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Engine::SetDisplayFactory(
            [](const std::string&, int, int) { return std::make_unique<BlankDisplay>(); });
        engine::EngineOptions o;
        o.headless = false;
        ASSERT_TRUE(engine::Engine::Instance().Init(o));
        ASSERT_FALSE(engine::Engine::Instance().headless());
    }
    void TearDown() override {
        engine::Engine::Instance().Shutdown();
        engine::Engine::SetDisplayFactory(nullptr);
    }
    // Frames with a pause between them, as a loaded machine makes them.
    static void SlowFrames(int n) {
        for (int i = 0; i < n; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            engine::Engine::Instance().RunFrame();
        }
    }
};

TEST_F(WindowClockTest, AWindowFollowsRealTimeUntilACaptureStepIsSetAndAResetClearsIt) {
    SlowFrames(3);
    EXPECT_GT(engine::Time::unscaledDeltaTime(), 0.05f) << "a window's frame lasts as long as it took";

    engine::Time::SetCaptureDeltaTime(0.025f);
    SlowFrames(1);
    const float startReal = engine::Time::realtimeSinceStartup();
    const float start = engine::Time::unscaledTime();
    SlowFrames(4);
    EXPECT_FLOAT_EQ(engine::Time::unscaledDeltaTime(), 0.025f);
    EXPECT_NEAR(engine::Time::unscaledTime() - start, 0.1f, 1e-5f) << "four frames of the capture step";
    // Timers on real time (tweens independent of the scale, the long press) see the same clock.
    EXPECT_NEAR(engine::Time::realtimeSinceStartup() - startReal, 0.1f, 1e-5f);

    for (float bad : {-1.f, 0.f, std::numeric_limits<float>::quiet_NaN()}) {
        engine::Time::SetCaptureDeltaTime(bad);
        EXPECT_EQ(engine::Time::captureDeltaTime(), 0.f) << bad;
    }
    engine::Time::SetCaptureDeltaTime(0.025f);
    engine::Engine::Instance().Reset();
    EXPECT_EQ(engine::Time::captureDeltaTime(), 0.f) << "a reset engine's window follows real time again";
    SlowFrames(2);
    EXPECT_GT(engine::Time::unscaledDeltaTime(), 0.05f);
}

// An open-ended headless run holds its frame rate from the first frame's start on: a first frame whose
// work takes longer than a frame sleeps no more after it, and the later frames keep the pace. At 10
// frames a second, held from its start the first frame takes its 150 ms of work, held from its end 250 ms:
// the bound lies half-way, out of reach of a loaded machine's late wake-ups.
TEST(PacedFramesTest, TheFirstFramesWorkCountsTowardsItsOwnFrame) {
    engine::EngineOptions o;
    o.headless = true;
    o.paceHeadless = true;
    o.logToFile = false;
    o.targetFrameRate = 10;
    ASSERT_TRUE(engine::Engine::Instance().Init(o));
    using Clock = std::chrono::steady_clock;
    constexpr auto kWork = std::chrono::milliseconds(150);
    bool worked = false;
    engine::Engine::Instance().AddHook(engine::FramePhase::Input, "test.work", [&] {
        if (worked) return;
        worked = true;
        std::this_thread::sleep_for(kWork);
    });
    const auto start = Clock::now();
    engine::Engine::Instance().RunFrame();
    const auto first = Clock::now() - start;
    for (int i = 0; i < 4; ++i) engine::Engine::Instance().RunFrame();
    const auto five = Clock::now() - start;
    engine::Engine::Instance().Shutdown();
    engine::Engine::Instance().Reset();
    EXPECT_LT(first, std::chrono::milliseconds(200));
    EXPECT_GE(five, std::chrono::milliseconds(499)) << "five frames at 10 a second";
}

}  // namespace
