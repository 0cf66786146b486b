/*
 * Implements the state objects of an avatar's state machine and the factory that configures one
 * for each PlayerState. The states read their input, such as stick direction, attack presses, move
 * requests and hurt data, from the shared PlayerStateManager. They answer by moving the avatar,
 * playing animations and asking for the next state through ChangeState. Longer sequences arise
 * from these requests: Attack leads to AttackWait, AttackReset and Idle, and a hit in the air runs
 * through landing and standing up back to Idle.
 */
#include <glm/geometric.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Rigidbody.h"
#include "framework/avatar/ActionState.h"
#include "framework/avatar/AnimationComponents.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/avatar/Model.h"
#include "framework/avatar/PlayerStateManager.h"
#include "framework/avatar/SkillCoolDown.h"
#include "framework/avatar/SkillInfo.h"

namespace framework {

namespace {

constexpr float kFade = 0.08f;            // the cross-fade of the idle and move states
constexpr float kNoAnimationTime = 0.2f;  // how long a timed state without its animation lasts
constexpr float kArrival = 0.01f;         // a move to a point is there within this distance

// Height is ignored, so a purely vertical direction counts as none. The limit applies to the
// squared length: 1e-8 stands for a length of 0.0001, and an input of (0.01, 0, 0) gives 1e-4 and
// passes.
bool HasDir(const glm::vec3& d) {
    return d.x * d.x + d.z * d.z > 1e-8f;
}

// Stands still and asks for no change, so leaving it is up to the machine or its callers.
class NoneState : public ActionState {
public:
    using ActionState::ActionState;
    void OnEnter() override { psm->StopMoving(); }
    void OnStep() override {}
    void OnExit() override {}
    bool passive() const override { return false; }
    bool playsOnce() const override { return false; }
};

// Idle, Walk and Run: the stick decides between them; the attack key starts the normal-attack chain.
class LocomotionState : public ActionState {
public:
    LocomotionState(PlayerStateManager* m, PlayerState self, const char* ani)
        : ActionState(m), self_(self), ani_(ani) {}
    void OnEnter() override {
        psm->PlayOrWarn(ani_, true);
        if (self_ == PlayerState::Idle) psm->StopMoving();
    }
    void OnStep() override {
        // Tested before movement, so an attack wins over the stick. The press is consumed only
        // when the list has a usable first attack; otherwise it stays set and the step goes on to
        // movement.
        if (psm->attackPress && !psm->attckList.empty() && psm->attckList.front()) {
            psm->attackPress = false;
            psm->SetAttackIndex(0);
            psm->ChangeState(PlayerState::Attack, true);
            return;
        }
        // The three states share this step, and each hands over when the wanted state is not
        // itself. Walk with the stick released gets `moving` false, wants Idle and asks for it;
        // Walk with `run` set wants Run.
        const bool moving = psm->isMoving && HasDir(psm->dir());
        const PlayerState want =
            !moving ? PlayerState::Idle : (psm->run ? PlayerState::Run : PlayerState::Walk);
        if (want != self_) {
            psm->ChangeState(want, true);
            return;
        }
        if (moving)
            psm->MoveAlong(psm->dir(), psm->MoveSpeed(psm->run));
        else
            psm->StopMoving();
    }
    void OnExit() override {}
    bool passive() const override { return false; }
    bool playsOnce() const override { return false; }

private:
    PlayerState self_;
    const char* ani_;
};

// Goes in a straight horizontal line to the requested point. The request's handlers are called
// from OnExit rather than from the step, so arrival and interruption are settled in one place,
// with `reached_` choosing between them.
class MoveToTargetState : public ActionState {
public:
    using ActionState::ActionState;
    void OnEnter() override {
        reached_ = false;
        psm->PlayOrWarn(psm->run ? "run" : "walk", true);
    }
    void OnStep() override {
        auto& req = psm->moveRequest();
        engine::Rigidbody* body = psm->body();
        glm::vec3 at = body ? body->position() : psm->transform()->position();
        glm::vec3 to = req.pos - at;
        // Only the horizontal distance counts: a point straight above the avatar is already
        // reached.
        to.y = 0.f;
        const float dist = glm::length(to);
        const float speed = psm->MoveSpeed(psm->run) * req.speedUp;
        const float dt = engine::Time::fixedDeltaTime();
        // A speed of zero or less counts as arrival, since the avatar would otherwise stay in this
        // state without getting nearer. The distance test also keeps the division below away from
        // zero.
        if (dist <= kArrival || speed <= 0.f) {
            reached_ = true;
            psm->StopMoving();
            psm->ChangeState(PlayerState::Idle, true);
            return;
        }
        // The cap used below is the speed that covers the rest in one fixed step. With 0.05 left,
        // a step of 0.02 and a speed of 5, the full speed would cover 0.1; the cap of 0.05 / 0.02
        // = 2.5 covers just 0.05.
        const glm::vec3 d = to / dist;
        // The last step takes just the distance left, so the creature stops on the point.
        psm->MoveAlong(d, std::min(speed, dist / dt));
        // Facing is separate from the path: with a face target the avatar turns to it in each
        // step, even while moving sideways or away.
        if (req.faceTarget) {
            glm::vec3 f = req.faceTarget->transform()->position() - at;
            psm->FaceTowards(f);
        }
    }
    void OnExit() override {
        auto& req = psm->moveRequest();
        // An inactive request has been settled already, so its handlers must not run again.
        if (!req.active) return;
        // Cleared before the handlers run; clearing it afterwards would switch off a new request
        // made by one of them.
        req.active = false;
        // Handlers are copied out first: they may ask for the next move.
        auto onReach = std::move(req.onReach);
        auto onCancel = std::move(req.onCancel);
        std::any data = std::move(req.data);
        if (reached_) {
            if (onReach) onReach(data);
        } else if (onCancel) {
            onCancel(data);
        }
    }
    bool passive() const override { return false; }
    bool playsOnce() const override { return false; }

private:
    bool reached_ = false;
};

// A pause of kResetTime on the spot, then Idle.
class AdjustTargetPosState : public ActionState {
public:
    using ActionState::ActionState;
    void OnEnter() override { psm->StopMoving(); }
    void OnStep() override {
        // The small slack lets a time sum that rounding left just under the limit count as
        // reached, instead of costing one more step. The other timed comparisons here do the same.
        if (psm->stateTime() + 1e-6f >= PlayerStateManager::kResetTime)
            psm->ChangeState(PlayerState::Idle, true);
    }
    void OnExit() override {}
    bool passive() const override { return false; }
    bool playsOnce() const override { return false; }
};

// Runs the current skill: its animation bears the skill object's name.
class SkillState : public ActionState {
public:
    using ActionState::ActionState;
    // Does not call Begin, unlike AttackState: the skill must be running already, as the first
    // step leaves for SkillReset when it is not.
    void OnEnter() override {
        SkillInfo* s = psm->skillCur();
        // Remembers the skill this state entered with, because skillCur() may name another one by
        // the time OnExit runs.
        skill_ = s;
        name_ = s ? s->gameObject()->name : std::string();
        hasAni_ = s && psm->PlayOrWarn(name_, false);
        pausedOnce_ = false;
        if (!s || !hasAni_) psm->StopMoving();
    }
    void OnStep() override {
        SkillInfo* s = psm->skillCur();
        if (!s || !s->running()) {
            psm->ChangeState(PlayerState::SkillReset, true);
            return;
        }
        // The flag allows one pause for each entry. With pauseBeginTime 0.4 and pauseTotalTime
        // 0.2, the first step at or after 0.4 asks for a pause of 0.2; later steps still meet the
        // time test and would ask again without the flag.
        if (!pausedOnce_ && s->pauseTotalTime > 0.f && s->timeSinceBegin() + 1e-6f >= s->pauseBeginTime) {
            pausedOnce_ = true;
            psm->PauseSkill(s->pauseTotalTime);
        }
        // The skill's own speed applies when it is positive; otherwise the avatar moves at its
        // walking speed.
        if (s->movable && psm->isMoving && HasDir(psm->dir()))
            psm->MoveAlong(psm->dir(), s->moveSpeed > 0.f ? s->moveSpeed : psm->MoveSpeed(false));
        else
            psm->StopMoving();
        // A skill whose animation cannot play lasts its life time (ended by the skill itself, at once
        // when that is 0); one with its animation ends with it.
        const bool over = hasAni_ ? (!psm->skillPaused() && psm->AnimationDone(name_)) : s->lifeTime() <= 0.f;
        // A pause holds an animated skill open: it cannot be over while skillPaused() is true.
        if (over) psm->ChangeState(PlayerState::SkillReset, true);
    }
    void OnExit() override {
        // Done on every exit, so a skill broken off in the middle of a pause leaves none behind.
        psm->EndPauses();
        // A skill that goes on in the next Skill state was begun afresh already.
        const bool restarted = psm->NextStateType() == PlayerState::Skill && skill_.get() == psm->skillCur();
        // Going from skill A to skill B ends A, since skillCur() is B by then. When A follows
        // itself, ending it here would stop the run that has just begun.
        if (skill_ && !restarted) skill_->EndSkill();
    }
    bool passive() const override { return false; }
    bool playsOnce() const override { return false; }

private:
    engine::Ref<SkillInfo> skill_;
    std::string name_;
    bool hasAni_ = false;
    bool pausedOnce_ = false;
};

// A short state after an action, then Idle (or the next normal attack from AttackWait).
class TimedState : public ActionState {
public:
    TimedState(PlayerStateManager* m, PlayerState self, PlayerState next, float seconds)
        : ActionState(m), self_(self), next_(next), seconds_(seconds) {}
    void OnEnter() override {
        psm->StopMoving();
        // The reset states blend back to idle, so the action's animation becomes the model's last one.
        if (self_ != PlayerState::AttackWait) psm->PlayOrWarn("idle", true);
    }
    void OnStep() override {
        // Continues the chain and wraps round: with three attacks the index goes 0, 1, 2, 0. A
        // chain of one attack has no next step, so the press is not consumed here.
        if (self_ == PlayerState::AttackWait && psm->attackPress && psm->attckList.size() > 1) {
            psm->attackPress = false;
            psm->SetAttackIndex((psm->attackIndex() + 1) % static_cast<int>(psm->attckList.size()));
            psm->ChangeState(PlayerState::Attack, true);
            return;
        }
        if (psm->stateTime() + 1e-6f >= seconds_) {
            // The chain starts over only on the way to Idle; the change from AttackWait to
            // AttackReset keeps the index.
            if (next_ == PlayerState::Idle) psm->SetAttackIndex(0);
            psm->ChangeState(next_, true);
        }
    }
    void OnExit() override {}
    // Recovery from a hit stays closed to requests, as the hit itself was; the other timed states
    // can be broken.
    bool passive() const override { return self_ == PlayerState::HurtReset; }
    bool playsOnce() const override { return false; }

private:
    PlayerState self_, next_;
    float seconds_;
};

// One step of the normal-attack chain: the attack's skill runs with its animation.
class AttackState : public ActionState {
public:
    using ActionState::ActionState;
    void OnEnter() override {
        psm->StopMoving();
        const int i = psm->attackIndex();
        // An index past the end gives no skill, and the first step then goes straight on to
        // AttackWait.
        SkillInfo* s = i < static_cast<int>(psm->attckList.size()) ? psm->attckList[i].get() : nullptr;
        skill_ = s;
        hasAni_ = false;
        if (!s) return;
        // The facing is set before Begin and reduced to -1 or 1; a lookAt() of zero or a missing
        // avatar component counts as 1.
        s->SetAvatarUseSkillLookAt(psm->AvatarComponent() && psm->AvatarComponent()->lookAt() < 0.f ? -1 : 1);
        s->Begin();
        hasAni_ = psm->PlayOrWarn(s->gameObject()->name, false);
    }
    void OnStep() override {
        SkillInfo* s = skill_.get();
        // The animation decides when there is one. Without it the attack lasts as long as its
        // skill runs, and ends at once when the life time is zero or less.
        const bool over = !s || (hasAni_ ? psm->AnimationDone(s->gameObject()->name)
                                         : (!s->running() || s->lifeTime() <= 0.f));
        if (over) psm->ChangeState(PlayerState::AttackWait, true);
    }
    void OnExit() override {
        psm->EndPauses();
        // Ends the skill unconditionally, unlike SkillState: the next attack calls Begin in its
        // own OnEnter, so nothing has been restarted yet that this could stop.
        if (skill_) skill_->EndSkill();
    }
    bool passive() const override { return false; }
    bool playsOnce() const override { return false; }
    SkillInfo* skill() const { return skill_.get(); }

private:
    engine::Ref<SkillInfo> skill_;
    bool hasAni_ = false;
};

// Hurt: a timer ends it after the hit's recovery time.
class HurtState : public ActionState {
public:
    using ActionState::ActionState;
    void OnEnter() override {
        psm->StopMoving();
        psm->PlayOrWarn("hurt", false);
        psm->ShowFace(static_cast<int>(Model::Face::Hurt));
        // Marks timers of earlier hurts as stale; OnExit counts up too. On one object the first
        // hurt makes this 1 and its timer keeps 1, leaving makes it 2 and a second hurt 3. When
        // the first timer fires, 1 differs from 3 and the second hurt goes on, although the state
        // is Hurt again.
        ++serial_;
        // A recovery time of zero or less falls back to 0.3, so the hurt always has a timer with a
        // positive time.
        const float t = psm->hurtInfo.hurtRecoverTimeTotal > 0.f ? psm->hurtInfo.hurtRecoverTimeTotal : 0.3f;
        const unsigned serial = serial_;
        engine::Ref<PlayerStateManager> m(psm);
        AnimationTimer::Start(psm->gameObject(), t, [this, m, serial](engine::GameObject*) {
            // Only the timer of the hurt now running ends it.
            if (m && m->CurStateType() == PlayerState::Hurt && serial == serial_)
                m->ChangeState(PlayerState::HurtReset, true);
        });
    }
    void OnStep() override {}
    void OnExit() override {
        ++serial_;
        // Die shows its own face on entry, so the normal one is not put back in between.
        if (psm->NextStateType() != PlayerState::Die) psm->ShowFace(static_cast<int>(Model::Face::Normal));
    }
    bool passive() const override { return true; }
    bool playsOnce() const override { return false; }

private:
    unsigned serial_ = 0;
};

// A state that plays its animation once and goes on to `next` (after a short time when the
// animation is missing).
class OneShotState : public ActionState {
public:
    OneShotState(PlayerStateManager* m, const char* ani, PlayerState next, bool passive, bool once)
        : ActionState(m), ani_(ani), next_(next), passive_(passive), once_(once) {}
    void OnEnter() override {
        psm->StopMoving();
        hasAni_ = psm->PlayOrWarn(ani_, false);
        // Die is the one state built with AfterDie as its next, so this test singles it out.
        if (next_ == PlayerState::AfterDie) psm->ShowFace(static_cast<int>(Model::Face::Dead));
    }
    void OnStep() override {
        const bool over = hasAni_ ? psm->AnimationDone(ani_) : psm->stateTime() + 1e-6f >= kNoAnimationTime;
        // None as the next state means staying put: AfterDie gets here and asks for nothing.
        if (over && next_ != PlayerState::None) psm->ChangeState(next_, true);
    }
    void OnExit() override {}
    bool passive() const override { return passive_; }
    bool playsOnce() const override { return once_; }

protected:
    std::string ani_;
    PlayerState next_;
    bool passive_, once_;
    bool hasAni_ = false;
};

// The animation name is known only on entry, so the base gets an empty one and OnEnter builds it:
// a performName() of "wave" plays "wave_S".
class PerformState : public OneShotState {
public:
    explicit PerformState(PlayerStateManager* m) : OneShotState(m, "", PlayerState::Idle, false, true) {}
    void OnEnter() override {
        psm->StopMoving();
        ani_ = psm->performName() + "_S";
        hasAni_ = psm->PlayOrWarn(ani_, false);
    }
    void OnStep() override {
        // Without its animation the performance ends at once.
        if (!hasAni_ || psm->AnimationDone(ani_)) psm->ChangeState(PlayerState::Idle, true);
    }
};

// Moves along a direction fixed on entry, so the stick cannot steer a dodge under way. The base
// class supplies the end test and the change to Idle.
class DodgeState : public OneShotState {
public:
    explicit DodgeState(PlayerStateManager* m) : OneShotState(m, "dodge", PlayerState::Idle, false, true) {}
    void OnEnter() override {
        // Cleared for each dodge, so a success from the last one does not carry over.
        psm->successfulDodge = false;
        hasAni_ = psm->PlayOrWarn(ani_, false);
        // Without stick input the dodge goes along the x axis the way the avatar looks, or towards
        // +x when there is no avatar component.
        dir_ = HasDir(psm->dir())
                   ? psm->dir()
                   : glm::vec3(psm->AvatarComponent() ? psm->AvatarComponent()->lookAt() : 1.f, 0, 0);
        // Called on entry rather than at the end, so a dodge that is cut short counts as well.
        psm->StartDodgeCD();
    }
    void OnStep() override {
        // One and a half times the running speed: a run of 4 gives a dodge of 6. Moving comes
        // before the base's end test, so no movement is ordered after the request to leave.
        psm->MoveAlong(dir_, psm->MoveSpeed(true) * 1.5f);
        OneShotState::OnStep();
    }
    // Needed because the step keeps the avatar moving right up to the change of state.
    void OnExit() override { psm->StopMoving(); }

private:
    glm::vec3 dir_{1, 0, 0};
};

// Ends by time alone, so a missing animation changes neither its length nor what follows, and the
// result of PlayOrWarn is not kept.
class AirHurtState : public ActionState {
public:
    AirHurtState(PlayerStateManager* m, const char* ani, PlayerState next, float seconds)
        : ActionState(m), ani_(ani), next_(next), seconds_(seconds) {}
    void OnEnter() override {
        psm->StopMoving();
        psm->PlayOrWarn(ani_, false);
    }
    void OnStep() override {
        if (psm->stateTime() + 1e-6f >= seconds_) psm->ChangeState(next_, true);
    }
    void OnExit() override {}
    bool passive() const override { return true; }
    bool playsOnce() const override { return false; }

private:
    const char* ani_;
    PlayerState next_;
    float seconds_;
};

}  // namespace

std::unique_ptr<ActionState> MakeActionState(PlayerState s, PlayerStateManager* m) {
    switch (s) {
        case PlayerState::None:
            return std::make_unique<NoneState>(m);
        case PlayerState::Idle:
            return std::make_unique<LocomotionState>(m, s, "idle");
        case PlayerState::Walk:
            return std::make_unique<LocomotionState>(m, s, "walk");
        case PlayerState::Run:
            return std::make_unique<LocomotionState>(m, s, "run");
        case PlayerState::MoveToTarget:
            return std::make_unique<MoveToTargetState>(m);
        case PlayerState::AdjustTargetPos:
            return std::make_unique<AdjustTargetPosState>(m);
        case PlayerState::Skill:
            return std::make_unique<SkillState>(m);
        case PlayerState::SkillReset:
            return std::make_unique<TimedState>(m, s, PlayerState::Idle, PlayerStateManager::kResetTime);
        case PlayerState::Attack:
            return std::make_unique<AttackState>(m);
        // Only this first wait accepts the next attack of the chain. Without a press, AttackReset
        // adds a second wait, so Idle comes after two spans of kResetTime.
        case PlayerState::AttackWait:
            return std::make_unique<TimedState>(m, s, PlayerState::AttackReset,
                                                PlayerStateManager::kResetTime);
        case PlayerState::AttackReset:
            return std::make_unique<TimedState>(m, s, PlayerState::Idle, PlayerStateManager::kResetTime);
        case PlayerState::Hurt:
            return std::make_unique<HurtState>(m);
        case PlayerState::HurtReset:
            return std::make_unique<TimedState>(m, s, PlayerState::Idle, PlayerStateManager::kResetTime);
        // Start of a fixed sequence: two timed parts of 0.25 each, then landing and standing up,
        // which last as long as their animations. All four are passive, so requests cannot break
        // in before Idle.
        case PlayerState::AirHurt:
            return std::make_unique<AirHurtState>(m, "hurt_kong", PlayerState::AirHurtDown, 0.25f);
        case PlayerState::AirHurtDown:
            return std::make_unique<AirHurtState>(m, "hurt_kong_xia", PlayerState::AirHurtLand, 0.25f);
        case PlayerState::AirHurtLand:
            return std::make_unique<OneShotState>(m, "hurt_luodi", PlayerState::StandUp, true, false);
        case PlayerState::StandUp:
            return std::make_unique<OneShotState>(m, "standup", PlayerState::Idle, true, false);
        case PlayerState::EnterScene:
            return std::make_unique<OneShotState>(m, "enter", PlayerState::Idle, false, true);
        case PlayerState::Die:
            return std::make_unique<OneShotState>(m, "die", PlayerState::AfterDie, true, false);
        // Passive and without a next state, so the dead avatar stays here until something outside
        // moves the machine on.
        case PlayerState::AfterDie:
            return std::make_unique<OneShotState>(m, "", PlayerState::None, true, false);
        case PlayerState::Perform:
            return std::make_unique<PerformState>(m);
        case PlayerState::Dodge:
            return std::make_unique<DodgeState>(m);
        case PlayerState::Bomb:
            return std::make_unique<OneShotState>(m, "bomb", PlayerState::Idle, false, true);
    }
    // Reached for a value that no case names; the caller still gets a working state instead of
    // null.
    return std::make_unique<NoneState>(m);
}

}  // namespace framework
