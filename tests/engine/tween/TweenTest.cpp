/*
 * Checks tween timing by stepping the manager by hand in fixed frames, so the expected values can
 * be worked out on paper. A test binds a tween to a local float, advances both clocks through
 * DOTween::Step, then compares the float and its callback counters with what the elapsed time
 * should give. The ease table calls EaseValue directly and needs no manager. The sequence tests
 * reuse the same fixture to check how tweens share one timeline. The tweens live in static manager
 * state and write through references to locals, so the manager has to be cleared around a test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/tween/DOTween.h"

using namespace engine;

namespace {

// Gives tests an emptied manager, a frame stepper and a shorthand for tweening a local float.
// SequenceTest derives from it only to put its tests under their own suite name.
class TweenTest : public ::testing::Test {
protected:
    void SetUp() override { DOTween::Clear(); }
    // The test body's locals are gone by now, so a tween left registered would write through a
    // dangling reference on the next Step.
    void TearDown() override { DOTween::Clear(); }
    // Steps the manager in frames of 1/40 s (the headless frame) for the given seconds of both clocks.
    static void Run(float seconds, float timeScale = 1.f) {
        // Rounding instead of truncating keeps a frame when the product lands just under a whole
        // number: 0.6 s gives 24 frames and 0.125 s gives 5. Pass multiples of 0.025 s, or the
        // time stepped differs from the time asked for.
        const int frames = int(std::lround(seconds * 40.f));
        // The game-clock delta comes first and the real-time delta second. A time scale of 0
        // therefore freezes scaled tweens while real time still moves on by 1/40 s a frame.
        for (int i = 0; i < frames; ++i) DOTween::Step(timeScale / 40.f, 1.f / 40.f);
    }
    // Getter and setter both capture v by reference, so v must outlive the tween or the tween must
    // be cleared first.
    static std::shared_ptr<ValueTweener<float>> FloatTo(float& v, float end, float duration) {
        return DOTween::To<float>([&v] { return v; }, [&v](const float& x) { v = x; }, end, duration);
    }
};

struct EaseCase {
    // Here t is the fraction of the duration that has passed, and expected is the eased fraction
    // of the way from start to end, which may leave 0..1 for the Back eases.
    Ease ease;
    float t;
    float expected;
};

TEST(EaseTable, KeyPoints) {
    // The in-out rows mirror each other: InOutCubic gives 4 * 0.25^3 = 0.0625 at a quarter and 1 -
    // 0.0625 = 0.9375 at three quarters. OutBack at half is likewise 1 minus InBack at half, 1 +
    // 0.0876975. OutBounce at half is already in its second arc: 7.5625 * (0.5 - 1.5/2.75)^2 +
    // 0.75 = 0.765625.
    const EaseCase cases[] = {
        {Ease::Linear, 0.25f, 0.25f},
        {Ease::Linear, 0.5f, 0.5f},
        {Ease::InCubic, 0.5f, 0.125f},
        {Ease::InCubic, 0.25f, 0.015625f},
        {Ease::OutCubic, 0.5f, 0.875f},
        {Ease::OutCubic, 0.75f, 0.984375f},
        {Ease::InOutCubic, 0.25f, 0.0625f},
        {Ease::InOutCubic, 0.5f, 0.5f},
        {Ease::InOutCubic, 0.75f, 0.9375f},
        {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::OutQuad, 0.25f, 0.4375f},
        {Ease::InOutQuint, 0.25f, 0.015625f},
        {Ease::InOutQuint, 0.5f, 0.5f},
        {Ease::InOutQuint, 0.75f, 0.984375f},
        // InBack dips below zero before rising: s = 1.70158, t^2 ((s + 1) t - s).
        {Ease::InBack, 0.5f, -0.0876975f},
        {Ease::InBack, 0.25f, -0.0641365f},
        {Ease::OutBack, 0.5f, 1.0876975f},
        {Ease::OutBounce, 0.5f, 0.765625f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(EaseValue(c.ease, c.t), c.expected, 1e-5f) << "ease " << int(c.ease) << " at " << c.t;
    // Every ease starts at 0 and ends at 1; out-of-range input is clamped.
    for (int e = int(Ease::Linear); e <= int(Ease::InOutBounce); ++e) {
        // The loop casts plain integers back to Ease, so it relies on the enumerators from Linear
        // to InOutBounce being contiguous.
        EXPECT_NEAR(EaseValue(Ease(e), 0.f), 0.f, 1e-5f) << e;
        EXPECT_NEAR(EaseValue(Ease(e), 1.f), 1.f, 1e-5f) << e;
        EXPECT_NEAR(EaseValue(Ease(e), 1.5f), 1.f, 1e-5f) << e;
    }
}

TEST_F(TweenTest, FloatTweenReachesValuesAtGivenTimes) {
    float v = 2.f;
    bool completed = false;
    // The returned pointer is dropped at the end of this statement; the tween runs on because the
    // manager holds it.
    FloatTo(v, 6.f, 1.f)->SetEase(Ease::Linear).OnComplete([&] { completed = true; });
    Run(0.25f);
    // The tolerance absorbs the rounding that builds up when many 1/40 s frames are summed.
    EXPECT_NEAR(v, 3.f, 1e-4f);
    Run(0.5f);
    EXPECT_NEAR(v, 5.f, 1e-4f);
    EXPECT_FALSE(completed);
    Run(0.5f);  // past the end: clamped at the end value
    EXPECT_FLOAT_EQ(v, 6.f);
    EXPECT_TRUE(completed);
    EXPECT_EQ(DOTween::TotalActiveTweens(), 0);  // auto-killed
}

TEST_F(TweenTest, StartValueIsTakenWhenTheTweenStartsNotWhenCreated) {
    float v = 0.f;
    // Once the delay is over the tween reads 4 as its start, so half-way to 10 it stands at 7. A
    // start captured at creation would give 5 instead.
    FloatTo(v, 10.f, 1.f)->SetEase(Ease::Linear).SetDelay(0.5f);
    v = 4.f;  // changed before the delay ends
    Run(0.5f);
    EXPECT_FLOAT_EQ(v, 4.f);
    Run(0.5f);
    EXPECT_NEAR(v, 7.f, 1e-4f);
}

TEST_F(TweenTest, RelativeAndFrom) {
    float a = 1.f, b = 5.f, c = 5.f;
    // Relative turns the end value into an offset: a runs from 1 to 1 + 2 = 3 and stands at 1.5
    // after a quarter. From swaps the ends, so b runs from 1 up to its old value 5 and stands at 2
    // after a quarter.
    FloatTo(a, 2.f, 1.f)->SetEase(Ease::Linear).SetRelative();
    FloatTo(b, 1.f, 1.f)->SetEase(Ease::Linear).From();
    // A relative "from": starts at current + offset and comes back to where it stands.
    FloatTo(c, -20.f, 0.5f)->SetEase(Ease::Linear).From(true);
    EXPECT_FLOAT_EQ(b, 1.f);  // the start value is applied at once
    // 5 + (-20) = -15. Run takes c half-way through its 0.5 s, to -15 + 20 * 0.5 = -5.
    EXPECT_FLOAT_EQ(c, -15.f);
    Run(0.25f);
    EXPECT_NEAR(a, 1.5f, 1e-4f);
    EXPECT_NEAR(b, 2.f, 1e-4f);
    EXPECT_NEAR(c, -5.f, 1e-4f);
    Run(1.f);
    EXPECT_FLOAT_EQ(a, 3.f);
    EXPECT_FLOAT_EQ(b, 5.f);
    EXPECT_FLOAT_EQ(c, 5.f);
}

TEST_F(TweenTest, LoopTypes) {
    // Whole loops passed pick the direction or offset, and the remainder gives the position.
    // Endless yoyo at 7.25 s has finished 7 loops, so it is on a way back at 1 - 0.25 = 0.75.
    // Incremental at 1.5 s has one loop behind it, giving 1 + 0.5. Restart at exactly 3 s rests at
    // 1 and does not wrap to 0.
    struct Case {
        LoopType type;
        int loops;
        float at;
        float expected;
    };
    // 0 -> 1 over 1 s, linear.
    const Case cases[] = {
        {LoopType::Restart, 3, 1.5f, 0.5f},   {LoopType::Restart, 3, 3.f, 1.f},
        {LoopType::Yoyo, 2, 1.25f, 0.75f},    {LoopType::Yoyo, 2, 2.f, 0.f},  // even yoyo ends at the start
        {LoopType::Yoyo, 3, 3.f, 1.f},        {LoopType::Incremental, 3, 1.5f, 1.5f},
        {LoopType::Incremental, 3, 3.f, 3.f}, {LoopType::Yoyo, -1, 7.25f, 0.75f},
    };
    for (const auto& c : cases) {
        // Unfinished cases leave a tween bound to the previous iteration's v, which no longer
        // exists, so it must go before the next Run.
        DOTween::Clear();
        float v = 0.f;
        int steps = 0;
        FloatTo(v, 1.f, 1.f)->SetEase(Ease::Linear).SetLoops(c.loops, c.type).OnStepComplete([&] {
            ++steps;
        });
        Run(c.at);
        EXPECT_NEAR(v, c.expected, 1e-4f) << "type " << int(c.type) << " loops " << c.loops << " at " << c.at;
        // The final loop counts as a step too, so 3 s gives 3. The small addition keeps a whole
        // number from being floored to the one below.
        EXPECT_EQ(steps, int(std::floor(c.at + 1e-4f))) << "type " << int(c.type) << " at " << c.at;
    }
}

TEST_F(TweenTest, KillWithAndWithoutCompletion) {
    float a = 0.f, b = 0.f;
    int completeA = 0, completeB = 0, killA = 0, killB = 0;
    // Keeping the handles lets the test call the tweens after the manager has let go of them.
    auto ta = FloatTo(a, 1.f, 1.f);
    ta->SetEase(Ease::Linear).OnComplete([&] { ++completeA; }).OnKill([&] { ++killA; });
    auto tb = FloatTo(b, 1.f, 1.f);
    tb->SetEase(Ease::Linear).OnComplete([&] { ++completeB; }).OnKill([&] { ++killB; });
    Run(0.5f);
    ta->Kill();
    tb->Kill(true);
    EXPECT_NEAR(a, 0.5f, 1e-4f);  // stays where it was
    EXPECT_FLOAT_EQ(b, 1.f);      // jumps to the end
    EXPECT_EQ(completeA, 0);
    EXPECT_EQ(completeB, 1);
    // OnKill runs once on either path; only the completing kill also runs OnComplete.
    EXPECT_EQ(killA, 1);
    EXPECT_EQ(killB, 1);
    // A killed handle ignores everything.
    ta->Kill(true);
    ta->Play();
    Run(1.f);
    EXPECT_NEAR(a, 0.5f, 1e-4f);
    EXPECT_EQ(completeA, 0);
    EXPECT_EQ(killA, 1);
    EXPECT_FALSE(ta->IsActive());
}

TEST_F(TweenTest, AnEndlessTweenHasNoEndToCompleteTo) {
    for (LoopType type : {LoopType::Yoyo, LoopType::Restart}) {
        float v = 0.f;
        int completed = 0, killed = 0;
        auto t = FloatTo(v, 1.f, 0.5f);
        t->SetEase(Ease::Linear).SetLoops(-1, type).OnComplete([&] { ++completed; }).OnKill([&] {
            ++killed;
        });
        Run(0.6f);
        v = 5.f;  // set by the caller; neither call may overwrite it
        t->Complete();
        EXPECT_FLOAT_EQ(v, 5.f) << int(type);
        EXPECT_TRUE(t->IsPlaying()) << int(type);
        Run(0.1f);  // and it goes on looping
        // 0.7 s is 0.2 s into the second 0.5 s loop, a fraction of 0.4: yoyo is coming back at 1 -
        // 0.4 = 0.6, restart is at 0.4. The 5 is overwritten because the tween works out its value
        // from its own start and end, not from the current v.
        EXPECT_NEAR(v, type == LoopType::Yoyo ? 0.6f : 0.4f, 1e-4f) << int(type);
        v = 5.f;
        t->Kill(true);
        EXPECT_FLOAT_EQ(v, 5.f) << int(type);
        EXPECT_EQ(completed, 0) << int(type);
        // Killing with completion still ends an endless tween and reports the kill, but leaves out
        // the jump and OnComplete.
        EXPECT_EQ(killed, 1) << int(type);
        EXPECT_FALSE(t->IsActive()) << int(type);
    }
}

TEST_F(TweenTest, PauseResumeAndPlayBackwards) {
    float v = 0.f;
    int rewound = 0, completed = 0;
    // A reusable slide: not killed on completion, created paused, played both ways.
    auto t = FloatTo(v, 1.f, 0.5f);
    // Without SetAutoKill(false) the first completion would kill the tween, and the later
    // PlayBackwards and PlayForward would act on a dead handle.
    t->SetEase(Ease::Linear).SetAutoKill(false).OnRewind([&] { ++rewound; }).OnComplete([&] { ++completed; });
    t->Pause();
    Run(0.5f);
    EXPECT_FLOAT_EQ(v, 0.f);
    t->PlayForward();
    Run(0.25f);
    EXPECT_NEAR(v, 0.5f, 1e-4f);
    t->Pause();
    Run(1.f);
    EXPECT_NEAR(v, 0.5f, 1e-4f);
    t->Play();
    Run(0.5f);
    EXPECT_FLOAT_EQ(v, 1.f);
    EXPECT_EQ(completed, 1);
    EXPECT_TRUE(t->IsActive());
    t->PlayBackwards();
    Run(0.125f);
    // Going back starts from the end: 0.125 s of 0.5 s is a quarter, so 1 - 0.25.
    EXPECT_NEAR(v, 0.75f, 1e-4f);
    Run(1.f);
    EXPECT_FLOAT_EQ(v, 0.f);
    EXPECT_EQ(rewound, 1);
    // Reaching the start stops playback but leaves the tween usable, which the next PlayForward
    // depends on.
    EXPECT_FALSE(t->IsPlaying());
    t->PlayForward();
    Run(0.5f);
    EXPECT_FLOAT_EQ(v, 1.f);
    EXPECT_EQ(completed, 2);
}

TEST_F(TweenTest, ScaledAndRealTimeClocksAndTheSwitchableDefault) {
    float scaled = 0.f, real = 0.f, afterSwitch = 0.f;
    FloatTo(scaled, 1.f, 1.f)->SetEase(Ease::Linear);
    FloatTo(real, 1.f, 1.f)->SetEase(Ease::Linear).SetUpdate(true);
    // The default is applied when a tween is created, so scaled, made earlier, stays on the game
    // clock and only afterSwitch follows real time.
    DOTween::defaultTimeScaleIndependent = true;
    FloatTo(afterSwitch, 1.f, 1.f)->SetEase(Ease::Linear);
    Run(0.5f, 0.f);  // paused game clock
    EXPECT_FLOAT_EQ(scaled, 0.f);
    EXPECT_NEAR(real, 0.5f, 1e-4f);
    EXPECT_NEAR(afterSwitch, 0.5f, 1e-4f);
    Run(0.5f, 0.5f);  // slow motion
    // Half a second of real time at half speed adds 0.25 s of game time to the 0 s from the paused
    // run.
    EXPECT_NEAR(scaled, 0.25f, 1e-4f);
    EXPECT_FLOAT_EQ(real, 1.f);
}

TEST_F(TweenTest, DelayedCallAndTargetQueries) {
    int calls = 0;
    int targetA = 0, targetB = 0;
    float v1 = 0.f, v2 = 0.f, v3 = 0.f;
    FloatTo(v1, 1.f, 1.f)->SetTarget(&targetA);
    FloatTo(v2, 1.f, 1.f)->SetTarget(&targetA);
    FloatTo(v3, 1.f, 1.f)->SetTarget(&targetB).SetEase(Ease::Linear);
    DOTween::DelayedCall(0.5f, [&] { ++calls; });
    EXPECT_TRUE(DOTween::IsTweening(&targetA));
    Run(0.25f);
    // Returns how many tweens it hit. Completing them puts both floats at 1 whatever their ease.
    EXPECT_EQ(DOTween::Kill(&targetA, true), 2);
    EXPECT_FLOAT_EQ(v1, 1.f);
    EXPECT_FLOAT_EQ(v2, 1.f);
    EXPECT_FALSE(DOTween::IsTweening(&targetA));
    EXPECT_EQ(DOTween::Pause(&targetB), 1);
    EXPECT_TRUE(DOTween::IsTweening(&targetB));
    // A paused tween still counts as tweening; passing true asks only for tweens that are playing.
    EXPECT_FALSE(DOTween::IsTweening(&targetB, true));
    Run(0.5f);
    EXPECT_EQ(calls, 1);
    // Held at the 0.25 s where it was paused, while the delayed call, which has no target, came
    // due at 0.5 s.
    EXPECT_NEAR(v3, 0.25f, 1e-4f);
}

TEST_F(TweenTest, DeadTargetStopsSilently) {
    float v = 0.f;
    bool alive = true;
    int callbacks = 0;
    auto t = FloatTo(v, 1.f, 1.f);
    // The second argument to SetTarget is asked whether the target still lives. Once it returns
    // false the tween ends without touching v and without running OnComplete or OnKill, unlike an
    // ordinary kill.
    t->SetEase(Ease::Linear)
        .SetTarget(&v, [&] { return alive; })
        .OnComplete([&] { ++callbacks; })
        .OnKill([&] { ++callbacks; });
    Run(0.5f);
    alive = false;
    v = -1.f;  // the setter must not be called again
    Run(1.f);
    t->Complete();
    EXPECT_FLOAT_EQ(v, -1.f);
    EXPECT_EQ(callbacks, 0);
    EXPECT_FALSE(t->IsActive());
}

TEST_F(TweenTest, CallbackThatKillsItsTweenStopsFurtherWork) {
    float v = 0.f;
    int updates = 0;
    std::shared_ptr<ValueTweener<float>> t = FloatTo(v, 1.f, 1.f);
    // The callback captures t by reference. A copy stored inside the tween would make the tween
    // own itself and never be freed.
    t->SetEase(Ease::Linear).OnUpdate([&] {
        if (++updates == 2) t->Kill();
    });
    Run(1.f);
    EXPECT_EQ(updates, 2);
    // Two frames of 0.025 s ran, and the kill in the second kept the remaining 38 from moving v.
    EXPECT_NEAR(v, 0.05f, 1e-4f);
    EXPECT_EQ(DOTween::TotalActiveTweens(), 0);
}

// ---------------------------------------------------------------- sequences

class SequenceTest : public TweenTest {};

TEST_F(SequenceTest, AppendJoinInsertAndCallbacksHitTheirTimes) {
    float x = 0.f, y = 0.f, z = 0.f;
    std::vector<std::string> log;
    auto s = DOTween::Sequence();
    auto tx = FloatTo(x, 1.f, 0.5f);
    tx->SetEase(Ease::Linear);
    auto ty = FloatTo(y, 2.f, 0.5f);
    ty->SetEase(Ease::Linear);
    auto tx2 = FloatTo(x, 3.f, 1.f);  // continues from where the first x tween ended
    tx2->SetEase(Ease::Linear);
    auto tz = FloatTo(z, 1.f, 0.5f);
    tz->SetEase(Ease::Linear);
    // Append places a tween at the end of the timeline and Join at the start of the last appended
    // one. That gives tx and ty 0 to 0.5 s, "mid" at 0.5 s, tx2 0.5 to 1.5 s and tz 0.25 to 0.75
    // s, so the duration is 1.5 s.
    ASSERT_TRUE(s->Append(tx));
    ASSERT_TRUE(s->Join(ty));
    ASSERT_TRUE(s->AppendCallback([&] { log.push_back("mid"); }));
    ASSERT_TRUE(s->Append(tx2));
    ASSERT_TRUE(s->Insert(0.25f, tz));
    // Added last but placed at time 0, so it is logged first: position on the timeline decides the
    // order, not the order of the calls.
    ASSERT_TRUE(s->InsertCallback(0.f, [&] { log.push_back("start"); }));
    s->OnComplete([&] { log.push_back("done"); });
    EXPECT_FLOAT_EQ(s->Duration(), 1.5f);
    EXPECT_FALSE(s->Append(s));   // a sequence cannot hold itself
    EXPECT_FALSE(s->Append(tx));  // nor a tween twice

    Run(0.25f);
    EXPECT_NEAR(x, 0.5f, 1e-4f);
    EXPECT_NEAR(y, 1.f, 1e-4f);
    EXPECT_FLOAT_EQ(z, 0.f);
    EXPECT_EQ(log, (std::vector<std::string>{"start"}));
    Run(0.25f);
    EXPECT_FLOAT_EQ(x, 1.f);
    EXPECT_FLOAT_EQ(y, 2.f);
    EXPECT_NEAR(z, 0.5f, 1e-4f);
    EXPECT_EQ(log, (std::vector<std::string>{"start", "mid"}));
    Run(0.5f);
    // tx2 takes its start when its turn comes, at x = 1, so half-way to 3 it stands at 2.
    EXPECT_NEAR(x, 2.f, 1e-4f);
    EXPECT_FLOAT_EQ(z, 1.f);
    Run(0.5f);
    EXPECT_FLOAT_EQ(x, 3.f);
    EXPECT_EQ(log, (std::vector<std::string>{"start", "mid", "done"}));
    EXPECT_EQ(DOTween::TotalActiveTweens(), 0);
}

TEST_F(SequenceTest, RealTimeSequenceRunsWhileTheGameClockIsStopped) {
    float a = 0.f, b = 0.f;
    DOTween::defaultTimeScaleIndependent = true;
    auto s = DOTween::Sequence();
    s->Append(FloatTo(a, 1.f, 0.2f));
    s->Append(FloatTo(b, 1.f, 0.2f));
    Run(0.2f, 0.f);
    // No ease is set, so only the ends are checked: at 0.2 s the first tween has finished and the
    // second is just beginning.
    EXPECT_FLOAT_EQ(a, 1.f);
    EXPECT_FLOAT_EQ(b, 0.f);
    Run(0.2f, 0.f);
    EXPECT_FLOAT_EQ(b, 1.f);
}

TEST_F(SequenceTest, CompletingJumpsOverTheTimelineCallbacksUnlessAsked) {
    struct Case {
        const char* how;
        int callbacks;  // timeline callbacks expected to run
    };
    const Case cases[] = {{"kill", 0}, {"complete", 0}, {"complete with callbacks", 2}};
    for (const auto& c : cases) {
        DOTween::Clear();
        // Copied into a std::string so that == below compares the text and not the pointers.
        const std::string how = c.how;
        float a = 0.f, b = 0.f;
        int callbacks = 0, completed = 0, innerDone = 0;
        auto s = DOTween::Sequence();
        s->Append(FloatTo(a, 1.f, 1.f));
        s->AppendCallback([&] { ++callbacks; });
        auto inner = DOTween::Sequence();  // a nested timeline skips its callbacks too
        auto last = FloatTo(b, 1.f, 1.f);
        last->OnComplete([&] { ++innerDone; });
        inner->Append(last);
        inner->AppendCallback([&] { ++callbacks; });
        s->Append(inner);
        s->OnComplete([&] { ++completed; });
        // Stops before the first callback at 1 s, so any callback counted later comes from the
        // jump to the end.
        Run(0.5f);
        if (how == "kill")
            s->Kill(true);
        else
            s->Complete(how != "complete");
        EXPECT_FLOAT_EQ(a, 1.f) << how;
        EXPECT_FLOAT_EQ(b, 1.f) << how;
        EXPECT_EQ(callbacks, c.callbacks) << how;
        EXPECT_EQ(innerDone, 1) << how;  // the tweens' own callbacks still run
        EXPECT_EQ(completed, 1) << how;
        EXPECT_FALSE(s->IsActive()) << how;
    }
}

TEST_F(SequenceTest, NestedTweensAreDrivenByTheirSequenceOnly) {
    float c = 0.f;
    auto s2 = DOTween::Sequence();
    auto inner = FloatTo(c, 1.f, 1.f);
    inner->SetEase(Ease::Linear);
    s2->Append(inner);
    Run(0.5f);
    inner->Kill();
    s2->Kill();
    Run(1.f);
    // Were the appended tween also stepped by the manager itself, it would advance twice a frame
    // and be past 0.5 by now.
    EXPECT_NEAR(c, 0.5f, 1e-4f);
}

TEST_F(SequenceTest, YoyoLoopsPlayTheTimelineBackwards) {
    float a = 0.f, b = 0.f;
    auto s = DOTween::Sequence();
    auto ta = FloatTo(a, 1.f, 1.f);
    ta->SetEase(Ease::Linear);
    auto tb = FloatTo(b, 1.f, 1.f);
    tb->SetEase(Ease::Linear);
    s->Append(ta);
    s->Append(tb);
    s->SetLoops(2, LoopType::Yoyo);
    // The timeline lasts 2 s, so 2.5 s maps back to position 1.5, where a is finished and b is
    // half done. At 3.5 s it maps to 0.5, with b back at 0 and a half done.
    Run(2.5f);  // half a second into the way back: b goes down first
    EXPECT_FLOAT_EQ(a, 1.f);
    EXPECT_NEAR(b, 0.5f, 1e-4f);
    Run(1.f);
    EXPECT_NEAR(a, 0.5f, 1e-4f);
    EXPECT_FLOAT_EQ(b, 0.f);
    Run(1.f);
    EXPECT_FLOAT_EQ(a, 0.f);
}

TEST_F(SequenceTest, RestartLoopsReplayCallbacks) {
    float a = 0.f;
    int calls = 0;
    auto s = DOTween::Sequence();
    s->AppendCallback([&] { ++calls; });
    s->Append(FloatTo(a, 1.f, 0.5f));
    s->SetLoops(3);
    Run(0.75f);
    // The callback sits at time 0 of a 0.5 s loop, so it has run at 0 and at 0.5 s. The third run
    // comes at 1 s, and the loops end at 1.5 s.
    EXPECT_EQ(calls, 2);
    Run(1.f);
    EXPECT_EQ(calls, 3);
    EXPECT_FLOAT_EQ(a, 1.f);
}

TEST_F(SequenceTest, NestedSequencesDelaysAndIntervals) {
    float a = 0.f, b = 0.f;
    std::vector<std::string> log;
    auto inner = DOTween::Sequence();
    // The setters return a reference while Append takes a shared pointer, hence shared_from_this
    // at the end of the chain.
    inner->Append(FloatTo(b, 1.f, 0.5f)->SetEase(Ease::Linear).shared_from_this());
    inner->AppendCallback([&] { log.push_back("inner"); });
    auto outer = DOTween::Sequence();
    outer->Append(FloatTo(a, 1.f, 0.5f)->SetEase(Ease::Linear).SetDelay(0.25f).shared_from_this());
    outer->AppendInterval(0.25f);
    outer->Append(inner);
    outer->AppendCallback([&] { log.push_back("outer"); });
    outer->SetDelay(0.5f);
    // The nested tween's delay counts towards the timeline but the sequence's own does not: 0.25
    // delay + 0.5 for a + 0.25 interval + 0.5 for inner = 1.5. With the outer 0.5 s in front, a
    // moves from 0.75 to 1.25 s and b from 1.5 to 2 s.
    EXPECT_FLOAT_EQ(outer->Duration(), 1.5f);
    EXPECT_EQ(DOTween::TotalActiveTweens(), 1);  // nested tweens belong to the outer timeline
    Run(0.75f);                                  // the outer delay, then the inner tween's own delay
    EXPECT_FLOAT_EQ(a, 0.f);
    Run(0.25f);
    EXPECT_NEAR(a, 0.5f, 1e-4f);
    Run(0.5f);  // a done, interval passing
    EXPECT_FLOAT_EQ(a, 1.f);
    EXPECT_FLOAT_EQ(b, 0.f);
    Run(0.25f);
    EXPECT_NEAR(b, 0.5f, 1e-4f);
    EXPECT_TRUE(log.empty());
    Run(0.25f);
    EXPECT_FLOAT_EQ(b, 1.f);
    // Both callbacks fall on the same moment, the end of the timeline; the nested one runs first
    // because inner was appended before the outer callback.
    EXPECT_EQ(log, (std::vector<std::string>{"inner", "outer"}));
    EXPECT_EQ(DOTween::TotalActiveTweens(), 0);
}

}  // namespace
