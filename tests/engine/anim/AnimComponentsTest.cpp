/*
 * Checks the Animation and Animator components as the engine drives them: a test puts them on game
 * objects, feeds them clips and controllers as JSON, runs whole engine frames and compares clock,
 * state and received calls. Clip events reach the SkillProbe methods, which write to one static
 * list; clip curves write to the ClockProbe field. A frame lasts 0.025 s of real time, so frame
 * counts stand for clip times. Engine, Time and that list are shared by the process, and the
 * fixture puts them back before each of its tests. The last test works on the asset loaders and
 * the library alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/anim/Animation.h"
#include "engine/anim/AnimationAssets.h"
#include "engine/anim/AnimationLibrary.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Animator.h"
#include "engine/assets/Asset.h"
#include "engine/core/ComponentRegistry.h"
#include "support/ProbeTypes.h"
#include "engine/core/Engine.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Time.h"
#include "tests/support/LogRule.h"

using namespace engine;
using nlohmann::json;

namespace {

// Receives a skill clip's events.
class SkillProbe : public MonoBehaviour {
public:
    // The frame number is added so that a test can tell in which frame the event arrived, not just
    // that it did.
    void HurtBegin(const std::string& box) { calls.push_back("HurtBegin:" + box + "@" + Frame()); }
    void SetPower(float p) { calls.push_back("SetPower:" + std::to_string(int(std::lround(p * 10)))); }
    void Vanish() {
        calls.push_back("Vanish");
        // The object takes this component with it while its method still runs, so no member may be
        // touched after this call.
        DestroyImmediate(gameObject());
    }
    static std::string Frame() { return std::to_string(Time::frameCount()); }
    // Static, so the record outlives a probe that destroys itself; it also outlives the test and
    // has to be cleared in SetUp.
    static inline std::vector<std::string> calls;
};

// A component with a float field animated by a clip curve, like a time manager's time scale.
class ClockProbe : public MonoBehaviour {
public:
    float timeScale = 1.f;
    // The name given here is what a curve's "property" must match for its values to land in the
    // field.
    void Visit(FieldVisitor& v) override { v.Visit("timeScale", timeScale); }
};

TAMBLE_REGISTER_COMPONENT(SkillProbe);
TAMBLE_REGISTER_COMPONENT(ClockProbe);
// A clip names its event functions as text, and these registrations tie the text to the methods.
TAMBLE_REGISTER_OPERATION(SkillProbe, HurtBegin);
TAMBLE_REGISTER_OPERATION(SkillProbe, SetPower);
TAMBLE_REGISTER_OPERATION(SkillProbe, Vanish);

class AnimComponentTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Instance().Reset();
        Time::SetTimeScale(1.f);
        SkillProbe::calls.clear();
    }
    void TearDown() override {
        Engine::Instance().Reset();
        Time::SetTimeScale(1.f);
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) Engine::Instance().RunFrame();
    }
    static ClipPtr Clip(const char* text) {
        std::string error;
        auto c = AnimationClip::FromJson(json::parse(text), &error);
        // A clip that fails to parse comes back null, with the reason in the failure text, and the
        // calling test goes on.
        EXPECT_TRUE(c) << error;
        return c;
    }
};

TEST_F(AnimComponentTest, ClipEventsCallRegisteredOperationsWithTheirArguments) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(engine::LogLevel::Warn,
                                          "animation event NobodyHasThis has no receiver (object Skill");
    GameObject* go = GameObject::Create("Skill");
    auto* probe = go->AddComponent<SkillProbe>();
    auto* anim = go->AddComponent<Animation>();
    ASSERT_TRUE(anim->AddClip(Clip(R"({"name": "S_1", "length": 0.5, "events": [
        {"time": 0.1, "function": "HurtBegin", "string": "blade"},
        {"time": 0.25, "function": "SetPower", "float": 1.5},
        {"time": 0.3, "function": "NobodyHasThis"}]})")));
    anim->playAutomatically = false;  // cleared after creation, as skills do
    Log::Capture log;
    Frames(3);
    EXPECT_FALSE(anim->isPlaying());
    ASSERT_TRUE(anim->Play("S_1"));
    // Taken after the idle frames above; the event at 0.1 s is due four frames of 0.025 s later,
    // hence start + 4 below.
    const auto start = Time::frameCount();
    Frames(3);  // 0.075 s
    EXPECT_TRUE(SkillProbe::calls.empty());
    Frames(1);  // 0.1 s: the event's frame
    ASSERT_EQ(SkillProbe::calls.size(), 1u);
    EXPECT_EQ(SkillProbe::calls[0], "HurtBegin:blade@" + std::to_string(start + 4));
    Frames(10);
    EXPECT_EQ(SkillProbe::calls.size(), 2u);
    EXPECT_EQ(SkillProbe::calls[1], "SetPower:15");
    EXPECT_TRUE(log.Contains(LogLevel::Warn, "NobodyHasThis"));
    EXPECT_EQ(log.Count(LogLevel::Warn), 1);  // said once
    (void)probe;
}

TEST_F(AnimComponentTest, ACurveAnimatesAFloatFieldAndTheEndIsReported) {
    GameObject* go = GameObject::Create("TimeManager");
    auto* clock = go->AddComponent<ClockProbe>();
    auto* anim = go->AddComponent<Animation>();
    // The curve rises from 0.2 to 1 in 0.5 s, so at 0.25 s it gives 0.2 + 0.8 / 2 = 0.6. The field
    // belongs to the probe and not to Time, so the clip does not slow its own clock.
    anim->AddClip(Clip(R"({"name": "HurtSlowTime", "length": 0.5, "curves": [{"type": "ClockProbe",
        "property": "timeScale", "curve": {"keys": [[0, 0.2], [0.5, 1]]}}]})"));
    anim->AddClip(Clip(R"({"name": "BulletTime", "length": 1})"));
    std::vector<std::string> ended;
    anim->onClipEnd.Add(this, "end", [&](Animation* a, const std::string& n) {
        EXPECT_EQ(a, anim);
        ended.push_back(n);
    });
    anim->playAutomatically = false;
    ASSERT_TRUE(anim->Play("HurtSlowTime"));
    Frames(10);  // 0.25 s
    EXPECT_NEAR(clock->timeScale, 0.6f, 1e-4f);
    // Twenty frames reach the end exactly: by then the last key's value must be written and the
    // end reported.
    Frames(10);
    EXPECT_FLOAT_EQ(clock->timeScale, 1.f);
    EXPECT_EQ(ended, (std::vector<std::string>{"HurtSlowTime"}));
    EXPECT_FALSE(anim->isPlaying());

    // A clip used as a timer, stopped half-way: no end. Played again it ends after its length.
    anim->Play("BulletTime");
    Frames(20);
    anim->Stop();
    // Forty frames would cover the whole clip, so a timer still running after Stop would show up
    // as a second entry.
    Frames(40);
    EXPECT_EQ(ended.size(), 1u);
    anim->Play("BulletTime");
    // 39 frames are 0.975 s and the next makes 1 s. Had Play resumed at the half-way point, the
    // end would have come after 20.
    Frames(39);
    EXPECT_EQ(ended.size(), 1u);
    Frames(1);
    EXPECT_EQ(ended, (std::vector<std::string>{"HurtSlowTime", "BulletTime"}));
}

TEST_F(AnimComponentTest, ScaledAndUnscaledAnimationClocks) {
    GameObject* go = GameObject::Create("Clock");
    auto* clock = go->AddComponent<ClockProbe>();
    auto* anim = go->AddComponent<Animation>();
    anim->AddClip(Clip(R"({"name": "ramp", "length": 1, "curves": [{"type": "ClockProbe",
        "property": "timeScale", "curve": {"keys": [[0, 0], [1, 1]]}}]})"));
    anim->playAutomatically = false;
    Time::SetTimeScale(0.5f);
    anim->Play("ramp");
    Frames(20);  // 0.5 s of real time
    EXPECT_NEAR(clock->timeScale, 0.25f, 1e-4f);
    // The curve's value equals the clip time in seconds, so the field reads as the clip's clock.
    // The switch keeps the position: 0.25 s from before plus ten unscaled frames of 0.025 s give
    // 0.5.
    anim->unscaledTime = true;
    Frames(10);
    EXPECT_NEAR(clock->timeScale, 0.5f, 1e-4f);
}

TEST_F(AnimComponentTest, AutomaticPlayStartsTheDefaultClipOnEnable) {
    AnimationLibrary::AddClip("fx_spin", Clip(R"({"name": "fx_spin", "length": 1, "wrapMode": "loop"})"));
    GameObject* go = GameObject::Create("Fx");
    auto* anim = go->AddComponent<Animation>();
    std::string error;
    // Template fields name clips of the library.
    auto fields = json::parse(R"({"clips": ["fx_spin", "not_loaded_yet"], "clip": "fx_spin"})");
    JsonReadVisitor reader(fields);
    anim->Visit(reader);
    Frames(1);
    EXPECT_TRUE(anim->IsPlaying("fx_spin"));
    // Two names were read, but the one the library lacks is not counted until a clip is added
    // under it.
    EXPECT_EQ(anim->GetClipCount(), 1);
    AnimationLibrary::AddClip("not_loaded_yet", Clip(R"({"length": 2})"));
    EXPECT_EQ(anim->GetClipCount(), 2);  // found once it is there
    // Without a named default clip nothing starts by itself.
    GameObject* keeper = GameObject::Create("TimeManager");
    auto* slow = keeper->AddComponent<Animation>();
    slow->AddClip(Clip(R"({"name": "HurtSlowTime", "length": 0.5})"));
    Frames(1);
    EXPECT_FALSE(slow->isPlaying());
    DestroyImmediate(keeper);
    // An inactive object's Animation leaves the system and comes back on activation. Only the Fx
    // object is counted, as the keeper is gone.
    go->SetActive(false);
    EXPECT_EQ(AnimationSystem::count(), 0);
    go->SetActive(true);
    EXPECT_EQ(AnimationSystem::count(), 1);
}

TEST_F(AnimComponentTest, AnEventMayDestroyItsObject) {
    GameObject* go = GameObject::Create("Bomb");
    go->AddComponent<SkillProbe>();
    auto* anim = go->AddComponent<Animation>();
    // Both events are due at the same moment, and the first destroys the receiver along with the
    // Animation that is delivering them; the second must then be dropped, or "HurtBegin:late"
    // would appear in the list.
    anim->AddClip(Clip(R"({"name": "fuse", "length": 0.2, "events": [{"time": 0.05, "function": "Vanish"},
        {"time": 0.05, "function": "HurtBegin", "string": "late"}]})"));
    anim->Play("fuse");
    Ref<GameObject> ref(go);
    Frames(10);
    EXPECT_FALSE(ref);
    EXPECT_EQ(SkillProbe::calls, (std::vector<std::string>{"Vanish"}));
    EXPECT_EQ(AnimationSystem::count(), 0);
}

// The idle and walk states name no clip and use the one with their own name, while attack names
// S_attack; the override in the cross-fade test goes by that clip name and not by the state's.
const char* kHero = R"({
  "name": "controller_jian", "defaultState": "idle",
  "parameters": [{"name": "angry", "type": "bool", "default": false}],
  "clips": [{"name": "idle", "length": 1, "wrapMode": "loop"}, {"name": "walk", "length": 0.8, "wrapMode": "loop"},
            {"name": "S_attack", "length": 0.4, "events": [{"time": 0.2, "function": "HurtBegin", "string": "sword"}]}],
  "states": [{"name": "idle"}, {"name": "walk"}, {"name": "attack", "clip": "S_attack"}]
})";

TEST_F(AnimComponentTest, AnimatorCrossFadesInTheAnimationPhase) {
    std::string error;
    ASSERT_TRUE(AnimationLibrary::LoadController("controller_jian", json::parse(kHero), &error)) << error;
    GameObject* go = GameObject::Create("Hero");
    go->AddComponent<SkillProbe>();
    auto* animator = go->AddComponent<Animator>();
    auto fields = json::parse(R"({"controller": "controller_jian", "speed": 1})");
    JsonReadVisitor reader(fields);
    animator->Visit(reader);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo().IsName("idle"));
    Frames(8);
    ASSERT_TRUE(animator->CrossFadeInFixedTime("walk", 0.08f));
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo().IsName("walk"));
    EXPECT_TRUE(animator->IsInTransition());
    // Three frames make 0.075 s, short of the 0.08 s fade, so the fourth is needed. Walk's time
    // counts from the start of the fade: 0.1 s of 0.8 s is 0.125.
    Frames(4);  // 0.1 s
    EXPECT_FALSE(animator->IsInTransition());
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo().normalizedTime, 0.125f, 1e-4f);
    EXPECT_FALSE(animator->Play("fly"));

    // An override controller puts the card's clip under the hero's state.
    auto over = std::make_shared<AnimatorOverrideController>(animator->runtimeAnimatorController());
    ASSERT_TRUE(over->SetOverride("S_attack", Clip(R"({"name": "card_S_attack", "length": 1, "events": [
        {"time": 0.5, "function": "HurtBegin", "string": "card"}]})")));
    animator->SetRuntimeAnimatorController(over);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo().IsName("idle"));
    ASSERT_TRUE(animator->Play("attack"));
    // Twenty frames are 0.5 s, half of the card's 1 s clip and the moment of its event. The hero's
    // own clip would have sent "sword" at 0.2 s.
    Frames(20);
    ASSERT_EQ(SkillProbe::calls.size(), 1u);
    EXPECT_EQ(SkillProbe::calls[0].substr(0, 15), "HurtBegin:card@");
    EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo().normalizedTime, 0.5f);

    // A stopped game clock stops the animator unless it runs on real time.
    Time::SetTimeScale(0.f);
    Frames(4);
    EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo().normalizedTime, 0.5f);
    animator->unscaledTime = true;
    Frames(4);
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo().normalizedTime, 0.6f, 1e-4f);
}

TEST_F(AnimComponentTest, ReactivationStartsTheAnimatorOverWithDefaults) {
    std::string error;
    ASSERT_TRUE(AnimationLibrary::LoadController("controller_jian", json::parse(kHero), &error)) << error;
    GameObject* go = GameObject::Create("Bubble");
    auto* animator = go->AddComponent<Animator>();
    auto fields = json::parse(R"({"controller": "controller_jian"})");
    JsonReadVisitor reader(fields);
    animator->Visit(reader);
    ASSERT_TRUE(animator->SetBool("angry", true));
    ASSERT_TRUE(animator->Play("walk"));
    Frames(4);
    go->SetActive(false);
    go->SetActive(true);
    EXPECT_FALSE(animator->GetBool("angry"));
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo().IsName("idle"));
    EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo().normalizedTime, 0.f);
    Frames(4);  // and plays on from there
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo().normalizedTime, 0.1f, 1e-4f);
}

}  // namespace

namespace {

TEST(AnimationAssetsTest, BundleAssetsAreParsedOnceAndNamed) {
    // The library is shared by the process and this test has no fixture, so it clears the library
    // itself, here and at the end.
    AnimationLibrary::Clear();
    std::shared_ptr<Asset> asset =
        std::make_shared<AnimatorControllerAsset>("controller_fazhang", json::parse(kHero));
    std::string error;
    ControllerPtr c = AnimationAssets::Controller(asset, &error);
    ASSERT_TRUE(c) << error;
    EXPECT_EQ(AnimationAssets::Controller(asset), c);  // parsed once
    // The asset's name wins over the "controller_jian" inside the document.
    EXPECT_EQ(AnimationLibrary::FindController("controller_fazhang"), c);
    EXPECT_TRUE(c->FindState("attack"));

    std::shared_ptr<Asset> clip =
        std::make_shared<AnimationClipAsset>("BulletTime", json::parse(R"({"length": 2})"));
    ClipPtr k = AnimationAssets::Clip(clip);
    ASSERT_TRUE(k);
    EXPECT_EQ(k->name, "BulletTime");
    EXPECT_FLOAT_EQ(k->length, 2.f);
    std::shared_ptr<Asset> curve =
        std::make_shared<CurveAsset>("shake_1", json::parse(R"({"keys": [[0, 0], [0.5, 1], [1, 0]]})"));
    auto cv = AnimationAssets::Curve(curve);
    ASSERT_TRUE(cv);
    EXPECT_FLOAT_EQ(cv->Evaluate(0.5f), 1.f);
    ASSERT_TRUE(AnimationLibrary::FindCurve("shake_1"));

    EXPECT_FALSE(AnimationAssets::Controller(clip, &error));  // another type
    EXPECT_FALSE(AnimationAssets::Clip(
        std::make_shared<AnimationClipAsset>("bad", json::parse(R"({"length": -2})")), &error));
    EXPECT_NE(error.find("length"), std::string::npos);
    // c still holds the parsed controller, yet the destroyed asset must give none: the earlier
    // result may not be handed out again.
    asset->Destroy();  // its bundle was unloaded with its assets
    EXPECT_FALSE(AnimationAssets::Controller(asset, &error));
    AnimationLibrary::Clear();
}

}  // namespace
