/*
 * Pins down when routines, fixed steps, delayed calls and frame hooks run. Time comes from the
 * virtual clock, which adds 0.025 s per frame, so expectations are exact frame numbers rather than
 * durations. A routine runs up to its first co_await inside StartCoroutine and is then resumed by
 * RunFrame, which tests drive through Frames. The routines report through pointers to the test's
 * locals, and the tests also check that a routine ends with its object, by StopCoroutine or by an
 * exception. The last part checks that waits release what they capture.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/core/ComponentRegistry.h"
#include "support/ProbeTypes.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"
#include "tests/support/LogRule.h"

using namespace engine;

namespace {

class Host : public MonoBehaviour {};

// A custom wait needs only keepWaiting, asked once per frame. Countdown{3} counts to 2 and 1,
// which keep waiting, and to 0 in frame 3, which resumes; asking more often would shorten the
// wait.
struct Countdown {
    int left;
    bool keepWaiting() { return --left > 0; }
};

enum class Wait { NextFrame, EndOfFrame, FixedStep, Seconds, Realtime, Until, While, Custom, Child };

// Two waits of one frame each, so started in frame 0 it ends in frame 2.
Routine Child(std::int64_t* endedAt) {
    co_await NextFrame{};
    co_await NextFrame{};
    *endedAt = Time::frameCount();
}

// Starts before the first frame (frame 0), awaits once and records the frame in which it went on.
Routine WaitOnce(Wait kind, std::int64_t* resumedAt, bool* flag, std::int64_t* childEnd) {
    // The pointers lead to the caller's variables, which must outlive the steps of this routine.
    switch (kind) {
        case Wait::NextFrame:
            co_await NextFrame{};
            break;
        case Wait::EndOfFrame:
            co_await EndOfFrame{};
            break;
        case Wait::FixedStep:
            co_await NextFixedStep{};
            break;
        case Wait::Seconds:
            co_await WaitForSeconds{0.1f};
            break;
        case Wait::Realtime:
            co_await WaitForSecondsRealtime{0.1f};
            break;
        case Wait::Until: {
            WaitUntil until{[flag] { return *flag; }};
            co_await until;
            break;
        }
        case Wait::While: {
            // The condition is the negation of the one above: with the flag already true, both
            // waits end at their first test.
            WaitWhile whileNot{[flag] { return !*flag; }};
            co_await whileNot;
            break;
        }
        case Wait::Custom:
            co_await Countdown{3};
            break;
        case Wait::Child:
            co_await Child(childEnd);
            break;
    }
    *resumedAt = Time::frameCount();
}

struct TimingCase {
    const char* name;
    Wait wait;
    float scale;
    std::int64_t expectedFrame;  // -1: still waiting after 200 frames
};

// Joins the engine reset of EngineTest with a table row per test, so each row starts again at
// frame 0.
class RoutineTiming : public EngineTest, public ::testing::WithParamInterface<TimingCase> {};

TEST_P(RoutineTiming, ResumesInTheDocumentedFrame) {
    const TimingCase& c = GetParam();
    Time::SetTimeScale(c.scale);
    // The step shrinks with the scale. At 0.5 a frame brings 0.0125 s of game time, which still
    // covers a step of 0.01, so the fixed wait ends in frame 1 as at full scale.
    Time::SetFixedDeltaTime(0.02f * c.scale);
    Host* host = GameObject::Create("host")->AddComponent<Host>();
    // -1 stands for not resumed yet, and is also what a case expects whose wait must not end.
    std::int64_t resumedAt = -1, childEnd = -1;
    bool flag = true;  // Until/While: already satisfied, still first tested in the next frame
    host->StartCoroutine(WaitOnce(c.wait, &resumedAt, &flag, &childEnd));
    EXPECT_EQ(resumedAt, -1) << "nothing resumes inside StartCoroutine";
    // Stops as soon as the routine has gone on; the cap of 200 ends the cases in which scaled time
    // stands still.
    for (int i = 0; i < 200 && resumedAt < 0; ++i) Frames(1);
    EXPECT_EQ(resumedAt, c.expectedFrame);
    if (c.wait == Wait::Child) {
        EXPECT_EQ(childEnd, resumedAt) << "the waiting routine goes on in the same step";
    }
}

// One frame is 1/40 s of unscaled time; 0.1 s of game time is 4 frames at scale 1 and 8 at 0.5.
INSTANTIATE_TEST_SUITE_P(Waits, RoutineTiming,
                         ::testing::Values(TimingCase{"NextFrame", Wait::NextFrame, 1.f, 1},
                                           TimingCase{"NextFrameScale0", Wait::NextFrame, 0.f, 1},
                                           TimingCase{"EndOfFrame", Wait::EndOfFrame, 1.f, 1},
                                           TimingCase{"FixedStep", Wait::FixedStep, 1.f, 1},
                                           TimingCase{"FixedStepScaleHalf", Wait::FixedStep, 0.5f, 1},
                                           TimingCase{"FixedStepScale0", Wait::FixedStep, 0.f, -1},
                                           TimingCase{"Seconds", Wait::Seconds, 1.f, 4},
                                           TimingCase{"SecondsScaleHalf", Wait::Seconds, 0.5f, 8},
                                           TimingCase{"SecondsScale0", Wait::Seconds, 0.f, -1},
                                           TimingCase{"RealtimeScaleHalf", Wait::Realtime, 0.5f, 4},
                                           TimingCase{"RealtimeScale0", Wait::Realtime, 0.f, 4},
                                           TimingCase{"Until", Wait::Until, 1.f, 1},
                                           TimingCase{"While", Wait::While, 1.f, 1},
                                           TimingCase{"Custom", Wait::Custom, 1.f, 3},
                                           TimingCase{"Child", Wait::Child, 1.f, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

class Counter : public MonoBehaviour {
public:
    int fixed = 0;
    void FixedUpdate() override { ++fixed; }
};

// Start has to come before the fixed steps as well as before Update, so that FixedUpdate can rely
// on what Start prepared.
TEST_F(EngineTest, StartRunsBeforeTheFirstFixedUpdate) {
    struct Order : MonoBehaviour {
        std::vector<std::string> calls;
        void Start() override { calls.push_back("Start"); }
        void FixedUpdate() override { calls.push_back("Fixed"); }
        void Update() override { calls.push_back("Update"); }
    };
    Order* o = GameObject::Create("o")->AddComponent<Order>();
    Frames(1);  // 0.025 s: one fixed step
    EXPECT_EQ(o->calls, (std::vector<std::string>{"Start", "Fixed", "Update"}));
}

TEST_F(EngineTest, FixedStepsFollowScaledTimeAndStopAtScaleZero) {
    Counter* c = GameObject::Create("c")->AddComponent<Counter>();
    Frames(1);  // Start runs after this frame's fixed steps
    c->fixed = 0;
    struct Case {
        float scale;
        int frames;
        int steps;
    };
    // Scale 1 with step 0.02: 40 frames = 1 s = 50 steps; scale 0.5 with step 0.01: 0.5 s = 50 steps.
    for (Case k : {Case{1.f, 40, 50}, Case{0.5f, 40, 50}, Case{0.f, 40, 0}}) {
        Time::SetTimeScale(k.scale);
        // Scale 0 keeps the normal step, since multiplying would ask for a step of length 0.
        Time::SetFixedDeltaTime(k.scale > 0 ? 0.02f * k.scale : 0.02f);
        c->fixed = 0;
        Frames(k.frames);
        // One step of tolerance: time left over from the case before, or rounding, can move a step
        // across the boundary.
        EXPECT_NEAR(c->fixed, k.steps, 1) << "scale " << k.scale;
    }
}

// Notes a frame before each wait, so the first entry is made inside StartCoroutine and one more
// follows per frame. It has no end of its own and must be stopped from outside.
Routine Loop(std::vector<std::int64_t>* frames) {
    for (;;) {
        frames->push_back(Time::frameCount());
        co_await NextFrame{};
    }
}

TEST_F(EngineTest, RoutinesStopWithTheirObjectButNotWithTheComponentSwitch) {
    GameObject* go = GameObject::Create("go");
    Host* host = go->AddComponent<Host>();
    std::vector<std::int64_t> frames;
    RoutineHandle h = host->StartCoroutine(Loop(&frames));
    Frames(2);
    host->SetEnabled(false);
    Frames(1);
    EXPECT_TRUE(Routines::IsRunning(h)) << "SetEnabled(false) keeps routines";
    go->SetActive(false);
    EXPECT_FALSE(Routines::IsRunning(h));
    // Remembered after the stop, so any later growth would mean that the old routine was still
    // being resumed.
    size_t seen = frames.size();
    go->SetActive(true);
    Frames(2);
    EXPECT_EQ(frames.size(), seen) << "reactivating does not restart a stopped routine";

    RoutineHandle h2 = host->StartCoroutine(Loop(&frames));
    DestroyImmediate(host);
    EXPECT_FALSE(Routines::IsRunning(h2));
    // A frame after the owner is gone: a routine still scheduled would now run for a destroyed
    // component.
    Frames(1);
}

TEST_F(EngineTest, StartingARoutineOnAnInactiveObjectIsRefused) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Error, "Routine not started: Host on");
    GameObject* go = GameObject::Create("sleeper");
    Host* host = go->AddComponent<Host>();
    go->SetActive(false);
    std::vector<std::int64_t> frames;
    Log::Capture cap;
    // The handle tests false when the start is refused. Calling Loop only creates the routine; the
    // empty list below shows that not even the part before its first wait ran.
    EXPECT_FALSE(host->StartCoroutine(Loop(&frames)));
    EXPECT_TRUE(frames.empty());
    EXPECT_TRUE(cap.Contains(LogLevel::Error, "sleeper"));
}

// Counts to 1 inside StartCoroutine and to 2 in frame 1, then throws, so the exception arises
// while the frame is resuming routines.
Routine Failing(int* steps) {
    ++*steps;
    co_await NextFrame{};
    ++*steps;
    throw std::runtime_error("broken routine");
}

TEST_F(EngineTest, AnExceptionEndsOnlyItsRoutineAndNamesTheOwner) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Error, "ended by an exception: broken routine");
    Host* host = GameObject::Create("Owner")->AddComponent<Host>();
    int steps = 0;
    std::vector<std::int64_t> frames;
    RoutineHandle bad = host->StartCoroutine(Failing(&steps));
    // Started after the failing one, so it shows that the remaining routines still get their turn.
    RoutineHandle good = host->StartCoroutine(Loop(&frames));
    Log::Capture cap;
    Frames(3);
    EXPECT_EQ(steps, 2);
    EXPECT_FALSE(Routines::IsRunning(bad));
    EXPECT_TRUE(Routines::IsRunning(good));
    // One entry at the start plus one for each of three frames.
    EXPECT_EQ(frames.size(), 4u);
    EXPECT_TRUE(cap.Contains(LogLevel::Error, "broken routine"));
    EXPECT_TRUE(cap.Contains(LogLevel::Error, "Host on /Owner"));
}

// Takes a pointer to the handle because the handle is assigned only after StartCoroutine returns.
// The first wait is therefore needed: without it *self would be read while still empty.
Routine StopsItself(MonoBehaviour* host, RoutineHandle* self, bool* after) {
    co_await NextFrame{};
    host->StopCoroutine(*self);
    co_await NextFrame{};
    *after = true;
}

TEST_F(EngineTest, ARoutineStoppedFromInsideTakesNoFurtherStep) {
    Host* host = GameObject::Create("h")->AddComponent<Host>();
    RoutineHandle self;
    bool after = false;
    self = host->StartCoroutine(StopsItself(host, &self, &after));
    Frames(4);
    EXPECT_FALSE(after);
    // A stopped routine must leave the list altogether, not just stay there unresumed.
    EXPECT_EQ(Routines::Count(), 0);
}

// Delayed calls resolve names through the registry.
class Delayed : public MonoBehaviour {
public:
    std::vector<std::int64_t> fired;
    // Records the frame number, so a test sees both when the call came and how often.
    void Fire() { fired.push_back(Time::frameCount()); }
};
TAMBLE_REGISTER_COMPONENT(Delayed);
TAMBLE_REGISTER_OPERATION(Delayed, Fire);

TEST_F(EngineTest, DelayedCallsByNameFireOnGameTimeAndCanBeCancelled) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Error,
                                          "Invoke: Delayed has no operation 'Missing'");
    Delayed* d = GameObject::Create("d")->AddComponent<Delayed>();
    d->Invoke("Fire", 0.1f);
    EXPECT_TRUE(d->IsInvoking("Fire"));
    // 0.1 s is 4 frames of 0.025 s. The fifth frame shows that the call fires once and does not
    // repeat.
    Frames(5);
    EXPECT_EQ(d->fired, (std::vector<std::int64_t>{4}));
    EXPECT_FALSE(d->IsInvoking("Fire"));

    d->Invoke("Fire", 0.05f);
    d->CancelInvoke("Fire");
    EXPECT_FALSE(d->IsInvoking("Fire"));
    // 0.05 s would be due after 2 frames, so five are enough to show that the cancelled call stays
    // away.
    Frames(5);
    EXPECT_EQ(d->fired.size(), 1u);

    Log::Capture cap;
    // The name is checked in the call itself: the error is there before another frame runs.
    d->Invoke("Missing", 0.f);
    EXPECT_TRUE(cap.Contains(LogLevel::Error, "Missing"));

    Time::SetTimeScale(0.f);
    d->Invoke("Fire", 0.f);
    Frames(1);
    EXPECT_EQ(d->fired.size(), 2u) << "a zero delay fires in the next frame even when time stands still";
}

// Messages by name reach every component that registered the operation, with its argument.
class Skill : public MonoBehaviour {
public:
    std::vector<std::string> got;
    void OnSkillPause() { got.push_back("pause"); }
    // Writes tenths as a whole number, 1.5 as "speed 15", which keeps the expected text free of
    // decimals.
    void Speed(float f) { got.push_back("speed " + std::to_string(static_cast<int>(f * 10))); }
};
// Registers no operation. It sits between the two Skills so that the message has to pass over it
// and still reach the second one.
class Bystander : public MonoBehaviour {};
TAMBLE_REGISTER_COMPONENT(Skill);
TAMBLE_REGISTER_OPERATION(Skill, OnSkillPause);
TAMBLE_REGISTER_OPERATION(Skill, Speed);

TEST_F(EngineTest, MessagesByNameReachEveryComponentThatHasTheOperation) {
    GameObject* go = GameObject::Create("skill");
    Skill* a = go->AddComponent<Skill>();
    go->AddComponent<Bystander>();
    Skill* b = go->AddComponent<Skill>();
    // The result is the number of components that took the message, not the number on the object.
    EXPECT_EQ(go->SendMessage("OnSkillPause"), 2);
    EXPECT_EQ(go->SendMessage("Speed", 1.5f), 2);
    EXPECT_EQ(go->SendMessage("Unknown"), 0);
    EXPECT_EQ(a->got, (std::vector<std::string>{"pause", "speed 15"}));
    EXPECT_EQ(b->got, a->got);
}

TEST_F(EngineTest, HooksRunInPhaseOrderAndInTheOrderAdded) {
    std::vector<std::string> order;
    auto& e = Engine::Instance();
    // Hooks are added out of phase order on purpose, so the phases alone must sort them; only the
    // two Render hooks show the order of adding. The PhysicsStep hook appears because one frame of
    // 0.025 s contains a fixed step of 0.02 s.
    e.AddHook(FramePhase::Render, "r", [&] { order.push_back("render"); });
    e.AddHook(FramePhase::Input, "i", [&] { order.push_back("input"); });
    e.AddHook(FramePhase::Tweens, "t", [&] { order.push_back("tweens"); });
    e.AddHook(FramePhase::Animation, "a", [&] { order.push_back("animation"); });
    e.AddHook(FramePhase::EndOfFrame, "e", [&] { order.push_back("end"); });
    e.AddHook(FramePhase::Network, "n", [&] { order.push_back("network"); });
    e.AddHook(FramePhase::Render, "r2", [&] { order.push_back("render2"); });
    e.AddHook(FramePhase::PhysicsStep, "p", [&] { order.push_back("physics"); });
    Frames(1);
    EXPECT_EQ(order, (std::vector<std::string>{"input", "network", "physics", "animation", "tweens", "render",
                                               "render2", "end"}));
    // A hook is removed by phase and name; the second attempt finds nothing and says so.
    EXPECT_TRUE(e.RemoveHook(FramePhase::Render, "r"));
    EXPECT_FALSE(e.RemoveHook(FramePhase::Render, "r"));
}

}  // namespace

namespace {

// A custom wait that owns what it watches.
struct SharedAtLeast {
    std::shared_ptr<int> state;
    int value = 0;
    bool keepWaiting() const { return *state < value; }
};

// The predicate is taken by value, so it lives in this routine's own frame and does not depend on
// the caller's copy. It is then moved into the named wait.
Routine WaitForPredicate(std::function<bool()> done) {
    WaitUntil until{std::move(done)};
    co_await until;
}

// Every wait that owns something is named, and co_await takes the name (see docs/engine.md). The
// predicates capture more than std::function keeps inline, so a second destruction would free heap.
Routine WaitOnShared(std::shared_ptr<int> state) {
    // These stay 0 and do not affect the conditions; pointers to them only make the captures
    // larger.
    int a = 0, b = 0, c = 0;
    WaitUntil started{[state, pa = &a, pb = &b, pc = &c] { return *state + *pa + *pb + *pc > 0; }};
    co_await started;
    // WaitWhile holds on as long as its condition is true, so this one ends when the state reaches
    // 2.
    WaitWhile finished{[state, pa = &a, pb = &b, pc = &c] { return *state + *pa + *pb + *pc < 2; }};
    co_await finished;
    SharedAtLeast third{state, 3};
    co_await third;
    // The lambda stays here as well as in the child routine, so two frames own the state during
    // the last wait and both must let go of it.
    auto fourth = [state, pa = &a, pb = &b] { return *state + *pa + *pb >= 4; };
    co_await WaitForPredicate(fourth);
}

}  // namespace

// A predicate that owns shared state resumes the routine and is released exactly once.
TEST_F(EngineTest, PredicateWaitsReleaseWhatTheyCaptureOnce) {
    GameObject* go = GameObject::Create("waiter");
    Host* host = go->AddComponent<Host>();
    auto state = std::make_shared<int>(0);
    std::weak_ptr<int> watch = state;
    RoutineHandle h = host->StartCoroutine(WaitOnShared(state));
    // The state is still 0, so the first wait must hold. Each later pair of frames raises it by
    // one and lets exactly one wait end.
    Frames(2);
    *state = 1;
    Frames(2);
    *state = 2;
    Frames(2);
    *state = 3;
    Frames(2);
    // At 3 the routine has passed three waits and must still be held by the child routine, which
    // asks for 4.
    EXPECT_TRUE(Routines::IsRunning(h));
    *state = 4;
    Frames(2);
    EXPECT_FALSE(Routines::IsRunning(h));
    // Only the test's own pointer is left. A higher count would mean that a wait, a predicate or a
    // routine frame still holds a copy.
    EXPECT_EQ(state.use_count(), 1);
    state.reset();
    EXPECT_TRUE(watch.expired());
}
