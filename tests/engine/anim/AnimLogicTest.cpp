/*
 * Tests the animation logic without running an engine: curves, clip events, the animator's state
 * machine and the player of single clips. Curves, controllers and some clips are parsed from JSON,
 * time comes in as the seconds passed to Update, and events, curve values and clip ends go out
 * through callbacks that write to lists or variables. A test thus sets up an object, steps it by a
 * known time and compares what came out. The fixture for the state machine loads one controller
 * before each of its tests; the player tests build their clips in code.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/anim/AnimationPlayer.h"
#include "engine/anim/AnimatorMachine.h"

using namespace engine;
using nlohmann::json;

namespace {

std::string ArgText(const OperationArg& a) {
    if (auto* s = std::get_if<std::string>(&a)) return *s;
    if (auto* f = std::get_if<float>(&a)) return std::to_string(*f).substr(0, 4);
    if (auto* i = std::get_if<int>(&a)) return std::to_string(*i);
    return "-";
}

// ---------------------------------------------------------------- curves

TEST(AnimationCurveTest, EvaluatesKeysTangentsAndWraps) {
    std::string error;
    AnimationCurve linear;
    // Keys with only a time and a value are joined by straight lines: half-way from 1 to 0.2 the
    // curve gives 0.6.
    ASSERT_TRUE(
        AnimationCurve::FromJson(json::parse(R"({"keys": [[0, 1], [1, 0.2], [2, 1]]})"), linear, &error))
        << error;
    AnimationCurve flat;  // zero tangents: smooth ease between the keys
    ASSERT_TRUE(AnimationCurve::FromJson(json::parse(R"({"keys": [[0, 0, 0, 0], {"time": 2, "value": 4,
        "inTangent": 0, "outTangent": 0}], "postWrap": "loop"})"),
                                         flat, &error))
        << error;
    AnimationCurve pingpong;
    ASSERT_TRUE(AnimationCurve::FromJson(json::parse(R"({"keys": [[0, 0], [1, 1]], "postWrap": "pingpong"})"),
                                         pingpong, &error));
    struct Case {
        const AnimationCurve* curve;
        float t, expected;
    };
    // Outside its keys, linear holds its first or last value. flat goes from 0 to 4 in 2 s: at
    // 0.5, a quarter of the way, the ease is 3/16 - 2/64 = 0.15625, which times 4 is 0.625, and
    // the loop gives the same at 2.5. pingpong runs backwards from 1 to 2, so 1.5 reads 0.5, and
    // forwards again at 2.25.
    const Case cases[] = {
        {&linear, -1.f, 1.f},  {&linear, 0.5f, 0.6f},   {&linear, 1.f, 0.2f},      {&linear, 1.5f, 0.6f},
        {&linear, 9.f, 1.f},   {&flat, 1.f, 2.f},       {&flat, 0.5f, 0.625f},     {&flat, 3.f, 2.f},
        {&flat, 2.5f, 0.625f}, {&pingpong, 1.5f, 0.5f}, {&pingpong, 2.25f, 0.25f},
    };
    for (const auto& c : cases) EXPECT_NEAR(c.curve->Evaluate(c.t), c.expected, 1e-4f) << "t " << c.t;
    EXPECT_FLOAT_EQ(AnimationCurve().Evaluate(3.f), 0.f);
}

TEST(AnimationCurveTest, MalformedDocumentsAreRefusedAndLeaveTheCurve) {
    // One curve goes through the whole loop. It is the line from 0, 0 to 1, 1, so a refused
    // document that had changed it would show as a value other than 0.5 at 0.5.
    AnimationCurve c = AnimationCurve::Linear(0, 0, 1, 1);
    for (const char* text : {R"([1, 2])", R"({"keys": 3})", R"({"keys": [[0]]})", R"({"keys": [["a", 1]]})",
                             R"({"keys": [[0, 1]], "postWrap": "bounce"})", R"({"keys": [{"time": 0}]})",
                             R"({"keys": [[0, 1, "x", 0]]})"}) {
        std::string error;
        EXPECT_FALSE(AnimationCurve::FromJson(json::parse(text), c, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
        EXPECT_FLOAT_EQ(c.Evaluate(0.5f), 0.5f) << text;
    }
}

// ---------------------------------------------------------------- clip events

TEST(AnimationClipTest, EventsAreDeliveredOnceInPlayingOrderAcrossLoops) {
    std::string error;
    auto clip = AnimationClip::FromJson(json::parse(R"({"name": "swing", "length": 1, "wrapMode": "loop",
        "events": [{"time": 0.5, "function": "HurtBegin", "string": "box1"},
                   {"time": 0, "function": "Start"},
                   {"time": 1, "function": "End", "float": 2.5}]})"),
                                        &error);
    ASSERT_TRUE(clip) << error;
    std::vector<std::string> log;
    auto sink = [&](const AnimationEvent& e) { log.push_back(e.functionName + ":" + ArgText(e.argument)); };
    // The interval begins below zero so that the event at time 0 falls inside it.
    clip->CollectEvents(-1.0, 0.4, sink);
    EXPECT_EQ(log, (std::vector<std::string>{"Start:-"}));
    log.clear();
    // The clip repeats each second, so this span covers 0.5 and 1 of the first pass and 0 and 0.5
    // of the second. End and Start fall on the same moment, 1.0, and End must come first. The
    // document lists the events out of time order, which must not matter.
    clip->CollectEvents(0.4, 1.6, sink);  // end of the first pass, start of the second
    EXPECT_EQ(log, (std::vector<std::string>{"HurtBegin:box1", "End:2.50", "Start:-", "HurtBegin:box1"}));
    log.clear();
    clip->CollectEvents(1.6, 1.6, sink);
    EXPECT_TRUE(log.empty());

    auto pingpong = AnimationClip::FromJson(
        json::parse(R"({"length": 1, "wrapMode": "pingpong", "events": [{"time": 0.2, "function": "A"},
                    {"time": 0.8, "function": "B"}]})"),
        &error);
    ASSERT_TRUE(pingpong);
    log.clear();
    // On the way back the clip time falls from 1 to 0, so B at 0.8 is passed at 1.2 and A at 0.2
    // is passed at 1.8.
    pingpong->CollectEvents(-1.0, 2.0, sink);  // there and back
    EXPECT_EQ(log, (std::vector<std::string>{"A:-", "B:-", "B:-", "A:-"}));
    EXPECT_NEAR(pingpong->LocalTime(1.25), 0.75f, 1e-5f);
    EXPECT_NEAR(pingpong->LocalTime(1.0), 1.f, 1e-5f);
}

TEST(AnimationClipTest, LengthDefaultsAndMalformedClips) {
    std::string error;
    auto clip =
        AnimationClip::FromJson(json::parse(R"({"name": "t", "events": [{"time": 0.7, "function": "F"}],
        "curves": [{"type": "TimeManager", "property": "timeScale", "curve": {"keys": [[0, 1], [1.5, 1]]}}]})"),
                                &error);
    ASSERT_TRUE(clip) << error;
    // With no length given, the clip lasts until its curve's last key at 1.5 s, which is later
    // than the event at 0.7 s.
    EXPECT_FLOAT_EQ(clip->length, 1.5f);
    // An event carries a single argument, so one with both a string and a float is refused, as are
    // a negative time and an event without a function.
    for (const char* text : {R"({"length": -1})", R"({"length": "x"})", R"({"wrapMode": "sometimes"})",
                             R"({"events": [{"time": 1}]})", R"({"events": [{"time": -1, "function": "F"}]})",
                             R"({"events": [{"time": 0, "function": "F", "string": "a", "float": 1}]})",
                             R"({"curves": [{"type": "T", "curve": {"keys": []}}]})", R"({"name": 5})"}) {
        EXPECT_FALSE(AnimationClip::FromJson(json::parse(text), &error)) << text;
    }
}

// ---------------------------------------------------------------- animator

const char* kController = R"({
  "name": "hero", "defaultState": "idle",
  "parameters": [{"name": "attack", "type": "trigger"}, {"name": "speed", "type": "float", "default": 0}],
  "clips": [
    {"name": "idle", "length": 2, "wrapMode": "loop"},
    {"name": "walk", "length": 1, "wrapMode": "loop"},
    {"name": "S_attack", "length": 0.5, "events": [{"time": 0.25, "function": "HurtBegin", "string": "blade"}]},
    {"name": "die", "length": 1}],
  "states": [
    {"name": "idle"}, {"name": "walk"}, {"name": "attack", "clip": "S_attack", "speed": 2},
    {"name": "die", "clip": "die", "loop": false}, {"name": "empty"}],
  "transitions": [
    {"from": "*", "to": "attack", "duration": 0.1, "conditions": [{"parameter": "attack", "mode": "if"}]},
    {"from": "attack", "to": "idle", "duration": 0, "exitTime": 1},
    {"from": "idle", "to": "walk", "duration": 0.2, "conditions": [{"parameter": "speed", "mode": "greater",
     "threshold": 0.1}]}]
})";

class AnimatorMachineTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        controller = AnimatorController::FromJson(json::parse(kController), &error);
        ASSERT_TRUE(controller) << error;
        // This also puts the machine in the controller's default state, so the tests start in idle
        // at time 0.
        m.SetController(controller);
    }
    void Step(float seconds, int frames) {
        for (int i = 0; i < frames; ++i) m.Update(seconds / frames, sink);
    }
    std::shared_ptr<AnimatorController> controller;
    AnimatorMachine m;
    std::vector<std::string> events;
    AnimatorMachine::EventSink sink = [this](const AnimationEvent& e) {
        events.push_back(e.functionName + ":" + ArgText(e.argument));
    };
};

TEST_F(AnimatorMachineTest, CrossFadeReportsTheNewStateAndItsNormalisedTime) {
    EXPECT_TRUE(m.GetCurrentAnimatorStateInfo().IsName("idle"));
    Step(0.5f, 5);
    ASSERT_TRUE(m.CrossFadeInFixedTime("walk", 0.2f));
    // The target becomes the current state at once, and the one being left is reported by
    // GetFadingStateInfo.
    EXPECT_TRUE(m.GetCurrentAnimatorStateInfo().IsName("walk"));
    EXPECT_TRUE(m.IsInTransition());
    EXPECT_TRUE(m.GetFadingStateInfo().IsName("idle"));
    Step(0.1f, 2);
    EXPECT_NEAR(m.transitionProgress(), 0.5f, 1e-4f);
    // 0.25 s in all is past the 0.2 s fade. Walk's time ran from the start of the fade, so a
    // quarter of its 1 s is done.
    Step(0.15f, 3);
    EXPECT_FALSE(m.IsInTransition());
    auto info = m.GetCurrentAnimatorStateInfo();
    EXPECT_TRUE(info.IsName("walk"));
    EXPECT_NEAR(info.normalizedTime, 0.25f, 1e-4f);
    EXPECT_TRUE(info.loop);
    Step(1.f, 4);  // looping: the whole part counts passes
    EXPECT_NEAR(m.GetCurrentAnimatorStateInfo().normalizedTime, 1.25f, 1e-4f);

    // Normalised duration and offset: a fraction of the current state's length (walk: 1 s).
    ASSERT_TRUE(m.CrossFade("idle", 0.5f, 0, 0.25f));
    EXPECT_NEAR(m.GetCurrentAnimatorStateInfo().normalizedTime, 0.25f, 1e-4f);
    // The fade lasts half of walk's 1 s, so it ends after 0.4 + 0.1 s; taken from idle's 2 s it
    // would last 1 s and still be running.
    Step(0.4f, 4);
    EXPECT_TRUE(m.IsInTransition());
    Step(0.1f, 1);
    EXPECT_FALSE(m.IsInTransition());
}

TEST_F(AnimatorMachineTest, PlayReportsSuccessAndKeepsOrRestartsTheState) {
    EXPECT_FALSE(m.Play("fly"));
    EXPECT_FALSE(m.CrossFade("fly", 0.1f));
    EXPECT_FALSE(m.Play("walk", 1));  // a single layer
    EXPECT_TRUE(m.GetCurrentAnimatorStateInfo().IsName("idle"));
    EXPECT_TRUE(m.HasState(0, "die"));
    EXPECT_FALSE(m.HasState(0, "fly"));

    ASSERT_TRUE(m.Play("die"));
    Step(0.5f, 5);
    EXPECT_TRUE(m.Play("die"));  // already playing: goes on
    EXPECT_NEAR(m.GetCurrentAnimatorStateInfo().normalizedTime, 0.5f, 1e-4f);
    EXPECT_TRUE(m.Play("die", 0, 0.f));  // with a time: restarts there
    EXPECT_NEAR(m.GetCurrentAnimatorStateInfo().normalizedTime, 0.f, 1e-4f);
    Step(0.9f, 9);
    EXPECT_LT(m.GetCurrentAnimatorStateInfo().normalizedTime, 1.f);
    // 0.9 + 2.1 s of a 1 s clip give 3, with no wrap and no cap.
    Step(2.1f, 10);  // plays once: the clip holds its end, the time counts on so "> 1" tells it ended
    auto info = m.GetCurrentAnimatorStateInfo();
    EXPECT_NEAR(info.normalizedTime, 3.f, 1e-4f);
    EXPECT_FALSE(info.loop);
    ASSERT_TRUE(m.Play("empty"));  // no clip: lasts a second
    Step(0.5f, 2);
    EXPECT_NEAR(m.GetCurrentAnimatorStateInfo().normalizedTime, 0.5f, 1e-4f);
}

TEST_F(AnimatorMachineTest, StateAndAnimatorSpeeds) {
    ASSERT_TRUE(m.Play("walk"));
    EXPECT_TRUE(m.SetStateSpeed("walk", 0.5f));
    EXPECT_FALSE(m.SetStateSpeed("fly", 2.f));
    // 0.5 s at half speed is 0.25 s of a 1 s clip, and the reported length grows to 1 / 0.5 = 2 s.
    Step(0.5f, 5);
    EXPECT_NEAR(m.GetCurrentAnimatorStateInfo().normalizedTime, 0.25f, 1e-4f);
    EXPECT_NEAR(m.GetCurrentAnimatorStateInfo().length, 2.f, 1e-4f);
    m.speed = 0.f;  // a stopped animator stands still
    Step(1.f, 4);
    EXPECT_NEAR(m.GetCurrentAnimatorStateInfo().normalizedTime, 0.25f, 1e-4f);
    m.speed = 2.f;
    // The two speeds multiply: 0.25 s times 2 times 0.5 adds 0.25 s of clip time.
    Step(0.25f, 1);
    EXPECT_NEAR(m.GetCurrentAnimatorStateInfo().normalizedTime, 0.5f, 1e-4f);
    // Replacing the controller forgets per-state speeds and starts the default state.
    m.SetController(controller);
    EXPECT_TRUE(m.GetCurrentAnimatorStateInfo().IsName("idle"));
    EXPECT_FLOAT_EQ(m.GetStateSpeed("walk"), 1.f);
}

TEST_F(AnimatorMachineTest, TriggersConditionsExitTimeAndClipEvents) {
    EXPECT_TRUE(m.SetTrigger("attack"));
    EXPECT_FALSE(m.SetTrigger("speed"));  // wrong type
    EXPECT_FALSE(m.SetFloat("missing", 1.f));
    // One update is enough to take the transition from any state. The trigger is used up by it, or
    // the machine would enter attack again after returning to idle.
    Step(0.025f, 1);
    EXPECT_TRUE(m.GetCurrentAnimatorStateInfo().IsName("attack"));
    EXPECT_FALSE(m.GetBool("attack"));  // consumed
    // attack: 0.5 s clip at speed 2, event at 0.25 s of clip time (0.125 s of play).
    Step(0.1f, 4);
    EXPECT_TRUE(events.empty());
    Step(0.05f, 2);
    EXPECT_EQ(events, (std::vector<std::string>{"HurtBegin:blade"}));
    // Play now totals 0.25 s, which at speed 2 is the full 0.5 s clip. The transition has no
    // duration, so idle is current without a fade.
    Step(0.1f, 4);  // exit time 1: back to idle
    EXPECT_TRUE(m.GetCurrentAnimatorStateInfo().IsName("idle"));
    EXPECT_EQ(events.size(), 1u);
    EXPECT_TRUE(m.SetFloat("speed", 1.f));
    Step(0.025f, 1);
    EXPECT_TRUE(m.GetCurrentAnimatorStateInfo().IsName("walk"));
}

TEST_F(AnimatorMachineTest, RebindRestoresDefaultsButKeepsStateSpeeds) {
    ASSERT_TRUE(m.SetFloat("speed", 1.f));
    ASSERT_TRUE(m.SetTrigger("attack"));
    ASSERT_TRUE(m.SetStateSpeed("idle", 0.5f));
    ASSERT_TRUE(m.CrossFadeInFixedTime("walk", 0.5f));
    Step(0.25f, 1);
    // Both Rebind and SetController go back to the default state, but only SetController forgets
    // what SetStateSpeed set.
    m.Rebind();
    EXPECT_FLOAT_EQ(m.GetFloat("speed"), 0.f);
    EXPECT_FALSE(m.GetBool("attack"));
    EXPECT_FALSE(m.IsInTransition());
    auto info = m.GetCurrentAnimatorStateInfo();
    EXPECT_TRUE(info.IsName("idle"));
    EXPECT_FLOAT_EQ(info.normalizedTime, 0.f);
    EXPECT_FLOAT_EQ(m.GetStateSpeed("idle"), 0.5f);
}

TEST_F(AnimatorMachineTest, AnEventThatPlaysAnotherStateDropsTheRestOfTheClipsEvents) {
    auto clip = std::make_shared<AnimationClip>();
    clip->name = "idle";
    clip->length = 2.f;
    clip->wrapMode = AnimationWrapMode::Loop;
    clip->AddEvent({0.1f, "First", {}});
    clip->AddEvent({0.2f, "Second", {}});
    auto over = std::make_shared<AnimatorOverrideController>(controller);
    ASSERT_TRUE(over->SetOverride("idle", clip));
    m.SetController(over);
    AnimatorMachine::EventSink replay = [&](const AnimationEvent& e) {
        events.push_back(e.functionName);
        // The handler changes the machine while its Update is delivering events. Both events lie
        // within the one step of 0.5 s; after Play the idle clip is no longer current, so Second
        // must not be sent.
        m.Play("die");
    };
    m.Update(0.5f, replay);
    EXPECT_EQ(events, (std::vector<std::string>{"First"}));
    EXPECT_TRUE(m.GetCurrentAnimatorStateInfo().IsName("die"));
}

TEST(AnimatorControllerTest, OverridesReplaceClipsByName) {
    std::string error;
    auto base = AnimatorController::FromJson(json::parse(kController), &error);
    ASSERT_TRUE(base) << error;
    auto card = std::make_shared<AnimationClip>();
    card->name = "card_S_attack";
    card->length = 3.f;
    auto over = std::make_shared<AnimatorOverrideController>(base);
    EXPECT_TRUE(over->SetOverride("S_attack", card));
    EXPECT_FALSE(over->SetOverride("S_missing", card));
    EXPECT_EQ(over->FindClip("S_attack"), card);
    auto clips = over->animationClips();
    ASSERT_EQ(clips.size(), 4u);
    // The list keeps the base controller's order, with the replacement in the place of S_attack,
    // the third clip. The card's own name plays no part in the lookup.
    EXPECT_EQ(clips[2], card);
    EXPECT_EQ(clips[0]->name, "idle");

    AnimatorMachine m;
    m.SetController(over);
    ASSERT_TRUE(m.Play("attack"));
    EXPECT_NEAR(m.GetCurrentAnimatorStateInfo().length, 1.5f, 1e-4f);  // 3 s clip at speed 2
    EXPECT_TRUE(over->SetOverride("S_attack", nullptr));
    EXPECT_EQ(over->overridesCount(), 0);
}

TEST(AnimatorControllerTest, MalformedControllersAreRefused) {
    // Each document breaks one rule: state names must be unique, clips, states and parameters that
    // are referred to must exist, a parameter's type must be a known one, an exit time must be a
    // number and the states must form a list.
    const char* bad[] = {
        R"({"states": [{"name": "a", "clip": "nope"}]})",
        R"({"states": [{"name": "a"}, {"name": "a"}]})",
        R"({"states": [{"name": "a"}], "defaultState": "b"})",
        R"({"states": [{"name": "a"}], "transitions": [{"from": "a", "to": "b"}]})",
        R"({"states": [{"name": "a"}], "transitions": [{"from": "*", "to": "a",
            "conditions": [{"parameter": "p"}]}]})",
        R"({"parameters": [{"name": "p", "type": "vector"}]})",
        R"({"states": [{"name": "a"}], "transitions": [{"from": "a", "to": "a", "exitTime": "late"}]})",
        R"({"states": "a"})",
    };
    for (const char* text : bad) {
        std::string error;
        EXPECT_FALSE(AnimatorController::FromJson(json::parse(text), &error)) << text;
        EXPECT_FALSE(error.empty());
    }
}

// ---------------------------------------------------------------- legacy clips

TEST(AnimationPlayerTest, PlayStopEndCallbacksAndTimers) {
    auto slow = std::make_shared<AnimationClip>();
    slow->name = "HurtSlowTime";
    slow->length = 0.5f;
    slow->curves.push_back({"", "TimeManager", "timeScale", AnimationCurve::Linear(0.f, 0.2f, 0.5f, 1.f)});
    auto timer = std::make_shared<AnimationClip>();  // a clip used as a timer
    timer->name = "BulletTime";
    timer->length = 1.f;
    auto loop = std::make_shared<AnimationClip>();
    loop->name = "spin";
    loop->length = 1.f;
    loop->wrapMode = AnimationWrapMode::Loop;

    AnimationPlayer p;
    ASSERT_TRUE(p.AddClip(slow));
    ASSERT_TRUE(p.AddClip(timer));
    ASSERT_TRUE(p.AddClip(loop));
    EXPECT_FALSE(p.Play("missing"));
    std::vector<std::string> ended;
    float timeScale = 1.f;
    auto onCurve = [&](const CurveBinding& b, float v) {
        if (b.property == "timeScale") timeScale = v;
    };
    auto onEnd = [&](const std::string& n) { ended.push_back(n); };
    auto step = [&](float s, int frames) {
        for (int i = 0; i < frames; ++i) p.Update(s / frames, {}, onCurve, onEnd);
    };

    ASSERT_TRUE(p.Play("HurtSlowTime"));
    step(0.25f, 5);
    EXPECT_NEAR(timeScale, 0.6f, 1e-4f);
    EXPECT_TRUE(p.IsPlaying("HurtSlowTime"));
    // The frame that crosses the end, from 0.45 to 0.55 s, must still write the last key's 1; the
    // value written before it was 0.92.
    step(0.5f, 5);
    EXPECT_FLOAT_EQ(timeScale, 1.f);
    EXPECT_FALSE(p.isPlaying());
    EXPECT_EQ(ended, (std::vector<std::string>{"HurtSlowTime"}));

    // Stopping is not ending: no callback.
    ASSERT_TRUE(p.Play("BulletTime"));
    step(0.5f, 5);
    p.Stop();
    // Another second would take the timer from 0.5 s past its 1 s, so a new entry here would mean
    // that Stop left it running.
    step(1.f, 5);
    EXPECT_EQ(ended.size(), 1u);
    // Playing another clip stops the first; the timer ends after its length.
    ASSERT_TRUE(p.Play("HurtSlowTime"));
    step(0.1f, 1);
    ASSERT_TRUE(p.Play("BulletTime"));
    EXPECT_FALSE(p.IsPlaying("HurtSlowTime"));
    step(0.975f, 39);
    EXPECT_TRUE(p.IsPlaying("BulletTime"));
    step(0.025f, 1);
    EXPECT_EQ(ended, (std::vector<std::string>{"HurtSlowTime", "BulletTime"}));
    // Looping clips never end by themselves.
    ASSERT_TRUE(p.Play("spin"));
    step(5.f, 20);
    EXPECT_TRUE(p.IsPlaying("spin"));
    EXPECT_EQ(ended.size(), 2u);
}

TEST(AnimationPlayerTest, EndCallbackMayReplayTheClip) {
    auto clip = std::make_shared<AnimationClip>();
    clip->name = "pulse";
    clip->length = 0.1f;
    clip->AddEvent({0.f, "Begin", {}});
    AnimationPlayer p;
    p.AddClip(clip);
    int begins = 0, ends = 0;
    p.Play("pulse");
    for (int i = 0; i < 12; ++i)
        p.Update(
            0.025f, [&](const AnimationEvent&) { ++begins; }, {},
            [&](const std::string& n) {
                // Play is called from inside Update. Twelve frames of 0.025 s make three passes of
                // the 0.1 s clip: the first two ends start it again, the third does not, so the
                // player is idle after the loop.
                if (++ends < 3) p.Play(n);
            });
    EXPECT_EQ(ends, 3);
    // Each replay starts from the beginning and sends the event at time 0 again, so begins matches
    // ends.
    EXPECT_EQ(begins, 3);
    EXPECT_FALSE(p.isPlaying());
}

}  // namespace
