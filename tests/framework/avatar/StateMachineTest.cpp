/*
 * Drives a creature's state machine through idling, skills, movement, dodges, bombs and hurts, and
 * checks the state, the animation and the events that result. A test makes a creature with
 * MakeCreature, takes its machine with PsmNoAdd, asks for a change and reads the result at once or
 * after Frames has advanced time. One frame adds 0.025 s of state time, so the frame counts below
 * are durations: 20 frames are 0.5 s. Skills hang as child objects below the creature, and the
 * missing animations some tests use on purpose are announced with ExpectLog.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/render/Texture.h"
#include "framework/avatar/AvatarAttribute.h"
#include "framework/avatar/SkillCoolDown.h"
#include "framework/avatar/SkillInfo.h"
#include "tests/framework/avatar/CreatureFixture.h"
#include "tests/support/LogRule.h"

using namespace framework;
using creature_test::CreatureTest;

namespace {

class StateMachineTest : public CreatureTest {
protected:
    using Change = std::pair<PlayerState, PlayerState>;  // (last, current) as a handler saw them
    // Changes made before this call are not recorded, so a test calls it once the creature stands
    // in the state it wants to start from. The handler writes to fixture members and not to
    // locals, because it stays registered after the test body has returned.
    void Watch(PlayerStateManager* psm) {
        psm->onChangeState.Add(this, "watch", [this](PlayerStateManager* m, PlayerState s) {
            // The machine has already switched when it raises the event: the state handed over and
            // the current state must agree, and the state just left is read from LastStateType.
            EXPECT_EQ(s, m->CurStateType());
            seen.emplace_back(m->LastStateType(), m->CurStateType());
        });
    }
    // The object's name matters twice: it is the animation state the skill plays, and it is the
    // name by which another skill may be allowed to cut this one. The parent is set before the
    // component is added, because a skill works for the creature it finds among its parents.
    static SkillInfo* AddSkill(AvatarBase* a, const std::string& name, float cd = 0.f) {
        auto* go = engine::GameObject::Create(name);
        go->transform()->SetParent(a->transform(), false);
        auto* s = go->AddComponent<SkillInfo>();
        s->CD()->CdTotal = cd;
        return s;
    }
    std::vector<Change> seen;
    std::vector<std::string> names;  // members: handlers still run when the teardown disables the machine
};

TEST_F(StateMachineTest, EnablingEntersIdleWithTheShortCrossFadeAndDisablingLeavesNone) {
    AvatarBase* a = MakeCreature();
    PlayerStateManager* psm = a->PsmNoAdd();
    EXPECT_EQ(psm->CurStateType(), PlayerState::Idle);
    EXPECT_EQ(a->CurModel()->curAniName(), "idle");
    // The creature is already in Idle here, so the record starts with the change that disabling
    // causes.
    Watch(psm);
    psm->SetEnabled(false);
    EXPECT_EQ(psm->CurStateType(), PlayerState::None);
    psm->SetEnabled(true);
    EXPECT_EQ(psm->CurStateType(), PlayerState::Idle);
    EXPECT_EQ(seen, (std::vector<Change>{{PlayerState::Idle, PlayerState::None},
                                         {PlayerState::None, PlayerState::Idle}}));
    // One update loop after re-enabling: one step per fixed step.
    Frames(1);
    // Time is measured as a difference, so whatever the first frame added does not matter. Four
    // steps of 0.025 s give 0.1 s; a second update loop left over from before the disabling would
    // give 0.2 s.
    const float t0 = psm->stateTime();
    Frames(4);
    EXPECT_NEAR(psm->stateTime() - t0, 4 * 0.025f, 1e-5f);
}

TEST_F(StateMachineTest, ResetToIdleEntersIdleAfreshThroughNone) {
    AvatarBase* a = MakeCreature();
    PlayerStateManager* psm = a->PsmNoAdd();
    Frames(3);
    // Takes the model away from idle while the machine stays in Idle. Without this the animation
    // check below would pass even if the reset played nothing.
    a->CurModel()->Play("walk");
    Watch(psm);
    psm->ResetStateToIdle();
    // Idle to Idle is not skipped as no change: the machine goes through None, so handlers see
    // Idle being left and entered again.
    EXPECT_EQ(seen, (std::vector<Change>{{PlayerState::Idle, PlayerState::None},
                                         {PlayerState::None, PlayerState::Idle}}));
    EXPECT_EQ(a->CurModel()->curAniName(), "idle");
    // No frame runs after the reset, so a normalized time of 0 means the clip was started from its
    // beginning.
    EXPECT_NEAR(a->CurModel()->AnimationNormalizedTime(), 0.f, 1e-6f);
}

TEST_F(StateMachineTest, ChangesAskedFromAHandlerWaitUntilTheRaiseIsDone) {
    AvatarBase* a = MakeCreature();
    PlayerStateManager* psm = a->PsmNoAdd();
    // The handlers keep a reference to this vector and are still called during teardown, after the
    // locals of the test are gone. A fixture member is still alive then.
    std::vector<std::string>& log = names;
    psm->onChangeState.Add(this, "first", [&](PlayerStateManager* m, PlayerState s) {
        log.push_back(std::string("first:") + PlayerStateName(s));
        // Asks for a reset while the event for Perform is still being raised. The condition ends
        // the chain: the None and Idle events that follow ask for nothing more.
        if (s == PlayerState::Perform) m->ResetStateToIdle();
    });
    psm->onChangeState.Add(this, "second", [&](PlayerStateManager* m, PlayerState s) {
        // The first handler's change has not happened yet.
        EXPECT_EQ(m->CurStateType(), s);
        log.push_back(std::string("second:") + PlayerStateName(s));
    });
    psm->PerformAni("jianqi");
    // Perform reaches both handlers first, then the waiting reset runs as two changes, None and
    // Idle, each told to both handlers in the order they were added. All six calls happen inside
    // PerformAni, since no frame runs in between.
    EXPECT_EQ(log, (std::vector<std::string>{"first:Perform", "second:Perform", "first:None", "second:None",
                                             "first:Idle", "second:Idle"}));
    EXPECT_EQ(psm->CurStateType(), PlayerState::Idle);
}

TEST_F(StateMachineTest, PerformPlaysTheNamedAnimationAndReturnsToIdleAtItsEnd) {
    AvatarBase* a = MakeCreature();
    PlayerStateManager* psm = a->PsmNoAdd();
    psm->PerformAni("jianqi");
    EXPECT_EQ(psm->CurStateType(), PlayerState::Perform);
    // The machine appends "_S" to the name it is given, so callers pass the name without the
    // suffix.
    EXPECT_EQ(a->CurModel()->curAniName(), "jianqi_S");
    Frames(10);  // 0.25 s of a 0.5 s clip
    EXPECT_EQ(psm->CurStateType(), PlayerState::Perform);
    // Now 22 frames, or 0.55 s, have passed, just beyond the end of the 0.5 s clip.
    Frames(12);
    EXPECT_EQ(psm->CurStateType(), PlayerState::Idle);
}

TEST_F(StateMachineTest, APerformanceWithoutItsAnimationReturnsToIdleWithOneWarning) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog provoked1(engine::LogLevel::Warn,
                                           "Creature \"Creature\" has no animation state \"kaixiangzi_S\"");
    AvatarBase* a = MakeCreature();
    PlayerStateManager* psm = a->PsmNoAdd();
    engine::Log::Capture capture;
    psm->PerformAni("kaixiangzi");  // the fixture has no "kaixiangzi_S"
    // With no clip to wait for, two frames are enough to be back in Idle; the creature must not
    // hang in Perform.
    Frames(2);
    EXPECT_EQ(psm->CurStateType(), PlayerState::Idle);
    // The second request for the same missing name takes the same way back to Idle but must add no
    // second line to the capture.
    psm->PerformAni("kaixiangzi");
    Frames(2);
    EXPECT_EQ(psm->CurStateType(), PlayerState::Idle);
    int warnings = 0;
    for (auto& line : capture.lines())
        if (line.text.find("kaixiangzi_S") != std::string::npos) ++warnings;
    EXPECT_EQ(warnings, 1);
}

TEST_F(StateMachineTest, SkillEntersSkillPlaysItsStateAndASecondUseInItsCoolDownIsRefused) {
    AvatarBase* a = MakeCreature();
    PlayerStateManager* psm = a->PsmNoAdd();
    // A cool-down of 1 s outlasts the skill. After the 30 frames below, 0.75 s have passed, so the
    // skill and its reset are over while the cool-down still has 0.25 s to go.
    SkillInfo* s = AddSkill(a, "S_test", 1.f);
    int begins = 0, cdBegins = 0;
    s->onBegin.Add(this, "b", [&] { ++begins; });
    s->CD()->onCDBegin.Add(this, "c", [&] { ++cdBegins; });
    Watch(psm);
    // The second argument ignores the cool-down when true; the last names a running skill that may
    // be cut, and here names none.
    ASSERT_TRUE(psm->TryUseSkill(s, false, true, ""));
    EXPECT_EQ(psm->CurStateType(), PlayerState::Skill);
    EXPECT_EQ(psm->skillCur(), s);
    EXPECT_EQ(a->CurModel()->curAniName(), "S_test");
    EXPECT_EQ(seen.back(), (Change{PlayerState::Idle, PlayerState::Skill}));
    EXPECT_EQ(begins, 1);
    // The cool-down starts together with the skill, not at its end.
    EXPECT_EQ(cdBegins, 1);
    // Through the skill and its reset back to idle.
    Frames(30);
    EXPECT_EQ(psm->CurStateType(), PlayerState::Idle);
    // Searches the whole record, because other changes follow the one into SkillReset before the
    // 30 frames are over.
    EXPECT_NE(std::find(seen.begin(), seen.end(), Change{PlayerState::Skill, PlayerState::SkillReset}),
              seen.end());
    EXPECT_TRUE(s->CD()->running());
    EXPECT_FALSE(psm->TryUseSkill(s, false, true, ""));  // refused: nothing changes
    EXPECT_EQ(psm->CurStateType(), PlayerState::Idle);
    EXPECT_EQ(begins, 1);
    // The cool-down is still running, so this success comes from the ignore flag alone.
    EXPECT_TRUE(psm->TryUseSkill(s, true, true, ""));  // ignoreCD
}

TEST_F(StateMachineTest, ARefusedSkillLeavesTheRunningSkillAndStateAlone) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog provoked1(engine::LogLevel::Warn,
                                           "Creature \"Creature\" has no animation state \"S_other\"");
    AvatarBase* a = MakeCreature();
    PlayerStateManager* psm = a->PsmNoAdd();
    SkillInfo* first = AddSkill(a, "S_test");
    SkillInfo* second = AddSkill(a, "S_other");
    ASSERT_TRUE(psm->TryUseSkill(first, false, true, ""));
    // The refusal must come before anything is touched: the checks below find the first skill and
    // its state as they were.
    EXPECT_FALSE(psm->TryUseSkill(second, false, true, ""));  // a skill runs
    EXPECT_EQ(psm->skillCur(), first);
    EXPECT_EQ(psm->CurStateType(), PlayerState::Skill);
    // Naming the running skill as breakable lets the new one cut it.
    EXPECT_TRUE(psm->TryUseSkill(second, false, true, "S_test"));
    EXPECT_EQ(psm->skillCur(), second);
    // Cutting a skill also ends it on its own object, so its running flag does not stay set.
    EXPECT_FALSE(first->running());
    // A silenced creature casts nothing.
    psm->ResetStateToIdle();
    auto* attr = a->gameObject()->AddComponent<AvatarAttribute>();
    attr->SetSlientCount(1);
    EXPECT_FALSE(psm->TryUseSkill(first, true, true, ""));
    EXPECT_EQ(psm->CurStateType(), PlayerState::Idle);
}

TEST_F(StateMachineTest, ASkillWithoutItsAnimationEndsAtItsLifeTime) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog provoked1(engine::LogLevel::Warn,
                                           "Creature \"Creature\" has no animation state \"S_missing_");
    AvatarBase* a = MakeCreature();
    PlayerStateManager* psm = a->PsmNoAdd();
    struct Case {
        // Life time in seconds, which ends the skill when there is no animation whose end could do
        // so.
        float life;
        int framesInSkill;  // frames after which the state has left Skill
    };
    // A life of 0 leaves Skill on the first frame. A life of 0.5 s lasts 0.5 / 0.025 = 20 frames:
    // still in Skill after 19 frames (0.475 s), out of it after the 20th.
    for (const Case& c : {Case{0.f, 1}, Case{0.5f, 20}}) {
        psm->ResetStateToIdle();
        // The frame count makes the names differ, S_missing_1 and S_missing_20, and the announced
        // warning ends before the number so that it fits both.
        SkillInfo* s = AddSkill(a, "S_missing_" + std::to_string(c.framesInSkill));
        s->SetLifeTime(c.life);
        ASSERT_TRUE(psm->TryUseSkill(s, true, true, ""));
        Frames(c.framesInSkill - 1);
        // With one frame the wait above is Frames(0), so there is no point halfway to look at.
        if (c.framesInSkill > 1) EXPECT_EQ(psm->CurStateType(), PlayerState::Skill) << c.life;
        Frames(1);
        // Checks for "not Skill" and not for Idle, because SkillReset may come between the two.
        EXPECT_NE(psm->CurStateType(), PlayerState::Skill) << c.life;
    }
}

TEST_F(StateMachineTest, SkillObjectWithoutACreatureIsReportedOnceAndDoesNothing) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog expected(
        engine::LogLevel::Error, "Skill \"S_orphan\" has no creature among its parents; it does nothing");
    auto* go = engine::GameObject::Create("S_orphan");
    auto* s = go->AddComponent<SkillInfo>();
    int begins = 0;
    s->onBegin.Add(this, "b", [&] { ++begins; });
    engine::Log::Capture capture;
    // Starts the skill directly, as there is no state machine to ask. Both calls must return
    // without raising onBegin, and only the first may report the error.
    s->BeginSkill();
    s->BeginSkill();
    Frames(2);
    EXPECT_EQ(begins, 0);
    EXPECT_FALSE(s->running());
    int errors = 0;
    for (auto& line : capture.lines())
        if (line.text.find("S_orphan") != std::string::npos) ++errors;
    EXPECT_EQ(errors, 1);
}

TEST_F(StateMachineTest, WalkingFollowsTheStickAndStopsAtAWallWithACollisionEvent) {
    AvatarBase* a = MakeCreature("Walker", {0, 0, 0});
    a->rig()->useGravity = false;  // stay on the line of the wall
    auto* wall = engine::GameObject::Create("Wall");
    // Centred at height 1 with a height of 2, the wall spans 0 to 2 and stands in the way of a
    // creature walking at height 0.
    wall->transform()->SetPosition({3, 1, 0});
    wall->AddComponent<engine::BoxCollider>()->size = {1, 2, 4};
    int hits = 0;
    a->onColEnter.Add(this, "wall", [&](const engine::Collision&) { ++hits; });
    PlayerStateManager* psm = a->PsmNoAdd();
    psm->SetDir({1, 0, 0});
    // Direction and flag are plain input, as from a stick. The machine reads them while frames
    // run, which is why the state is checked after Frames and not right here.
    psm->isMoving = true;
    Frames(2);
    EXPECT_EQ(psm->CurStateType(), PlayerState::Walk);
    EXPECT_EQ(a->CurModel()->curAniName(), "walk");
    psm->run = true;
    Frames(2);
    EXPECT_EQ(psm->CurStateType(), PlayerState::Run);
    Frames(80);  // far more than the way to the wall
    const float x = a->transform()->position().x;
    // The capsule touches the wall when its centre is at 2.5 - 0.5 = 2.0, and the upper bound
    // allows 0.05 of overlap. The lower bound shows that the creature really went to the wall and
    // did not stop early.
    EXPECT_GT(x, 1.5f);
    EXPECT_LT(x, 2.05f);  // the wall's face is at 2.5, the capsule's radius 0.5
    EXPECT_GE(hits, 1);
    psm->isMoving = false;
    Frames(2);
    EXPECT_EQ(psm->CurStateType(), PlayerState::Idle);
}

TEST_F(StateMachineTest, MoveToArrivesAndCallsItsHandlerOrIsCancelled) {
    AvatarBase* a = MakeCreature();
    a->rig()->useGravity = false;
    PlayerStateManager* psm = a->PsmNoAdd();
    std::vector<std::string> calls;
    // The last argument is handed to whichever handler ends the move. It is passed as a
    // std::string because any_cast needs the exact type: a bare literal would be stored as a const
    // char* and the cast would throw.
    psm->MoveTo(
        {2, 0, 1}, 1.f, nullptr,
        [&](const std::any& d) { calls.push_back("reach:" + std::any_cast<std::string>(d)); },
        [&](const std::any& d) { calls.push_back("cancel:" + std::any_cast<std::string>(d)); },
        std::string("first"));
    EXPECT_EQ(psm->CurStateType(), PlayerState::MoveToTarget);
    Frames(60);
    // Comparing the whole list shows that the reach handler ran once and that arriving did not
    // also call the cancel handler.
    EXPECT_EQ(calls, (std::vector<std::string>{"reach:first"}));
    EXPECT_EQ(psm->CurStateType(), PlayerState::Idle);
    EXPECT_NEAR(a->transform()->position().x, 2.f, 0.02f);
    EXPECT_NEAR(a->transform()->position().z, 1.f, 0.02f);
    // A move broken off by another action is cancelled.
    psm->MoveTo(
        {-5, 0, 0}, 1.f, nullptr, [&](const std::any&) { calls.push_back("reach:second"); },
        [&](const std::any& d) { calls.push_back("cancel:" + std::any_cast<std::string>(d)); },
        std::string("second"));
    Frames(2);
    psm->PerformAni("jianqi");
    // The cancel handler has run by the time PerformAni returns; no frame is needed.
    EXPECT_EQ(calls.back(), "cancel:second");
}

TEST_F(StateMachineTest, DodgeAndBombCoolDownsRefuseUntilOver) {
    AvatarBase* a = MakeCreature();
    PlayerStateManager* psm = a->PsmNoAdd();
    psm->DodgeCD = 0.5f;
    psm->BombCD = 1.f;
    ASSERT_TRUE(psm->TryDodge());
    EXPECT_EQ(psm->CurStateType(), PlayerState::Dodge);
    // 15 frames are 0.375 s: the dodge is over, but 0.125 s of its 0.5 s cool-down remain, so the
    // next try is refused.
    Frames(15);  // 0.3 s dodge then idle
    EXPECT_EQ(psm->CurStateType(), PlayerState::Idle);
    EXPECT_FALSE(psm->TryDodge());
    // 21 frames in all, 0.525 s, are just past the cool-down.
    Frames(6);
    EXPECT_TRUE(psm->TryDodge());
    // Lets the second dodge end, so that the bomb starts from Idle.
    Frames(15);
    // BombUsable only asks and uses nothing up: TryBomb right after it still succeeds.
    ASSERT_TRUE(psm->BombUsable());
    ASSERT_TRUE(psm->TryBomb());
    EXPECT_EQ(psm->CurStateType(), PlayerState::Bomb);
    Frames(20);
    EXPECT_EQ(psm->CurStateType(), PlayerState::Idle);
    EXPECT_FALSE(psm->BombUsable());
    EXPECT_FALSE(psm->TryBomb());
    // 41 frames since the bomb are 1.025 s, just past its 1 s cool-down.
    Frames(21);
    EXPECT_TRUE(psm->TryBomb());
}

// A creature that cannot act while hurt, as the pet.
class HurtBound : public AvatarBase {
public:
    // This answer alone makes the skill request during a hurt fail; with a plain AvatarBase, as in
    // the next test, the same request succeeds.
    bool hurtCanUseSkill() const override { return false; }
};

TEST_F(StateMachineTest, HurtEndsWithItsTimerAndRequestsCannotBreakIt) {
    AvatarBase* a = MakeCreature<HurtBound>();
    PlayerStateManager* psm = a->PsmNoAdd();
    // The record is not read in this test, but the handler's own check still runs on each change.
    Watch(psm);
    HurtInfo hit;
    // 0.25 s are 10 frames, so after 11 the creature has moved on to HurtReset, and 8 more bring
    // it to Idle.
    hit.hurtRecoverTimeTotal = 0.25f;
    psm->Hurt(hit);
    EXPECT_EQ(psm->CurStateType(), PlayerState::Hurt);
    EXPECT_FALSE(psm->TryDodge());
    SkillInfo* s = AddSkill(a, "S_test");
    // The cool-down is ignored, so it cannot be the reason for the refusal.
    EXPECT_FALSE(psm->TryUseSkill(s, true, true, ""));
    Frames(11);
    EXPECT_EQ(psm->CurStateType(), PlayerState::HurtReset);
    Frames(8);
    EXPECT_EQ(psm->CurStateType(), PlayerState::Idle);
    // Stoic creatures take the hit record without a reaction.
    auto* attr = a->gameObject()->AddComponent<AvatarAttribute>();
    attr->SetStoicCount(1);
    hit.hurtLev = 3;
    // The record is stored before the stoic count stops the reaction, so hurtInfo shows the new
    // level although the state stays Idle.
    psm->Hurt(hit);
    EXPECT_EQ(psm->CurStateType(), PlayerState::Idle);
    EXPECT_EQ(psm->hurtInfo.hurtLev, 3);
}

TEST_F(StateMachineTest, ACreatureThatMayActWhileHurtBreaksAGroundHurtWithASkill) {
    // The lines this test provokes on purpose.
    const testsupport::ExpectLog provoked1(engine::LogLevel::Warn,
                                           "Creature \"Creature\" has no animation state \"hurt_kong\"");
    AvatarBase* a = MakeCreature();
    PlayerStateManager* psm = a->PsmNoAdd();
    SkillInfo* s = AddSkill(a, "S_test");
    HurtInfo hit;
    hit.hurtRecoverTimeTotal = 0.25f;
    psm->Hurt(hit);
    // The permission to act while hurt covers skills, not dodges.
    EXPECT_FALSE(psm->TryDodge());
    EXPECT_TRUE(psm->TryUseSkill(s, true, true, ""));
    EXPECT_EQ(psm->CurStateType(), PlayerState::Skill);
    // 12 frames are 0.3 s, longer than the 0.25 s of the hurt. A timer left running would have
    // thrown the creature out of the skill by now.
    Frames(12);  // the old hurt's timer does not end the skill
    EXPECT_EQ(psm->CurStateType(), PlayerState::Skill);
    // Not from the air.
    hit.isUpHurt = true;
    // The new hit also breaks the skill that was running. In AirHurt the same request that worked
    // from the ground is refused.
    psm->Hurt(hit);
    EXPECT_EQ(psm->CurStateType(), PlayerState::AirHurt);
    EXPECT_FALSE(psm->TryUseSkill(s, true, true, ""));
}

}  // namespace

namespace {

TEST_F(StateMachineTest, CreaturesThatChangeFacesShowTheHurtFaceWhileHurtAndTheDeadFaceWhenDead) {
    AvatarBase* a = MakeCreature();
    a->hurtChangeFace = true;
    Model* m = a->CurModel();
    auto* face = m->GetComponentInChildren<engine::Renderer>();
    m->faceRenderer = face;
    auto tex = [] {
        // The three textures hold the same white pixel. They are told apart by which object is
        // shown, so their content does not matter.
        return std::make_shared<engine::Texture>(1, 1, std::vector<uint8_t>{255, 255, 255, 255});
    };
    m->face_tex_nor = tex();
    m->face_tex_hurt = tex();
    m->face_tex_dead = tex();
    // Reads the renderer's property block anew at each call, so the checks see the texture set at
    // that moment.
    auto shown = [face] { return face->propertyBlock().GetTexture("_MainTex"); };
    PlayerStateManager* psm = a->PsmNoAdd();
    HurtInfo hit;
    // 0.1 s are 4 frames, so the 6 below are enough to leave Hurt and get the normal face back.
    hit.hurtRecoverTimeTotal = 0.1f;
    psm->Hurt(hit);
    EXPECT_EQ(shown(), m->face_tex_hurt);
    Frames(6);
    EXPECT_NE(psm->CurStateType(), PlayerState::Hurt);
    EXPECT_EQ(shown(), m->face_tex_nor);
    a->SetDead(true);
    EXPECT_EQ(shown(), m->face_tex_dead);
    // With the flag off, neither reviving nor the new hurt touches the face, so the dead texture
    // from before stays. That leftover makes an unwanted change visible.
    a->hurtChangeFace = false;  // others keep their face
    psm->ResetStateToIdle();
    a->SetDead(false);
    psm->Hurt(hit);
    EXPECT_EQ(shown(), m->face_tex_dead);
}

}  // namespace
