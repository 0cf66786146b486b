// The delayed skill behaviours on creatures built in code: the delay counted in frame times, held by
// "OnSkillPause" and resumed by "OnSkillRestore", one wait per begin; the pull, the push, the homing
// object (the bomb a skill lights is tried on the hero, where its template is packaged).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/avatar/CreatureComponents.h"
#include "framework/avatar/HitBox.h"
#include "framework/avatar/PlayerStateManager.h"
#include "framework/avatar/SkillInfo.h"
#include "hero/SkillBallistic.h"
#include "hero/SkillDelay.h"
#include "hero/SkillDelayKinds.h"
#include "tests/support/LogRule.h"

namespace {

using framework::AvatarBase;
using framework::SkillInfo;

// Notes the time of each delay's end.
class DelayProbe : public Tamble::SkillDelay {
public:
    // Engine time at the end of each wait, in order. An entry minus the time of its begin gives
    // the delay as measured.
    std::vector<float> overAt;
    int begins = 0;

protected:
    void OnSkillBegin() override { ++begins; }
    void OnDelayOver() override { overAt.push_back(engine::Time::time()); }
};

// Each test runs in a freshly reset engine, and TearDown resets it again so that no creature
// outlives its test. A frame lasts 0.025 s here, so 8 frames are 0.2 s and 40 are 1 s; the frame
// counts in the tests rest on that.
class SkillDelayTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Engine::Instance().Reset();
        engine::Time::SetTimeScale(1.f);
        engine::Time::SetFixedDeltaTime(0.025f);  // one physics step a frame
        framework::RegisterCreatureComponents();
    }
    void TearDown() override { engine::Engine::Instance().Reset(); }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) engine::Engine::Instance().RunFrame();
    }
    // A creature without gravity or floor: positions change only by the behaviours.
    static AvatarBase* Creature(const std::string& name, glm::vec3 at, const char* tag = "TagEnemy") {
        auto* go = engine::GameObject::Create(name);
        go->tag = tag;
        go->transform()->SetPosition(at);
        auto* a = go->AddComponent<AvatarBase>();
        a->rig()->useGravity = false;
        go->AddComponent<framework::PlayerStateManager>();
        return a;
    }
    // A skill object under the caster carrying the behaviour T.
    template <class T>
    static T* SkillOn(AvatarBase* caster, const std::string& name, float shootDelay,
                      SkillInfo** info = nullptr) {
        auto* go = engine::GameObject::Create(name);
        go->transform()->SetParent(caster->transform(), false);
        auto* s = go->AddComponent<SkillInfo>();
        if (info) *info = s;
        auto* b = go->AddComponent<T>();
        b->shootDelay = shootDelay;
        return b;
    }
};

struct DelayCase {
    const char* label;
    float shootDelay;
    float pauseAt;  // seconds after the begin; negative: no pause
    float pauseFor;
    float expectedEnd;  // seconds after the begin
};

class DelayTiming : public SkillDelayTest, public ::testing::WithParamInterface<DelayCase> {};

TEST_P(DelayTiming, TheDelayEndsWhenTheFrameTimesReachItPausesIncluded) {
    const DelayCase& c = GetParam();
    AvatarBase* caster = Creature("Caster", {0, 0, 0}, "TagFriend");
    SkillInfo* info = nullptr;
    auto* probe = SkillOn<DelayProbe>(caster, "S", c.shootDelay, &info);
    info->BeginSkill();
    const float begun = engine::Time::time();
    EXPECT_EQ(probe->begins, 1);
    EXPECT_FALSE(probe->afterDelay);
    // At most 400 frames, or 10 s, so a delay that never ends fails the size check below instead
    // of looping for ever.
    for (int i = 0; i < 400 && probe->overAt.empty(); ++i) {
        const float t = engine::Time::time() - begun;
        // The window opens slightly early to allow for rounding in the summed time and is narrower
        // than a frame, so the pause is sent once: with pauseAt 0.5 the frame at 0.5 s falls
        // inside, while 0.475 and 0.525 fall outside.
        if (c.pauseAt >= 0.f && t >= c.pauseAt - 1e-4f && t < c.pauseAt + 0.02f)
            engine::ComponentRegistry::Instance().Call(*probe, "OnSkillPause", {});
        // The restore uses a window of the same width, at 2.5 s for a pause of 2 s from 0.5 s. It
        // goes through SendMessage on the object, while the pause is called by name on the
        // component, so both ways in are covered.
        if (c.pauseAt >= 0.f && t >= c.pauseAt + c.pauseFor - 1e-4f && t < c.pauseAt + c.pauseFor + 0.02f)
            probe->gameObject()->SendMessage("OnSkillRestore");
        Frames(1);
    }
    ASSERT_EQ(probe->overAt.size(), 1u);
    EXPECT_TRUE(probe->afterDelay);
    EXPECT_NEAR(probe->overAt[0] - begun, c.expectedEnd, 0.03f);
    EXPECT_GT(probe->overAt[0], begun);  // never in the frame of the begin
}

// A zero delay still takes one frame, 0.025 s. In the paused case half a second runs before the
// hold, nothing runs from 0.5 s to 2.5 s, and the other half second brings the end to 3 s.
INSTANTIATE_TEST_SUITE_P(Delays, DelayTiming,
                         ::testing::Values(DelayCase{"Zero", 0.f, -1.f, 0.f, 0.025f},
                                           DelayCase{"Half", 0.5f, -1.f, 0.f, 0.5f},
                                           DelayCase{"PausedTwoSecondsMidway", 1.f, 0.5f, 2.f, 3.f}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(SkillDelayTest, EachBeginWaitsOnItsOwnAndAPauseHoldsOnlyTheLatest) {
    AvatarBase* caster = Creature("Caster", {0, 0, 0}, "TagFriend");
    SkillInfo* info = nullptr;
    auto* probe = SkillOn<DelayProbe>(caster, "S", 0.5f, &info);
    info->BeginSkill();
    const float first = engine::Time::time();
    Frames(8);  // 0.2 s
    info->BeginSkill();
    const float second = engine::Time::time();
    probe->OnSkillPause();
    Frames(40);  // 1 s
    // Unheld, the second wait would have ended at 0.7 s, so a single entry at 1.2 s shows both
    // that it was held and that the first was not.
    ASSERT_EQ(probe->overAt.size(), 1u);
    EXPECT_NEAR(probe->overAt[0] - first, 0.5f, 0.03f);
    probe->OnSkillRestore();
    Frames(40);
    ASSERT_EQ(probe->overAt.size(), 2u);
    EXPECT_NEAR(probe->overAt[1] - second, 1.5f, 0.05f);
    // A restore with nothing waiting changes nothing.
    probe->OnSkillRestore();
    Frames(30);
    EXPECT_EQ(probe->overAt.size(), 2u);
}

TEST_F(SkillDelayTest, ASkillWithoutACasterNeverStartsItsDelay) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(
        engine::LogLevel::Error, "Skill \"Loose\" has no creature among its parents; it does nothing");
    auto* go = engine::GameObject::Create("Loose");
    auto* info = go->AddComponent<SkillInfo>();
    auto* probe = go->AddComponent<DelayProbe>();
    info->BeginSkill();
    Frames(5);
    EXPECT_EQ(probe->begins, 0);
    EXPECT_TRUE(probe->overAt.empty());
}

struct MoveCase {
    const char* label;
    glm::vec3 at;
    bool usesCardSkill;
    float pushDx;  // expected x change of a push by a caster facing +x, per step of force 0.01
    bool pulled;
};

TEST_F(SkillDelayTest, PullAndPushMoveEveryCreatureButTheExcludedOnes) {
    // The caster stands at the origin, so the sign of x decides ahead or behind. An x of 0 still
    // counts as ahead and is pushed; at -2 the push has no effect but the pull does.
    const std::vector<MoveCase> cases = {
        {"Ahead", {3, 0, 0}, false, 0.01f, true},
        {"SameX", {0, 0, 4}, false, 0.01f, true},
        {"Behind", {-2, 0, 0}, false, 0.f, true},
        {"UsingACardSkill", {2, 0, 2}, true, 0.f, false},
    };
    for (bool push : {false, true}) {
        SCOPED_TRACE(push ? "push" : "pull");
        // The second pass needs an empty scene, or the creatures left from the pull would take
        // part in the push. The step and the component registration are then set up again.
        engine::Engine::Instance().Reset();
        engine::Time::SetFixedDeltaTime(0.025f);
        framework::RegisterCreatureComponents();
        AvatarBase* caster = Creature("Caster", {0, 0, 0}, "TagFriend");
        std::vector<AvatarBase*> others;
        for (const MoveCase& c : cases) {
            AvatarBase* a = Creature(c.label, c.at);
            if (c.usesCardSkill) {
                auto* skillGo = engine::GameObject::Create("Card");
                skillGo->transform()->SetParent(a->transform(), false);
                auto* card = skillGo->AddComponent<SkillInfo>();
                card->SetDamageLev(3);
                // Ten seconds outlast the five frames run below, so the creature is still using
                // the skill while its position is compared.
                card->SetLifeTime(10.f);
                ASSERT_TRUE(a->PsmNoAdd()->TryUseSkill(card, true));
            }
            others.push_back(a);
        }
        SkillInfo* info = nullptr;
        // The conditional operator finds no common type for the two behaviour pointers, so one
        // branch is cast to the shared base and the other converts to it.
        Tamble::SkillDelay* behaviour =
            push ? static_cast<Tamble::SkillDelay*>(SkillOn<Tamble::SkillPush>(caster, "P", 0.f, &info))
                 : SkillOn<Tamble::SkillGravitation>(caster, "G", 0.f, &info);
        info->BeginSkill();
        Frames(1);  // the delay is over after this frame
        ASSERT_TRUE(behaviour->afterDelay);
        std::vector<glm::vec3> before;
        // Positions are noted after the frame that ends the delay, so the difference covers
        // exactly the four frames that follow.
        for (auto* a : others) before.push_back(a->transform()->position());
        const glm::vec3 casterBefore = caster->transform()->position();
        Frames(4);
        const int steps = 4;
        EXPECT_EQ(caster->transform()->position(), casterBefore);
        for (size_t i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE(cases[i].label);
            const glm::vec3 d = others[i]->transform()->position() - before[i];
            if (push) {
                EXPECT_NEAR(d.x, cases[i].pushDx * steps, 1e-4f);
                EXPECT_NEAR(d.z, 0.f, 1e-4f);
            } else if (cases[i].pulled) {
                // With the caster at the origin, -at points to it. Each step is 0.01 long whatever
                // the distance: Ahead at x 3 moves -0.04 in x over four steps, and SameX at z 4
                // moves -0.04 in z.
                const glm::vec3 toward = glm::normalize(-cases[i].at);
                EXPECT_NEAR(d.x, toward.x * 0.01f * steps, 2e-4f);
                EXPECT_NEAR(d.z, toward.z * 0.01f * steps, 2e-4f);
            } else {
                EXPECT_NEAR(glm::length(d), 0.f, 1e-5f);
            }
        }
    }
}

TEST_F(SkillDelayTest, AHomingObjectStepsTowardTheFoe) {
    AvatarBase* caster = Creature("Caster", {1, 0, 1}, "TagFriend");
    Creature("Foe", {11, 0, 1}, "TagEnemy");
    SkillInfo* info = nullptr;
    auto* follow = SkillOn<Tamble::SkillFollowToPlayer>(caster, "F", 0.f, &info);
    follow->speed = 0.5f;
    follow->transform()->SetParent(nullptr, true);
    info->BeginSkill();
    Frames(1);
    ASSERT_TRUE(follow->delayOver);
    const glm::vec3 p0 = follow->transform()->position();
    // Four steps of 0.5 cover 2 of the 10 units to the foe, so the object is still on its way when
    // it is measured.
    Frames(4);
    EXPECT_NEAR(follow->transform()->position().x - p0.x, 2.f, 1e-4f);  // 0.5 a frame, not scaled by time
    EXPECT_NEAR(follow->transform()->position().z, p0.z, 1e-4f);
}

TEST_F(SkillDelayTest, AShellLandsOnWhereTheFoeStoodAtTheBeginAndWidensThere) {
    AvatarBase* caster = Creature("Caster", {0, 0, 0}, "TagEnemy");
    AvatarBase* foe = Creature("Hero", {6, 0, 2}, "TagFriend");
    SkillInfo* info = nullptr;
    auto* shell = SkillOn<Tamble::SkillBallistic>(caster, "Shell", 0.2f, &info);
    shell->timeToTarget = 0.5f;
    info->SetLifeTime(0.1f);  // the skill's own timeline ends long before the shell lands
    info->BeginSkill();
    foe->transform()->SetPosition({-4, 0, 0});  // moving away after the begin changes nothing
    // 0.225 s, just past the 0.2 s delay: the shell is in the air with its small starting radius.
    Frames(9);
    ASSERT_TRUE(shell->hbg);
    auto* sphere = shell->hbg->GetComponent<engine::SphereCollider>();
    ASSERT_TRUE(sphere);
    EXPECT_FLOAT_EQ(sphere->radius, 0.2f);
    // 33 frames in all are 0.825 s, past the landing at 0.2 + 0.5 = 0.7 s, so the shell lies at
    // the foe's old place with its radius grown from 0.2 to 1.
    Frames(24);
    EXPECT_NEAR(shell->hbg->transform()->position().x, 6.f, 0.05f);
    EXPECT_NEAR(shell->hbg->transform()->position().z, 2.f, 0.05f);
    EXPECT_FLOAT_EQ(sphere->radius, 1.f);
    EXPECT_TRUE(shell->hbg->active());
}

}  // namespace
