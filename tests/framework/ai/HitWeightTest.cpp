// What a hit asks beyond the hurt itself: the attacker's hit pause, the camera's shake and slow motion,
// the target's protection after a hit, and what skill timelines ask of the camera and the scene light.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "engine/core/Template.h"
#include "engine/render/Camera.h"
#include "engine/render/Lighting.h"
#include "framework/ai/CombatComponents.h"
#include "framework/avatar/AvatarResourceBase.h"
#include "framework/avatar/EventFX.h"
#include "framework/avatar/EventSound.h"
#include "framework/avatar/HitBox.h"
#include "framework/avatar/SkillInfo.h"
#include "framework/scene/CameraShakeConfig.h"
#include "framework/scene/Camera_Editor.h"
#include "framework/scene/Scene.h"
#include "tests/framework/avatar/CreatureFixture.h"
#include "tests/support/LogRule.h"

using namespace framework;
using creature_test::CreatureTest;

namespace {

// Counts the hits that reach it and does nothing else with them, so a test can tell one hit from
// several. `slows` decides whether it asks for slow motion when hit.
class Target : public AvatarBase {
public:
    void OnDamage(AvatarBase*, HitBox*, int) override { ++damage; }
    bool hitSlowMotion() const override { return slows; }
    int damage = 0;
    bool slows = false;
};

// Sets up a room with an effect template and offers helpers for a camera, a target and a skill
// with one hit box. The usual order is to build the creatures, add the skill, call UseAndOpen and
// then run frames, in which the hit arrives.
class HitWeightTest : public CreatureTest {
protected:
    void SetUp() override {
        CreatureTest::SetUp();
        RegisterCombatComponents();  // the camera and scene hooks
        // Cleared before the template goes in, since the clearing would take it out again.
        AvatarResourceBase::ClearAll();
        auto fx = engine::Template::Parse(
            R"({"name": "FX_Spark", "components": [{"type": "Transform"}, {"type": "MeshFilter", "mesh": "Sphere"}]})");
        ASSERT_TRUE(fx);
        // Effects named "FX_Spark" find their template under this key.
        AvatarResourceBase::fxTemplateDic["FX_Spark"] = std::make_shared<engine::Template>(*fx);
    }
    void TearDown() override {
        CreatureTest::TearDown();
        AvatarResourceBase::ClearAll();
        // The time scale is global, and a test that ends in slow motion would pass it on to the
        // next one.
        engine::Time::SetTimeScale(1.f);
    }

    // A camera with three still shakes of 0.5 s.
    static Camera_Editor* MakeCamera() {
        auto* go = engine::GameObject::Create("Main Camera");
        go->AddComponent<engine::Camera>()->orthographic = true;
        auto* config = go->AddComponent<CameraShakeConfig>();
        // The shakes are numbered 0 to 2, and shakeNumber() gives -1 while none runs. At 40 steps
        // a second each lasts 20 steps, so it is still running when the tests look.
        config->cameraShakeDatas.resize(3);
        for (auto& d : config->cameraShakeDatas) d.time = 0.5f;
        auto* cam = go->AddComponent<Camera_Editor>();
        cam->cameraShakeConfig = config;
        // Differs from the normal 1, so a test can see from the time scale alone that slow motion
        // is on.
        cam->hitSlowMotionTimeScale = 0.25f;
        return cam;
    }
    static Target* MakeTarget(glm::vec3 at) {
        auto* t = MakeCreature<Target>("Target", at);
        t->SetLookAt(-1.f);
        return t;
    }
    // A skill with one trigger box "HitBox" of radius 1 one unit in front of `a`, switched on at once.
    static SkillInfo* AddBoxSkill(AvatarBase* a) {
        auto* go = engine::GameObject::Create("S_hit");
        go->transform()->SetParent(a->transform(), false);
        auto* s = go->AddComponent<SkillInfo>();
        auto* boxGo = engine::GameObject::Create("HitBox");
        boxGo->transform()->SetParent(go->transform(), false);
        // With radius 1 the box covers 0 to 2 along x, so a target standing at 1.5 is within its
        // reach.
        boxGo->transform()->SetLocalPosition({1.f, 1.f, 0.f});
        auto* sphere = boxGo->AddComponent<engine::SphereCollider>();
        sphere->radius = 1.f;
        sphere->SetIsTrigger(true);
        boxGo->AddComponent<HitBox>();
        // Called once the box hangs under the skill, so the skill can find it; HurtBegin asks for
        // it by name later.
        s->Awake();
        // 2 s are 80 steps, longer than any test here lets a used skill run, so the skill does not
        // end by itself in between.
        s->SetLifeTime(2.f);
        return s;
    }
    // Uses the skill and opens its box, but runs no frame afterwards, so the caller sees the hit
    // in its own frames. A failed ASSERT leaves only this helper, not the test that called it.
    static void UseAndOpen(AvatarBase* a, SkillInfo* s) {
        Frames(3);  // settle; the target's touch arrives
        ASSERT_TRUE(a->PsmNoAdd()->TryUseSkill(s, true, true, ""));
        s->HurtBegin("HitBox");
    }
};

TEST_F(HitWeightTest, AHitHoldsTheAttackersSkillForItsPauseTimeAndAChargePauseOutlastsIt) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog provoked1(engine::LogLevel::Warn,
                                           "Creature \"Attacker\" has no animation state \"S_hit\"");
    AvatarBase* a = MakeCreature("Attacker");
    Target* t = MakeTarget({1.5f, 0, 0});
    SkillInfo* s = AddBoxSkill(a);
    // 0.1 s at 1/40 s a step gives the 4 held steps counted below.
    s->hurtPauseTime = 0.1f;
    PlayerStateManager* psm = a->PsmNoAdd();
    int hitFrame = -1;
    psm->onHitTarget.Add(this, "hit", [&](PlayerStateManager*, HitBoxGroup*) { hitFrame = engine::Time::frameCount(); });
    UseAndOpen(a, s);
    // The skill's age, frame by frame: it stands still for the pause, 4 steps of 1/40 s.
    std::vector<float> ages;
    for (int f = 0; f < 10; ++f) {
        Frames(1);
        ages.push_back(s->timeSinceBegin());
        // By the third frame the hit has landed and the pause is still on, so both the skill and
        // the model's animation must stand still.
        if (f == 2) {
            EXPECT_TRUE(psm->hitPaused());
            EXPECT_TRUE(a->CurModel()->animationHeld());
        }
    }
    ASSERT_EQ(t->damage, 1);
    ASSERT_GE(hitFrame, 0);
    int held = 0;
    // A held skill repeats its age exactly, so equal neighbours count the held steps: four in a
    // row of ten.
    for (size_t i = 1; i < ages.size(); ++i)
        if (ages[i] == ages[i - 1]) ++held;
    EXPECT_EQ(held, 4);
    EXPECT_FALSE(psm->hitPaused());
    EXPECT_FALSE(a->CurModel()->animationHeld());

    // A hit pause ending inside a longer charge pause leaves the skill held until the charge ends.
    psm->PauseSkill(0.25f);
    // The hit pause takes 2 steps and the charge pause 10. After 4 frames only the first is over,
    // and after 7 more, 11 in all, the second is over too.
    psm->HitPause(0.05f);
    Frames(4);
    EXPECT_FALSE(psm->hitPaused());
    EXPECT_TRUE(psm->skillPaused());
    EXPECT_TRUE(s->paused());
    Frames(7);
    EXPECT_FALSE(psm->skillPaused());
    EXPECT_FALSE(s->paused());
}

TEST_F(HitWeightTest, HitsShakeTheCameraTheSkillNamesAndSlowTimeOnCreaturesThatAskForIt) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog provoked1(engine::LogLevel::Warn,
                                           "Creature \"Attacker\" has no animation state \"S_hit\"");
    struct Case {
        float cameraShake;
        int size;
        bool slows;
        int wantShake;  // -1: none
        bool wantSlow;
    };
    // A cameraShake of 0 gives no shake whatever the size says; otherwise the size is the number
    // of the shake. The case that slows time stands last, so its time scale does not reach the
    // other two.
    for (const Case& c : {Case{0.f, 2, false, -1, false}, Case{1.f, 2, false, 2, false}, Case{1.f, 1, true, 1, true}}) {
        // Only the set-up is repeated; TearDown runs once, after the last case.
        SetUp();  // a fresh room for each case
        Camera_Editor* cam = MakeCamera();
        AvatarBase* a = MakeCreature("Attacker");
        Target* t = MakeTarget({1.5f, 0, 0});
        t->slows = c.slows;
        SkillInfo* s = AddBoxSkill(a);
        s->cameraShake = c.cameraShake;
        s->cameraShakeSize = c.size;
        UseAndOpen(a, s);
        Frames(2);
        ASSERT_EQ(t->damage, 1);
        EXPECT_EQ(cam->shakeNumber(), c.wantShake) << c.size;
        EXPECT_EQ(cam->slowMotionRunning(), c.wantSlow);
        EXPECT_EQ(engine::Time::timeScale(), c.wantSlow ? 0.25f : 1.f);
    }
}

TEST_F(HitWeightTest, AProtectedCreatureIsNotHurtUntilItsProtectionEnds) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog provoked1(engine::LogLevel::Warn,
                                           "Creature \"Attacker\" has no animation state \"S_hit\"");
    AvatarBase* a = MakeCreature("Attacker");
    Target* t = MakeTarget({1.5f, 0, 0});
    // 0.2 s are 8 steps. UseAndOpen spends 3 of them, so 5 are left when the box opens and the hit
    // comes in the 6th frame.
    t->protectTime = 0.2f;
    SkillInfo* s = AddBoxSkill(a);
    Frames(1);
    t->BeginHurtProtecting();
    UseAndOpen(a, s);
    int hurtFrame = -1;
    // Stops at the first hit. If none comes within 12 frames, hurtFrame stays -1 and the check
    // below fails.
    for (int f = 1; f <= 12 && hurtFrame < 0; ++f) {
        Frames(1);
        if (t->damage > 0) hurtFrame = f;
    }
    EXPECT_FALSE(t->isProtecting());
    // Protected for 0.2 s from 3 frames before the box opened: the box, still inside, hits once it ends.
    EXPECT_EQ(hurtFrame, 6);
    // The box is still open and the target still inside, but one opening hurts it only once.
    Frames(10);
    EXPECT_EQ(t->damage, 1);
}

TEST_F(HitWeightTest, TimelineEntriesAskTheirShakeAndHitPauseAtTheirTime) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog provoked1(engine::LogLevel::Warn,
                                           "Creature \"Attacker\" has no animation state \"S_hit\"");
    Camera_Editor* cam = MakeCamera();
    AvatarBase* a = MakeCreature("Attacker");
    // There is no target in this test, so the shake and the pause can only come from the timeline
    // entry.
    SkillInfo* s = AddBoxSkill(a);
    // The entry's hit pause takes its length from the skill: 0.05 s are 2 steps, the two true
    // values in the list below.
    s->hurtPauseTime = 0.05f;
    auto* fx = s->gameObject()->AddComponent<EventFX>();
    EventFX::Info slam;
    slam.fxName = "FX_Spark";
    slam.delayFrameCount = 3;
    slam.cameraShakeType = EventFX::CameraShakeType::Two;
    slam.hitPause = true;
    fx->fxInfoList = {slam};
    // Run again because the effect timeline was added after AddBoxSkill had already called it.
    s->Awake();
    Frames(1);
    ASSERT_TRUE(a->PsmNoAdd()->TryUseSkill(s, true, true, ""));
    std::vector<int> shakeByFrame;
    std::vector<bool> pauseByFrame;
    for (int f = 0; f < 5; ++f) {
        Frames(1);
        shakeByFrame.push_back(cam->shakeNumber());
        pauseByFrame.push_back(a->PsmNoAdd()->hitPaused());
    }
    // Begin spawns due entries with the use (step 0); the entry is due at the skill's fourth step.
    EXPECT_EQ(shakeByFrame, (std::vector<int>{-1, -1, 2, 2, 2}));
    EXPECT_EQ(pauseByFrame, (std::vector<bool>{false, false, true, true, false}));
}

TEST_F(HitWeightTest, RandomEntriesAreAlternativesOfWhichOnePlaysPerRun) {
    // A fixed seed makes every run draw the same picks. Even without it, 30 even draws would miss
    // one of three alternatives only about once in 64,000 times.
    engine::Random::Seed(7);
    AvatarBase* a = MakeCreature("Attacker");
    SkillInfo* s = AddBoxSkill(a);
    auto* fx = s->gameObject()->AddComponent<EventFX>();
    auto* sound = s->gameObject()->AddComponent<EventSound>();
    for (int i = 0; i < 3; ++i) {
        EventFX::Info alt;
        alt.fxName = "FX_Spark";
        // The x position tells the alternatives apart: 0, 1 and 2, against 9 for the entry that
        // always plays.
        alt.pos = {static_cast<float>(i), 0.f, 0.f};
        alt.bindType = EventFX::FXBindType::Player;
        alt.random = true;
        fx->fxInfoList.push_back(alt);
        // The last value marks the sound as an alternative; "swing" below has it false and plays
        // in each run.
        sound->soundInfoList.push_back({"voice_" + std::to_string(i), 0.f, true});
    }
    EventFX::Info always;
    always.fxName = "FX_Spark";
    always.pos = {9.f, 0.f, 0.f};
    always.bindType = EventFX::FXBindType::Player;
    fx->fxInfoList.push_back(always);
    sound->soundInfoList.push_back({"swing", 0.f, false});
    std::set<float> fxPicked;
    std::set<std::string> soundPicked;
    for (int run = 0; run < 30; ++run) {
        // No skill is used in this test, so the avatar is set by hand before Begin.
        fx->avatar = a;
        fx->Begin();
        sound->Begin();
        Frames(1);
        const auto live = fx->liveEffects();
        // One of the three alternatives and the entry that always plays.
        ASSERT_EQ(live.size(), 2u);
        std::set<float> xs;
        for (auto* go : live) xs.insert(go->transform()->localPosition().x);
        ASSERT_TRUE(xs.count(9.f));
        // With the constant entry taken out, the one value left is the alternative picked in this
        // run.
        xs.erase(9.f);
        fxPicked.insert(*xs.begin());
        // The count stays at 2 in each run, so Begin must start the list anew and not add to the
        // last one.
        ASSERT_EQ(sound->played().size(), 2u);
        std::set<std::string> names(sound->played().begin(), sound->played().end());
        ASSERT_TRUE(names.count("swing"));
        names.erase("swing");
        soundPicked.insert(*names.begin());
        // The effects go, and a frame passes, before the next run, so that it counts only its own.
        fx->DestroyAllFX();
        Frames(1);
    }
    EXPECT_EQ(fxPicked, (std::set<float>{0.f, 1.f, 2.f}));
    EXPECT_EQ(soundPicked, (std::set<std::string>{"voice_0", "voice_1", "voice_2"}));
}

TEST_F(HitWeightTest, DarkeningSkillsDimTheSceneLightUntilEachHasRestoredIt) {
    auto* lightGo = engine::GameObject::Create("Level");
    auto* light = engine::GameObject::Create("Light");
    light->transform()->SetParent(lightGo->transform(), false);
    auto* l = light->AddComponent<engine::Light>();
    // Added after the light is in place under the same object, so the scene can find it there.
    auto* scene = lightGo->AddComponent<Scene>();
    const float bright = scene->lightIntensity;
    AvatarBase* a = MakeCreature("A");
    AvatarBase* b = MakeCreature("B", {4, 0, 0});
    SkillInfo* sa = AddBoxSkill(a);
    SkillInfo* sb = AddBoxSkill(b);
    sa->darkScene = sb->darkScene = true;
    Frames(1);
    // Begun directly, without the state machine, so the two skills overlap exactly as the test
    // needs.
    sa->BeginSkill();
    sb->BeginSkill();
    // The scene counts the skills that darken it, and the light comes back only when the count
    // reaches 0.
    EXPECT_EQ(scene->darkCount(), 2);
    EXPECT_LT(l->intensity, bright);
    sa->DarkScene_End();
    sa->DarkScene_End();  // a second end event of the same skill restores nothing more
    // Two end events but one skill: the count goes from 2 to 1, not to 0, or the light would
    // return while the other skill still darkens the scene.
    EXPECT_EQ(scene->darkCount(), 1);
    EXPECT_LT(l->intensity, bright);
    sb->EndSkill();  // the end of a skill restores what it darkened
    EXPECT_EQ(scene->darkCount(), 0);
    EXPECT_FLOAT_EQ(l->intensity, bright);
}

}  // namespace
