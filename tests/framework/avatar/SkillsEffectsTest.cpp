/*
 * Checks the timing and side effects of skills: cool-downs, thrown objects, destroy timers, effect
 * colours, hit boxes, after-images and the events placed along a skill's timeline. Every test
 * starts with an emptied resource cache holding one effect template, FX_Spark, which the effect
 * players look up by name. Tests set up components, trigger them directly or through the
 * creature's state machine, then step frames to just before and just after an expected moment.
 * Components added to a skill after its creation need another Awake call so that the skill gathers
 * them.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Template.h"
#include "framework/avatar/AvatarResourceBase.h"
#include "framework/avatar/Ballistic.h"
#include "framework/avatar/EffectTimers.h"
#include "framework/avatar/EventColor.h"
#include "framework/avatar/EventFX.h"
#include "framework/avatar/EventSound.h"
#include "framework/avatar/FXPlayer.h"
#include "framework/avatar/HitBox.h"
#include "framework/avatar/Shadow.h"
#include "framework/avatar/SkillCoolDown.h"
#include "framework/avatar/SkillInfo.h"
#include "tests/framework/avatar/CreatureFixture.h"

using namespace framework;
using creature_test::CoolDownProbe;
using creature_test::CreatureTest;

namespace {

class SkillEffectTest : public CreatureTest {
protected:
    void SetUp() override {
        CreatureTest::SetUp();
        AvatarResourceBase::ClearAll();
        auto fx = engine::Template::Parse(
            R"({"name": "FX_Spark", "components": [{"type": "Transform"}, {"type": "MeshFilter", "mesh": "Sphere"}, {"type": "MeshRenderer"}]})");
        // The template is dereferenced below, so a failed parse has to stop the set-up here.
        ASSERT_TRUE(fx);
        AvatarResourceBase::fxTemplateDic["FX_Spark"] = std::make_shared<engine::Template>(*fx);
    }
    void TearDown() override {
        CreatureTest::TearDown();
        // The template dictionary is static; emptying it last keeps FX_Spark from carrying over
        // into another test.
        AvatarResourceBase::ClearAll();
    }
    static SkillInfo* AddSkill(AvatarBase* a, const std::string& name) {
        auto* go = engine::GameObject::Create(name);
        go->transform()->SetParent(a->transform(), false);
        return go->AddComponent<SkillInfo>();
    }
};

TEST_F(SkillEffectTest, CoolDownsClearOnTheStepTheSinglePrecisionSumGives) {
    // The fixed step differs from the 0.025 s frame on purpose of the count: the result must
    // follow fixed steps, not frames.
    engine::Time::SetFixedDeltaTime(0.02f);
    AvatarBase* a = MakeCreature();
    SkillInfo* s = AddSkill(a, "S_test");
    auto* probe = engine::GameObject::Create("Probe")->AddComponent<CoolDownProbe>();
    probe->cd = s->CD();
    Frames(1);
    for (float total : {0.1f, 0.3f, 0.5f, 1.f}) {
        // The step count the single-precision sum gives, worked out apart from the component.
        float sum = 0.f;
        int expected = 0;
        // Repeated float addition can need one step more than division suggests. For 0.1 s, five
        // additions of 0.02f round to just under 0.1f, so the loop counts 6 and not 5.
        while (sum < total) {
            sum += 0.02f;
            ++expected;
        }
        s->CD()->CdTotal = total;
        // -1 marks a cool-down that has not cleared, so a stale result from the previous length
        // cannot pass.
        probe->clearedAfter = -1;
        s->CD()->Begin();  // between frames: counting starts with the next step
        // The probe's step counter keeps running across all four lengths, so the result is
        // measured from this value.
        const int began = probe->steps;
        // 40 frames make one second, and 6 spare frames let a late clear show up as a wrong count.
        // For 0.1 s that is 10 frames, or 0.25 s.
        Frames(static_cast<int>(total * 40) + 6);
        EXPECT_EQ(probe->clearedAfter - began, expected) << total;
    }
}

TEST_F(SkillEffectTest, ACoolDownHandlerSubscribedAgainAfterRemovalIsCalledOnce) {
    AvatarBase* a = MakeCreature();
    SkillInfo* s = AddSkill(a, "S_test");
    int calls = 0;
    auto handler = [&] { ++calls; };
    // A subscription is identified by its owner and name. After three Adds and one Remove a single
    // entry must remain: the Remove may not block a later Add, and the repeated Add may not create
    // a second call.
    s->CD()->onCDBegin.Add(this, "hud", handler);
    s->CD()->onCDBegin.Remove(this, "hud");
    s->CD()->onCDBegin.Add(this, "hud", handler);
    s->CD()->onCDBegin.Add(this, "hud", handler);
    s->CD()->Begin();
    EXPECT_EQ(calls, 1);
}

TEST_F(SkillEffectTest, BallisticShotLandsExactlyOnItsTargetAtItsTime) {
    struct Case {
        float time;
        int landFrame;  // frames after the shot
    };
    // At 0.025 s a frame, 1 s lands on frame 40 and 0.5 s on frame 20. Zero and negative times are
    // accepted and land on the first frame.
    for (const Case& c : {Case{1.f, 40}, Case{0.5f, 20}, Case{0.f, 1}, Case{-1.f, 1}}) {
        engine::Engine::Instance().Reset();
        // Set again after the reset, so each case runs with one fixed step per frame.
        engine::Time::SetFixedDeltaTime(0.025f);
        auto* go = engine::GameObject::Create("Thrown");
        int landed = 0;
        Ballistic::ShootFXInfo info;
        info.gravity = -50.f;
        info.landDestoryRig = true;
        info.onland = [&] { ++landed; };
        const glm::vec3 start(0, 1, 0), target(4, 0, -2);
        Ballistic::Shoot(go, start, target, c.time, info);
        auto* b = go->GetComponent<Ballistic>();
        float peak = start.y;
        // Stops one frame short of the landing, so an early landing is caught at the exact frame
        // it happens.
        for (int f = 1; f < c.landFrame; ++f) {
            Frames(1);
            peak = std::max(peak, go->transform()->position().y);
            ASSERT_EQ(landed, 0) << "time " << c.time << " landed early at frame " << f;
        }
        Frames(1);
        EXPECT_EQ(landed, 1) << c.time;
        EXPECT_TRUE(b->landed());
        const glm::vec3 p = go->transform()->position();
        EXPECT_NEAR(p.x, target.x, 1e-5f) << c.time;
        EXPECT_NEAR(p.y, target.y, 1e-5f) << c.time;
        EXPECT_NEAR(p.z, target.z, 1e-5f) << c.time;
        if (c.time >= 1.f) {
            // With gravity -50, falling from height 1 to 0 in 1 s needs an upward speed of 24,
            // which peaks at 1 + 24² / 100 = 6.76. The 0.5 s shot peaks near 2.1, hence the
            // condition on the time.
            EXPECT_GT(peak, 5.f);  // an arc, not a straight line
        }
        Frames(2);
        // The extra frames show that the landing callback does not fire again and that
        // landDestoryRig has removed the rigidbody.
        EXPECT_EQ(landed, 1);
        EXPECT_EQ(go->GetComponent<engine::Rigidbody>(), nullptr);
    }
}

// A frame between two fixed steps (a display faster than the physics step) still moves the shot.
TEST_F(SkillEffectTest, BallisticShotMovesEveryFrameNotOnlyOnFixedSteps) {
    engine::Engine::Instance().Reset();
    engine::Time::SetFixedDeltaTime(2.f * engine::Time::kHeadlessFrame);  // a fixed step every other frame
    auto* go = engine::GameObject::Create("Thrown");
    Ballistic::ShootFXInfo info;
    info.gravity = -50.f;
    const glm::vec3 start(0, 1, 0), target(4, 0, -2);
    const double launch = engine::Time::timeD();
    Ballistic::Shoot(go, start, target, 1.f, info);
    const glm::vec3 v0 = Ballistic::LaunchVelocity(start, target, 1.f, info.gravity);
    for (int f = 1; f < 40; ++f) {
        Frames(1);
        // The expected point comes from the elapsed time, not from a sum of steps. The shot covers
        // 4 units along x in 40 frames, so a frame without movement would be off by 0.1, far
        // beyond the tolerance.
        const glm::vec3 want = Ballistic::PointAt(start, v0, info.gravity, engine::Time::timeD() - launch);
        const glm::vec3 p = go->transform()->position();
        ASSERT_NEAR(p.x, want.x, 1e-4f) << "frame " << f;
        ASSERT_NEAR(p.y, want.y, 1e-4f) << "frame " << f;
        ASSERT_NEAR(p.z, want.z, 1e-4f) << "frame " << f;
    }
    Frames(1);
    EXPECT_TRUE(go->GetComponent<Ballistic>()->landed());
}

TEST_F(SkillEffectTest, PausedDestroyTimerIsDelayedByExactlyThePause) {
    auto* plain = engine::GameObject::Create("Plain");
    plain->AddComponent<DestroyTimer>()->time = 1.f;
    auto* paused = engine::GameObject::Create("Paused");
    auto* timer = paused->AddComponent<DestroyTimer>();
    timer->time = 1.f;
    // Both objects destroy themselves during the test, so their survival is read through
    // references.
    engine::Ref<engine::GameObject> a(plain), b(paused);
    Frames(10);
    timer->Pause();
    Frames(80);  // 2 s held
    timer->Restore();
    // The plain one went at 1 s; the paused one goes 2 s later, at 3 s.
    EXPECT_FALSE(a);
    // 10 frames ran before the pause, leaving 0.75 s or 30 frames. After 29 the object must still
    // exist; two more take it past its end.
    Frames(29);
    EXPECT_TRUE(b);
    Frames(2);
    EXPECT_FALSE(b);
}

TEST_F(SkillEffectTest, FxColourSkipsGoneEffectsReachesLinkedPlayersAndAnEmptyColourTintsNothing) {
    auto* root = engine::GameObject::Create("Root");
    auto* first = root->AddComponent<FXPlayer>();
    first->fxInfoList = {{"FX_Spark"}, {"FX_Spark"}};
    auto* other = engine::GameObject::Create("Other")->AddComponent<FXPlayer>();
    other->fxInfoList = {{"FX_Spark"}};
    first->linked = other;
    first->Play(root);
    other->Play(other->gameObject());
    ASSERT_EQ(first->liveEffects().size(), 2u);
    // Leaves a dead entry in the player's list. SetFXColor has to pass over it, and the list is
    // down to one effect afterwards.
    engine::DestroyImmediate(first->liveEffects()[0]);
    const engine::Color red(1, 0, 0, 1);
    first->SetFXColor(red);
    auto colour = [](engine::GameObject* go) {
        return go->GetComponentInChildren<engine::Renderer>()->color();
    };
    ASSERT_EQ(first->liveEffects().size(), 1u);
    EXPECT_EQ(colour(first->liveEffects()[0]), red);
    EXPECT_EQ(colour(other->liveEffects()[0]), red);
    // Clearing the colour also travels to the linked player, but it affects future effects and
    // does not repaint those already alive.
    first->SetFXColor(std::nullopt);
    EXPECT_FALSE(other->fxColor().has_value());
    EXPECT_EQ(colour(first->liveEffects()[0]), red);  // live effects keep their colour
    first->Play(root);                                // effects started later get none
    // Play appends its effects, so the last entry is one started after the colour was cleared.
    EXPECT_NE(colour(first->liveEffects().back()), red);
}

TEST_F(SkillEffectTest, ClipEventsSwitchHitBoxesInOrderAndMakeAfterImages) {
    AvatarBase* a = MakeCreature();
    SkillInfo* s = AddSkill(a, "S_test");
    auto* boxGo = engine::GameObject::Create("HitBox");
    boxGo->transform()->SetParent(s->transform(), false);
    boxGo->AddComponent<engine::SphereCollider>()->SetIsTrigger(true);
    boxGo->AddComponent<HitBox>();
    // Components added after the skill: let it gather them again.
    s->Awake();
    HitBoxGroup* g = s->GroupOf("HitBox");
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(a->PsmNoAdd()->TryUseSkill(s, true, true, ""));
    EXPECT_FALSE(g->active());
    Frames(6);  // the clip's HurtBegin at 0.1 s
    EXPECT_TRUE(g->active());
    // Asks for 3 after-images 0.05 s apart; the 9 frames below (0.225 s) are long enough for all
    // of them.
    a->CurModel()->Shadow("3,0.05");
    Frames(9);  // its HurtEnd at 0.3 s
    EXPECT_FALSE(g->active());
    EXPECT_EQ(a->afterImages().size(), 3u);
    // Both in one step: applied in the order they came.
    s->HurtBegin("HitBox");
    s->HurtEnd("HitBox");
    Frames(1);
    EXPECT_FALSE(g->active());
    a->CurModel()->BulletTime_Begin();
    EXPECT_TRUE(a->PsmNoAdd()->bulletTime());
    Frames(6);  // the skill ends with its 0.5 s animation, and bullet time with it
    EXPECT_NE(a->PsmNoAdd()->CurStateType(), PlayerState::Skill);
    EXPECT_FALSE(a->PsmNoAdd()->bulletTime());
    a->CurModel()->BulletTime_Begin();  // a late event of the ended skill
    EXPECT_FALSE(a->PsmNoAdd()->bulletTime());
}

TEST_F(SkillEffectTest, DynamicHitGroupsTestForTheirWindowOrUntilStopped) {
    AvatarBase* a = MakeCreature();
    SkillInfo* s = AddSkill(a, "S_bomb");
    // Far longer than the roughly 10 s stepped below, so the groups cannot end because the skill
    // did.
    s->SetLifeTime(100.f);
    s->BeginSkill();
    // Radius 1.8, no delay and a 0.2 s window: the group tests at once and has stopped by frame 10
    // (0.25 s).
    HitBoxGroup* timed = s->AddHitBoxDynamic(1.8f, 0.f, 0.2f, true, nullptr, false, false);
    // The 0.01 s delay keeps this group inactive until frames have run. The largest float as its
    // window means it stays on until Stop is called.
    HitBoxGroup* open =
        s->AddHitBoxDynamic(0.44f, 0.01f, std::numeric_limits<float>::max(), true, nullptr, true, false);
    ASSERT_NE(timed->groupBox.get(), nullptr);
    EXPECT_NEAR(timed->GetComponent<engine::SphereCollider>()->radius, 1.8f, 1e-6f);
    EXPECT_TRUE(timed->active());
    EXPECT_FALSE(open->active());
    Frames(2);
    EXPECT_TRUE(timed->active());
    EXPECT_TRUE(open->active());
    Frames(8);
    EXPECT_FALSE(timed->active());
    Frames(400);
    EXPECT_TRUE(open->active());
    open->Stop();
    EXPECT_FALSE(open->active());
    // The move direction value: the facing times the box's direction.
    HitBox* box = open->groupBox.get();
    box->moveDir = 0;
    EXPECT_EQ(s->HitBoxMoveDirVal(box), 0);
    box->moveDir = 1;
    a->SetLookAt(-1.f);
    s->BeginSkill();
    // Facing -1 times box direction 1 gives -1; a box direction of 0 gave 0 whatever the facing.
    EXPECT_EQ(s->HitBoxMoveDirVal(box), -1);
}

TEST_F(SkillEffectTest, AfterImageParametersAreReadFromTheEventText) {
    struct Case {
        const char* text;
        bool ok;
        int count;
        float interval;
    };
    // The count and interval may be split by a comma, semicolon or bar, with spaces around them.
    // The count must be at least 1 and the interval may be 0 but not negative; empty text, words
    // and a third field are refused.
    for (const Case& c :
         {Case{"3,0.05", true, 3, 0.05f}, Case{" 2 ; 0.1 ", true, 2, 0.1f}, Case{"4|0", true, 4, 0.f},
          Case{"", false, 0, 0}, Case{"three,0.1", false, 0, 0}, Case{"0,0.1", false, 0, 0},
          Case{"2,-1", false, 0, 0}, Case{"2,0.1,9", false, 0, 0}}) {
        // A value no case expects, so the check below can tell that refused text left the caller's
        // count untouched.
        int count = -7;
        float interval = -7.f;
        EXPECT_EQ(SkillShadow::GetSkillShadowParam(c.text, count, interval), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(count, c.count) << c.text;
            EXPECT_FLOAT_EQ(interval, c.interval) << c.text;
        } else {
            EXPECT_EQ(count, -7) << c.text;
        }
    }
}

TEST_F(SkillEffectTest, SkillTimelinesPlaceEffectsAndSoundsAndColourTheCreature) {
    AvatarBase* a = MakeCreature();
    SkillInfo* s = AddSkill(a, "S_test");
    auto* fx = s->gameObject()->AddComponent<EventFX>();
    EventFX::Info onPlayer;
    onPlayer.fxName = "FX_Spark";
    onPlayer.bindType = EventFX::FXBindType::Player;
    // Timeline measured from the use of the skill: sound and tint at 0.05 s, effect at 0.1 s, tint
    // over at 0.15 s, effect gone at 0.3 s. The checks below fall at 0.075, 0.125, 0.25 and 0.35
    // s, between those moments.
    onPlayer.delayTime = 0.1f;
    onPlayer.lifeTime = 0.2f;
    fx->fxInfoList = {onPlayer};
    auto* sound = s->gameObject()->AddComponent<EventSound>();
    sound->soundInfoList = {{"swing", 0.05f, false}};
    auto* tint = s->gameObject()->AddComponent<EventColor>();
    tint->delayTime = 0.05f;
    tint->lastTime = 0.1f;
    tint->color = engine::Color(1, 0, 0, 1);
    s->Awake();
    Frames(1);  // the timelines start with their object, before the skill is used
    ASSERT_TRUE(a->PsmNoAdd()->TryUseSkill(s, true, true, ""));
    Frames(3);
    EXPECT_TRUE(fx->liveEffects().empty());
    EXPECT_FALSE(a->CurModel()->tintStack().empty());
    EXPECT_EQ(sound->played(), std::vector<std::string>{"swing"});
    Frames(2);
    ASSERT_EQ(fx->liveEffects().size(), 1u);
    // An effect bound to Player hangs under the creature itself, not under the skill object that
    // started it.
    EXPECT_EQ(fx->liveEffects()[0]->transform()->parent(), a->transform());
    Frames(5);
    EXPECT_TRUE(a->CurModel()->tintStack().empty());  // the colour event ended
    Frames(4);
    EXPECT_TRUE(fx->liveEffects().empty());  // its life time
}

}  // namespace
