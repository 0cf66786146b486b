// The game clock: the scale pushed into the engine, the slow-motion clips, pause and resume, the bullet
// time's end handler delivered exactly once, cooldown timers and delayed objects.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/anim/AnimationLibrary.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "framework/avatar/CreatureComponents.h"
#include "monsters/CoolDownTimer.h"
#include "monsters/TimeManager.h"

using namespace Tamble;

namespace {

class TimeManagerTest : public testing::Test {
protected:
    void SetUp() override {
        engine::Engine::Instance().Reset();
        engine::AnimationLibrary::Clear();
        // The time scale is global to the engine, so it is put back to 1 both before and after
        // each test.
        engine::Time::SetTimeScale(1.f);
        engine::AnimationSystem::InstallHook();
        framework::RegisterCreatureComponents();
        // Builds a clip as JSON text whose curve keeps the scale at `low` until `hold` seconds and
        // reaches 1 at `back`: HurtSlowTime stays at 0.3 for 0.2 s and is at full speed by 0.3 s.
        auto clip = [](const char* name, float low, float hold, float back) {
            return nlohmann::json{{"name", name},
                                  {"curves",
                                   {{{"type", "TimeManager"},
                                     {"property", "timeScale"},
                                     {"curve", {{"keys", {{0, low}, {hold, low}, {back, 1}}}}}}}}}
                .dump();
        };
        // The Animation runs on unscaled time, so a clip that slows the game clock does not
        // stretch its own length, and it plays nothing until a test asks.
        nlohmann::json t = {{"name", "TimeManager"},
                            {"components",
                             {{{"type", "Transform"}},
                              {{"type", "TimeManager"},
                               {"hurtSlowTimeClip", clip("HurtSlowTime", 0.3f, 0.2f, 0.3f)},
                               {"bulletTimeClip", clip("BulletTime", 0.2f, 0.8f, 1.0f)}},
                              {{"type", "Animation"},
                               {"clips", {"HurtSlowTime", "BulletTime"}},
                               {"playAutomatically", false},
                               {"unscaledTime", true}}}}};
        tm = engine::Instantiate(engine::Template(t), nullptr)->GetComponent<TimeManager>();
        ASSERT_NE(tm, nullptr);
    }
    void TearDown() override {
        engine::Time::SetTimeScale(1.f);
        engine::Engine::Instance().Reset();
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) engine::Engine::Instance().RunFrame();
    }
    // The handler keeps the pointer, so the counter must live until the last call can come; the
    // handler also checks that it is given the bullet time clip's name.
    TimeManager::OnBulletTimeEnd Counter(int* n) {
        return [n](engine::GameObject*, const std::string& clip) {
            EXPECT_EQ(clip, "BulletTime");
            ++*n;
        };
    }
    TimeManager* tm = nullptr;
};

TEST_F(TimeManagerTest, TheScaleAndItsFixedStepReachTheEngine) {
    tm->SetTimeScale(0.5f);
    Frames(1);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.5f);
    EXPECT_FLOAT_EQ(engine::Time::fixedDeltaTime(), 0.01f);
}

TEST_F(TimeManagerTest, PauseStopsTheSlowMotionAndResumeGoesBackToOne) {
    tm->HurtSlowTime();
    // Two frames are 0.05 s, well inside the 0.2 s the clip holds 0.3.
    Frames(2);
    EXPECT_NEAR(tm->timeScale, 0.3f, 1e-4f);
    tm->Pause();
    EXPECT_EQ(tm->timeScale, 0.f);
    // 20 frames are 0.5 s, longer than the whole 0.3 s clip, so a clip still running would have
    // brought the scale back to 1 by now.
    Frames(20);
    EXPECT_EQ(tm->timeScale, 0.f) << "the clip no longer runs";
    // Pauses do not add up: after two of them a single Resume gives 1, and a further Resume
    // changes nothing.
    tm->Pause();
    EXPECT_EQ(tm->timeScale, 0.f);
    tm->Resume();
    EXPECT_EQ(tm->timeScale, 1.f);
    tm->Resume();
    EXPECT_EQ(tm->timeScale, 1.f);
}

TEST_F(TimeManagerTest, TheBulletTimeHandlerComesOnceWhicheverWayTheClipEnds) {
    struct Case {
        const char* what;
        std::function<void()> cut;  // what happens 5 frames in
        int atCut;                  // handler calls right after the cut
        int atEnd;                  // after everything has run out
    };
    int other = 0;
    // A hit or a second bullet time ends the first one on the spot, so its handler is called
    // during the cut. A pause only leaves the call owed, and it must have come by the end of the
    // case.
    const Case cases[] = {
        {"runs out", [] {}, 0, 1},
        {"cut by a hit's slow motion", [&] { tm->HurtSlowTime(); }, 1, 1},
        {"cut by a pause, resumed", [&] { tm->Pause(); }, 0, 1},
        {"cut by a second bullet time", [&] { tm->BulletTime(Counter(&other)); }, 1, 1},
    };
    for (const Case& c : cases) {
        int n = 0;
        // Reset for every case, so the check after the loop sees only the last one; the second
        // bullet time has to stay last in the table.
        other = 0;
        tm->Resume();
        tm->BulletTime(Counter(&n));
        // 5 frames are 0.125 s, inside the 0.8 s hold, so the cut always lands on a running clip.
        Frames(5);
        EXPECT_EQ(n, 0) << c.what;
        c.cut();
        EXPECT_EQ(n, c.atCut) << c.what;
        Frames(60);  // 1.5 s of real time: any clip has run out
        // The repeated Resume with frames between gives a handler delivered twice the chance to
        // show up in the count.
        tm->Resume();
        Frames(2);
        tm->Resume();
        EXPECT_EQ(n, c.atEnd) << c.what;
    }
    EXPECT_EQ(other, 1) << "the second bullet time's own handler, at its end";
    EXPECT_FALSE(tm->bulletTimePending());
}

TEST_F(TimeManagerTest, ACoolDownIsReadyAgainAtItsIntervalAndDelayedObjectsAppearLate) {
    // This makes a frame 0.025 s, the step the frame counts below rely on.
    Frames(400);  // game time 10 s
    CoolDownTimer timer(2.f);
    ASSERT_NEAR(engine::Time::time(), 10.f, 1e-3f);
    // A timer that was never reset is ready; Reset starts the interval.
    EXPECT_TRUE(timer.IsEnabled());
    timer.Reset();
    EXPECT_FALSE(timer.IsEnabled());
    // 79 frames are 1.975 s, just short of the 2 s interval; the 80th completes it.
    Frames(79);
    CoolDownManager::Instance().Update();
    EXPECT_FALSE(timer.IsEnabled());
    Frames(1);  // 12 s
    CoolDownManager::Instance().Update();
    EXPECT_TRUE(timer.IsEnabled());

    auto* go = engine::GameObject::Create("late");
    auto* child = engine::GameObject::Create("part");
    // Parented before the Delay is added, since the child is expected to be switched off and on
    // together with its parent.
    child->transform()->SetParent(go->transform(), false);
    go->AddComponent<Delay>()->delayTime = 0.5f;
    Frames(1);
    EXPECT_FALSE(go->activeSelf());
    EXPECT_FALSE(child->activeSelf());
    // With the frame above this makes 22 frames, 0.55 s, just past the 0.5 s delay.
    Frames(21);
    EXPECT_TRUE(go->activeSelf());
    EXPECT_TRUE(child->activeSelf());
}

}  // namespace
