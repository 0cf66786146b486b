/*
 * These are the concrete AI actions behind the AIAction interface: use a skill, attack, wait,
 * wander, and play an entry. An action starts in OnEnter, subscribes to the state machine's change
 * event, often starts a time limit as well, and from then on any of these paths may call Finish.
 * Finish only raises the done flag; the manager polls that flag in its own Update and then calls
 * OnExit, which drops the subscription and stops the routines. The action components are reused,
 * so whatever OnEnter starts must be undone in OnExit, or a late timer or event would end a later
 * run.
 */
#include "framework/ai/AIActions.h"

#include <glm/geometric.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "framework/ai/AIManager.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/avatar/PlayerStateManager.h"
#include "framework/avatar/SkillInfo.h"
#include "framework/core/PublicComponentExt.h"

namespace framework {

namespace {
// None counts as idle too, so a machine that holds no real state is treated as free.
bool IsIdle(PlayerState s) {
    return s == PlayerState::Idle || s == PlayerState::None;
}
// The machine's first skill slot, else the first skill object under the creature.
SkillInfo* FirstSkill(PlayerStateManager* psm) {
    // A null machine gives a null skill, so callers can pass Psm() unchecked and test only the
    // result.
    if (!psm) return nullptr;
    for (const auto& slot : psm->skillList)
        if (slot.skillInfo) return slot.skillInfo.get();
    auto skills = psm->GetComponentsInChildren<SkillInfo>(false);
    return skills.empty() ? nullptr : skills.front();
}
// How far a skill reaches: its use volume's half length along x, else 2.
float Reach(SkillInfo* s) {
    // The extra 0.5 lets the creature stop slightly short of the volume's edge. A volume 4 long
    // gives 4 * 0.5 + 0.5 = 2.5.
    if (s && s->UseSkillCol()) return s->UseSkillCol()->size.x * 0.5f + 0.5f;
    return 2.f;
}
}  // namespace

void AIAction::Bind(AIManager* manager, const AIActionInfo& info) {
    manager_ = manager;
    info_ = info;
}
PlayerStateManager* AIAction::Psm() const {
    return manager_ ? manager_->psm() : nullptr;
}
AvatarBase* AIAction::Self() const {
    return manager_ ? manager_->avatar() : nullptr;
}
AvatarBase* AIAction::Target() const {
    return manager_ ? manager_->target() : nullptr;
}
// Callers hold the routine in a handle and stop it in OnExit. Without that, a leftover timer from
// one run could mark the next run done too early.
engine::Routine AIAction::FinishAfter(float seconds) {
    engine::WaitForSeconds wait{seconds};
    co_await wait;
    Finish();
}

// ---- use skill ----

void AIUseSkill::OnEnter() {
    PlayerStateManager* psm = Psm();
    // A skill set on the component wins over the first one found on the creature.
    using_ = skill ? skill.get() : FirstSkill(psm);
    reachToTarget = false;
    if (!psm || !using_) {
        Finish();
        return;
    }
    psm->onChangeState.Add(engine::EventKey{this, "change"},
                           [this](PlayerStateManager* m, PlayerState s) { OnChange(m, s); });
    // The six seconds cover the walk and the skill together, so a blocked path or a skill that
    // never returns to idle cannot hold the manager forever.
    PublicComponentExt::StartRoutineSingleton(this, FinishAfter(6.f), timeout_);
    AvatarBase* t = Target();
    // With no target the skill is used on the spot; otherwise the distance between the two
    // positions decides between using it now and walking first.
    if (!t || glm::distance(t->transform()->position(), Self()->transform()->position()) <= Reach(using_.get())) {
        Use();
        return;
    }
    // The state machine keeps these callbacks and may run them later, so they go through a ref
    // that is tested before the component is touched.
    engine::Ref<AIUseSkill> self(this);
    // SpeedUp is virtual: the plain action walks at 1, the fast variant at 3, and everything else
    // is shared.
    psm->MoveTo(
        t->transform()->position(), SpeedUp(), t->gameObject(),
        [self](const std::any&) {
            if (self) {
                // Set before Use, because the second callback ends the action only while this is
                // false. A move that is reported as ended after arrival then leaves the running
                // skill alone.
                self->reachToTarget = true;
                self->Use();
            }
        },
        [self](const std::any&) {
            if (self && !self->reachToTarget) self->Finish();
        },
        {});
}

void AIUseSkill::Use() {
    PlayerStateManager* psm = Psm();
    // A refused skill ends the action at once. An accepted one leaves the ending to OnChange or
    // the time limit.
    if (!psm || !using_ || !psm->TryUseSkill(using_.get(), false)) Finish();
}

void AIUseSkill::OnChange(PlayerStateManager* /*psm*/, PlayerState s) {
    // Only an idle state that directly follows SkillReset ends the action. The idle a creature may
    // pass through when its walk stops must not count, as the skill has not been played yet.
    if (IsIdle(s) && Psm() && Psm()->LastStateType() == PlayerState::SkillReset) Finish();
}

void AIUseSkill::MyUpdate() {}

void AIUseSkill::OnExit() {
    if (PlayerStateManager* psm = Psm()) psm->onChangeState.Remove(engine::EventKey{this, "change"});
    PublicComponentExt::StopRoutineNullChecking(this, timeout_);
    PublicComponentExt::StopRoutineNullChecking(this, useWait_);
}

// ---- attack ----

void AIAttack::OnEnter() {
    elapsed_ = 0.f;
    attacking_ = true;
    if (PlayerStateManager* psm = Psm())
        psm->onChangeState.Add(engine::EventKey{this, "change"},
                               [this](PlayerStateManager* m, PlayerState s) { OnChange(m, s); });
    // The attack is held for 1.5 seconds unless a hit ends it sooner.
    PublicComponentExt::StartRoutineSingleton(this, FinishAfter(1.5f), timeout_);
}

void AIAttack::MyUpdate() {
    PlayerStateManager* psm = Psm();
    if (!psm) {
        Finish();
        return;
    }
    elapsed_ += engine::Time::deltaTime();
    if (AvatarBase* t = Target()) {
        const float dx = t->transform()->position().x - Self()->transform()->position().x;
        // Facing changes only while idle, so a swing already under way is not turned round. With
        // the creature at x 5 and the target at x 3, dx is -2 and it looks to -1.
        if (IsIdle(psm->CurStateType())) Self()->SetLookAt(dx >= 0.f ? 1.f : -1.f);
    }
    // Written again on each update, which keeps the button held down for as long as the action
    // runs.
    psm->attackPress = attacking_;
}

void AIAttack::OnChange(PlayerStateManager* /*psm*/, PlayerState s) {
    // A hit interrupts the attack, and the manager is then free to choose something else.
    if (s == PlayerState::Hurt || s == PlayerState::AirHurt) Finish();
}

void AIAttack::OnExit() {
    attacking_ = false;
    if (PlayerStateManager* psm = Psm()) {
        // The press must be released here, since nothing else in this class clears it and the
        // machine would go on attacking during the next action.
        psm->attackPress = false;
        psm->onChangeState.Remove(engine::EventKey{this, "change"});
    }
    PublicComponentExt::StopRoutineNullChecking(this, timeout_);
    PublicComponentExt::StopRoutineNullChecking(this, turn_);
}

void AIAttack::OnDestroy() {
    PublicComponentExt::StopRoutineNullChecking(this, timeout_);
    PublicComponentExt::StopRoutineNullChecking(this, turn_);
}

// ---- waiting ----

void AIWaiting::MyUpdate() {
    timer_ += engine::Time::deltaTime();
    // The time comes from the AIInfo, with 0.5 as fallback. At 0.2 seconds a frame, a wait of 0.5
    // ends on the third update, when the timer reaches 0.6.
    const float wait = manager_ && manager_->Info() ? manager_->Info()->useSkillWaitingTime : 0.5f;
    if (timer_ >= wait) Finish();
}

// ---- random move ----

void AIRandomMove::OnEnter() {
    PlayerStateManager* psm = Psm();
    if (!psm || !manager_) {
        Finish();
        return;
    }
    const float r = manager_->randomMoveRange;
    glm::vec3 p = Self()->transform()->position();
    // The point lies in a square around the creature, shifted along x only. With range 3, offset 1
    // and a start at x 10, the new x falls between 8 and 14. The y stays as it was.
    p.x += engine::Random::Range(-r, r) + manager_->randomMoveOffSet;
    p.z += engine::Random::Range(-r, r);
    movingToTarget = true;
    psm->onChangeState.Add(engine::EventKey{this, "change"},
                           [this](PlayerStateManager* m, PlayerState s) { OnChange(m, s); });
    // The time limit and the subscription are in place before MoveTo, so they also cover a move
    // that never reports back.
    PublicComponentExt::StartRoutineSingleton(this, FinishAfter(3.f), timeout_);
    engine::Ref<AIRandomMove> self(this);
    // Both outcomes finish the action, as a walk that fails is no reason to keep the creature
    // busy.
    psm->MoveTo(
        p, 1.f, nullptr,
        [self](const std::any&) {
            if (self) self->Finish();
        },
        [self](const std::any&) {
            if (self) self->Finish();
        },
        {});
}

void AIRandomMove::OnChange(PlayerStateManager* /*psm*/, PlayerState s) {
    if (s == PlayerState::Hurt || s == PlayerState::AirHurt) Finish();
}

void AIRandomMove::OnExit() {
    movingToTarget = false;
    if (PlayerStateManager* psm = Psm()) psm->onChangeState.Remove(engine::EventKey{this, "change"});
    PublicComponentExt::StopRoutineNullChecking(this, timeout_);
}

// ---- random skill, stand-up skill ----

void AIRandomUseSkill::OnEnter() {
    PlayerStateManager* psm = Psm();
    SkillInfo* s = skill ? skill.get() : FirstSkill(psm);
    // The subscription follows only after the skill was accepted, so a refused skill leaves
    // through Finish without having registered anything.
    if (!psm || !s || !psm->TryUseSkill(s, false)) {
        Finish();
        return;
    }
    psm->onChangeState.Add(engine::EventKey{this, "change"},
                           [this](PlayerStateManager* m, PlayerState st) { OnChange(m, st); });
}

void AIRandomUseSkill::OnChange(PlayerStateManager* /*psm*/, PlayerState s) {
    if (IsIdle(s)) Finish();
}

void AIRandomUseSkill::OnExit() {
    if (PlayerStateManager* psm = Psm()) psm->onChangeState.Remove(engine::EventKey{this, "change"});
}

void AIStandUpSkill::OnEnter() {
    PlayerStateManager* psm = Psm();
    if (!psm || !skill) {
        Finish();
        return;
    }
    psm->onChangeState.Add(engine::EventKey{this, "change"},
                           [this](PlayerStateManager* m, PlayerState st) { OnChange(m, st); });
}

void AIStandUpSkill::OnChange(PlayerStateManager* psm, PlayerState s) {
    // Waits for the step from StandUp to idle; other returns to idle are ignored.
    if (psm && psm->LastStateType() == PlayerState::StandUp && IsIdle(s)) {
        // The action is finished whether or not the skill is accepted, so it makes one attempt per
        // run.
        if (skill) psm->TryUseSkill(skill.get(), true);
        Finish();
    }
}

void AIStandUpSkill::OnExit() {
    if (PlayerStateManager* psm = Psm()) psm->onChangeState.Remove(engine::EventKey{this, "change"});
}

void AIStandUpSkill::OnDestroy() {
    // The registered handler captures a raw this pointer, so it has to be removed before the
    // component goes away, even if OnExit was not called.
    OnExit();
}

// ---- entry ----

void AIEnterScene::OnEnter() {
    // While this is false, OnChange ignores idle states, so the creature standing still during the
    // delay does not end its entry early.
    started_ = false;
    if (PlayerStateManager* psm = Psm())
        psm->onChangeState.Add(engine::EventKey{this, "change"},
                               [this](PlayerStateManager* m, PlayerState s) { OnChange(m, s); });
    PublicComponentExt::StartRoutineSingleton(this, Play(), play_);
}

engine::Routine AIEnterScene::Play() {
    engine::WaitForSeconds wait{enterInfo.delayPlaySecond};
    co_await wait;
    PlayerStateManager* psm = Psm();
    if (!psm) {
        Finish();
        co_return;
    }
    // Set before the skill or animation starts, so that the return to idle afterwards is
    // recognised as the end.
    started_ = true;
    if (!enterInfo.skillName.empty()) {
        // The loop runs to its end, so among slots with the same object name the last one is used.
        for (const auto& slot : psm->skillList)
            if (slot.skillInfo && slot.skillInfo->gameObject()->name == enterInfo.skillName) using_ = slot.skillInfo;
        // On success the routine stops here and OnChange ends the action later. A refused skill
        // falls through to the animation.
        if (using_ && psm->TryUseSkill(using_.get(), true)) co_return;
    }
    if (!enterInfo.aniName.empty()) {
        psm->PerformAni(enterInfo.aniName);
        // The state tells whether the animation was taken up. If the machine is not in Perform, no
        // return to idle can be expected, so the action finishes below.
        if (psm->CurStateType() == PlayerState::Perform) co_return;
    }
    Finish();
}

void AIEnterScene::OnChange(PlayerStateManager* /*psm*/, PlayerState s) {
    if (started_ && IsIdle(s)) Finish();
}

void AIEnterScene::OnExit() {
    if (PlayerStateManager* psm = Psm()) psm->onChangeState.Remove(engine::EventKey{this, "change"});
    PublicComponentExt::StopRoutineNullChecking(this, play_);
}

}  // namespace framework
