/*
 * Checks that Engine::Reset returns the engine's modules to their defaults and runs the callbacks
 * held by ResetRegistry. One test dirties a module, resets and checks it, module by module; the
 * other follows the order, replacement, failure and removal of registered callbacks. The fixture
 * also resets before and after each test, so callbacks must not outlive what they capture.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/anim/AnimationLibrary.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/tween/DOTween.h"
#include "framework/core/TimeManagerBase.h"
#include "tests/support/LogRule.h"

using namespace engine;

namespace {

class EngineResetTest : public ::testing::Test {
protected:
    void SetUp() override { Engine::Instance().Reset(); }
    void TearDown() override { Engine::Instance().Reset(); }
};

// Only its address matters here, as something to install, so it ignores the scale.
struct RecordingManager : framework::ITimeManager {
    void SetTimeScale(float) override {}
};

// Each module leaves state behind that a later test would trip over; Engine::Reset alone clears it.
TEST_F(EngineResetTest, ClearsTheStateOfEveryModule) {
    // One function dirties the module and the other tells whether the reset undid it; the name
    // labels a failure.
    struct Case {
        const char* module;
        std::function<void()> leave;
        std::function<bool()> cleared;
    };
    // Static, so the lambdas can use both without capturing, and a ten-second tween or an
    // installed manager never refers to a dead local.
    static float tweened = 0.f;
    static RecordingManager manager;
    const Case cases[] = {
        {"tweens",
         [] {
             DOTween::defaultEaseType = Ease::Linear;
             DOTween::To([](const float& v) { tweened = v; }, 0.f, 1.f, 10.f);
         },
         [] { return DOTween::TotalActiveTweens() == 0 && DOTween::defaultEaseType == Ease::OutQuad; }},
        {"input",
         [] {
             Input::GetKey(KeyCode::Space);  // the first read installs the input hook
             ScriptedInput::PressKey(KeyCode::Space);
             Engine::Instance().RunFrame();
             Engine::Instance().RunFrame();
             // Proves the key really reads as held before the reset, or the check afterwards would
             // pass for nothing. A fatal assertion here leaves only this lambda; the loop goes on.
             ASSERT_TRUE(Input::GetKey(KeyCode::Space));
         },
         [] { return !Input::GetKey(KeyCode::Space); }},
        {"animation library", [] { AnimationLibrary::AddCurve("Fade", AnimationCurve::Linear(0, 0, 1, 1)); },
         [] { return AnimationLibrary::FindCurve("Fade") == nullptr; }},
        {"physics", [] { Physics::SetGravity({0, -1, 0}); }, [] { return Physics::gravity().y == -9.81f; }},
        {"time manager", [] { framework::TimeManagerBase::SetManager(&manager); },
         [] { return framework::TimeManagerBase::manager() == nullptr; }},
    };
    for (const Case& c : cases) {
        c.leave();
        Engine::Instance().Reset();
        EXPECT_TRUE(c.cleared()) << c.module;
    }
}

TEST_F(EngineResetTest, RunsRegisteredResetsInOrderAndSurvivesOneThatThrows) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Error, "reset test.broken failed: broken reset");
    std::vector<std::string> ran;
    ResetRegistry::Add("test.first", [&] { ran.push_back("first"); });
    ResetRegistry::Add("test.broken", [] { throw std::runtime_error("broken reset"); });
    ResetRegistry::Add("test.second", [&] { ran.push_back("second"); });
    ResetRegistry::Add("test.first", [&] { ran.push_back("first again"); });  // replaced in place
    {
        Log::Capture log;
        Engine::Instance().Reset();
        EXPECT_EQ(log.Count(LogLevel::Error), 1);
        EXPECT_TRUE(log.Contains(LogLevel::Error, "broken reset"));
    }
    // The replacement kept the first slot, so it runs ahead of "second" and the original callback
    // not at all; "second" still runs after the one that threw.
    EXPECT_EQ(ran, (std::vector<std::string>{"first again", "second"}));
    // The callbacks refer to the local vector, and TearDown resets once more after it is gone, so
    // they must be removed here.
    for (const char* key : {"test.first", "test.broken", "test.second"}) EXPECT_TRUE(ResetRegistry::Remove(key));
    ran.clear();
    Engine::Instance().Reset();
    EXPECT_TRUE(ran.empty());
}

}  // namespace
