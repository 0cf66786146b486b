/*
 * Drives a creature through its action states. Requests such as TryUseSkill, MoveTo, Hurt or Die
 * test whether the current state admits them, store any data the new state needs, then go through
 * ChangeState, which swaps the state object and raises onChangeState. A fixed-step loop started in
 * OnEnable steps the current state. Cool-downs, pauses, knock-back, shake and strength recovery
 * run beside it as coroutines, each with its own handle, so a new start replaces the running one.
 */
#include "framework/avatar/PlayerStateManager.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Rigidbody.h"
#include "framework/avatar/ActionState.h"
#include "framework/avatar/AvatarAttribute.h"
#include "framework/avatar/AvatarBase.h"
#include "framework/avatar/Model.h"
#include "framework/avatar/SkillCoolDown.h"
#include "framework/avatar/SkillInfo.h"
#include "framework/core/PublicComponentExt.h"

namespace framework {

namespace {
// The states that may interrupt a passive one without force. None and Die count too, while later
// hurt stages such as HurtReset or AirHurtDown need force.
bool IsHurtState(PlayerState s) {
    switch (s) {
        case PlayerState::Hurt:
        case PlayerState::AirHurt:
        case PlayerState::Die:
        case PlayerState::None:
            return true;
        default:
            return false;
    }
}
bool IsDeadState(PlayerState s) {
    return s == PlayerState::Die || s == PlayerState::AfterDie;
}
}  // namespace

const char* PlayerStateName(PlayerState s) {
    // Indexed by the enum's numeric value, so the order must follow PlayerState; a state inserted
    // in the enum alone would shift the names after it.
    static const char* names[] = {
        "None",      "Idle",       "Walk",        "Run",         "MoveToTarget", "AdjustTargetPos",
        "Skill",     "SkillReset", "Attack",      "AttackWait",  "AttackReset",  "Hurt",
        "HurtReset", "AirHurt",    "AirHurtDown", "AirHurtLand", "StandUp",      "EnterScene",
        "Die",       "AfterDie",   "Perform",     "Dodge",       "Bomb"};
    const int i = static_cast<int>(s);
    return i >= 0 && i < kPlayerStateCount ? names[i] : "?";
}

PlayerStateManager::PlayerStateManager() {
    for (int i = 0; i < kPlayerStateCount; ++i)
        states_[i] = MakeActionState(static_cast<PlayerState>(i), this);
}

// Defined here because states_ holds unique_ptr to ActionState, which the header only
// forward-declares; deleting one needs the complete type.
PlayerStateManager::~PlayerStateManager() = default;

void PlayerStateManager::Visit(engine::FieldVisitor& v) {
    v.Visit("walkSpeedX", walkSpeedX);
    v.Visit("runSpeedX", runSpeedX);
    v.Visit("DodgeCD", DodgeCD);
    v.Visit("BombCD", BombCD);
}

void PlayerStateManager::SetSkillCur(SkillInfo* skillInfo) {
    skillCur_ = skillInfo;
}
void PlayerStateManager::SetCurModel(Model* model) {
    model_ = model;
}

AvatarBase* PlayerStateManager::AvatarComponent() const {
    if (!avatar_) avatar_ = GetComponent<AvatarBase>();
    return avatar_.get();
}

Model* PlayerStateManager::CurModel() const {
    if (!model_)
        if (AvatarBase* a = AvatarComponent()) model_ = a->CurModel();
    return model_.get();
}

framework::AvatarAttribute* PlayerStateManager::AvatarAttribute() const {
    return GetComponent<framework::AvatarAttribute>();
}

engine::Rigidbody* PlayerStateManager::body() const {
    if (AvatarBase* a = AvatarComponent(); a && a->rig()) return a->rig();
    return GetComponent<engine::Rigidbody>();
}

// In Attack and AttackWait an index outside attckList yields null and does not fall back to the
// skill. Elsewhere the answer is skillCur_, so a non-null result does not prove that cur_ is
// Skill.
SkillInfo* PlayerStateManager::CurSkillOrAttack() const {
    if (cur_ == PlayerState::Attack || cur_ == PlayerState::AttackWait) {
        if (attackIndex_ >= 0 && attackIndex_ < static_cast<int>(attckList.size()))
            return attckList[attackIndex_].get();
        return nullptr;
    }
    return skillCur_.get();
}

void PlayerStateManager::OnEnable() {
    ChangeState(PlayerState::Idle, true);
    ComponentLoop::StartFixedStepLoop(
        this, [this] { FixedStep(); }, loop_);
}

void PlayerStateManager::OnDisable() {
    ChangeState(PlayerState::None, true);
}

void PlayerStateManager::OnDestroy() {
    StopAllCoroutines();
}

// For Idle to Hurt: Idle's OnExit runs while cur_ is still Idle and next_ is Hurt; then last_
// becomes Idle, cur_ Hurt and stateTime_ 0; Hurt's OnEnter runs, next_ returns to None and the
// event is raised. The current state is not filtered out, so a forced Hurt during Hurt exits and
// enters again. True can also mean queued, not yet done.
bool PlayerStateManager::ChangeState(PlayerState state, bool force) {
    // This test comes before the queue, so a refused request is never queued, and a queued one is
    // tested again against the state current when it is replayed.
    if (!force && states_[static_cast<int>(cur_)]->passive() && !IsHurtState(state)) return false;
    if (raising_ > 0) {
        // Asked from an onChangeState handler: runs once the current raise is done.
        queued_.emplace_back(state, force);
        next_ = state;
        return true;
    }
    ActionState* old = states_[static_cast<int>(cur_)].get();
    ActionState* neu = states_[static_cast<int>(state)].get();
    next_ = state;
    old->OnExit();
    const PlayerState left = cur_;
    // Last and current are set before the new state enters, so its entry sees them too.
    last_ = left;
    cur_ = state;
    stateTime_ = 0.0;
    neu->OnEnter();
    next_ = PlayerState::None;
    Raise(state);
    return true;
}

// While raising_ is above zero ChangeState queues its request, so all handlers hear of one state
// before the next transition begins. Only the outermost raise drains the queue.
void PlayerStateManager::Raise(PlayerState s) {
    ++raising_;
    onChangeState.Invoke(this, s);
    --raising_;
    if (raising_ > 0) return;
    // The entry is copied and popped before ChangeState, because that call raises again and drains
    // the rest itself. Requests still run in the order they were asked.
    while (!queued_.empty()) {
        auto [state, force] = queued_.front();
        queued_.pop_front();
        ChangeState(state, force);
    }
}

// Time is added after the step, so a state entered between steps sees stateTime() 0 in its first
// OnStep. One entered from within OnStep has its zeroed clock advanced at once and starts at one
// fixedDeltaTime.
void PlayerStateManager::FixedStep() {
    states_[static_cast<int>(cur_)]->OnStep();
    stateTime_ += engine::Time::fixedDeltaTime();
}

float PlayerStateManager::MoveSpeed(bool running) const {
    float speed = running ? runSpeedX : walkSpeedX;
    // The attribute's speed factor is the hero controller's to apply; a running slow is the machine's.
    if (auto* attr = AvatarAttribute()) speed *= attr->SlowFactor();
    return speed;
}

// Facing is only left or right. An x within 0.0001 of zero keeps the present side, so walking
// straight along z does not turn the creature.
void PlayerStateManager::FaceTowards(const glm::vec3& d) {
    if (std::abs(d.x) > 1e-4f)
        if (AvatarBase* a = AvatarComponent()) a->SetLookAt(d.x > 0.f ? 1.f : -1.f);
}

// With d (3, 0, 4) and speed 5, len is 5, flat becomes (0.6, 0, 0.8) and the velocity gets x 3 and
// z 4 before addtionVeloccity is added. A zero d skips the division and leaves just that addition.
void PlayerStateManager::MoveAlong(const glm::vec3& d, float speed) {
    glm::vec3 flat(d.x, 0.f, d.z);
    const float len = glm::length(flat);
    if (len > 1e-6f) flat /= len;
    FaceTowards(flat);
    if (engine::Rigidbody* b = body()) {
        glm::vec3 v = flat * speed;
        if (Model* m = CurModel()) v += m->addtionVeloccity;
        v.y = b->velocity().y;  // gravity keeps its own
        b->SetVelocity(v);
    }
}

// Removes only the creature's own movement: vertical velocity stays, and so does the model's
// addtionVeloccity on x and z.
void PlayerStateManager::StopMoving() {
    if (engine::Rigidbody* b = body()) {
        glm::vec3 v(0.f, b->velocity().y, 0.f);
        if (Model* m = CurModel()) v += glm::vec3(m->addtionVeloccity.x, 0.f, m->addtionVeloccity.z);
        b->SetVelocity(v);
    }
}

void PlayerStateManager::WarnMissing(const std::string& name) {
    if (!warned_.insert(name).second) return;
    AvatarBase* a = AvatarComponent();
    engine::Log::Warn("Creature \"" + (a ? a->gameObject()->name : gameObject()->name) +
                      "\" has no animation state \"" + name + "\"");
}

bool PlayerStateManager::PlayOrWarn(const std::string& name, bool crossFade) {
    if (name.empty()) return false;
    Model* m = CurModel();
    const bool ok = m && (crossFade ? m->CrossFade(name, 0.08f, 1.f) : m->Play(name));
    // Without a model, or a model without a controller, there is nothing to play and nothing is missing:
    // a hero whose model is still loading, a prop drawn by a sprite, a creature without an animator.
    // Only a controller that lacks the state is a content fault.
    if (!ok && m && m->controller()) WarnMissing(name);
    return ok;
}

void PlayerStateManager::ShowFace(int face) {
    AvatarBase* a = AvatarComponent();
    Model* m = CurModel();
    if (a && m && a->hurtChangeFace) m->ShowFace(static_cast<Model::Face>(face));
}

// Also true without a model or while another clip plays, so a state waiting for its animation is
// not stuck when the clip never started or was replaced.
bool PlayerStateManager::AnimationDone(const std::string& name) const {
    Model* m = CurModel();
    if (!m || m->curAniName() != name) return true;
    return m->AnimationNormalizedTime() >= 1.f;
}

namespace {
bool AcceptsSkill(PlayerState s) {
    switch (s) {
        case PlayerState::Idle:
        case PlayerState::Walk:
        case PlayerState::Run:
        case PlayerState::MoveToTarget:
        case PlayerState::AdjustTargetPos:
        case PlayerState::SkillReset:
        case PlayerState::Attack:
        case PlayerState::AttackWait:
        case PlayerState::AttackReset:
            return true;
        default:
            return false;
    }
}
}  // namespace

// The checked way into UseSkill: the state must admit a skill, and Slient() blocks it even then.
// breakableSkillName lets the request cut short a running skill whose object has exactly that
// name; left empty, a running skill refuses the new one.
bool PlayerStateManager::TryUseSkill(SkillInfo* info, bool ignoreCD, bool /*needAni*/,
                                     const std::string& breakableSkillName) {
    if (!info || !isActiveAndEnabled()) return false;
    // A dodge may turn into a skill (the sword's heavy attack out of a dodge); it cannot dodge again.
    bool allowed = AcceptsSkill(cur_) || cur_ == PlayerState::Dodge;
    // A creature that may act while hurt breaks a ground hurt with a skill (the pet may not).
    if ((cur_ == PlayerState::Hurt || cur_ == PlayerState::HurtReset) && AvatarComponent() &&
        AvatarComponent()->hurtCanUseSkill())
        allowed = true;
    if (cur_ == PlayerState::Skill && skillCur_ && !breakableSkillName.empty() &&
        skillCur_->gameObject()->name == breakableSkillName)
        allowed = true;
    if (!allowed) return false;
    if (auto* attr = AvatarAttribute(); attr && attr->Slient()) return false;
    return UseSkill(info, ignoreCD);
}

// Does not ask whether the current state admits a skill; TryUseSkill decides that first. With
// ignoreCD the cool-down is neither tested nor started.
bool PlayerStateManager::UseSkill(SkillInfo* skillInfo, bool ignoreCD) {
    if (!skillInfo) return false;
    if (!ignoreCD && skillInfo->CD()->running()) return false;
    if (!skillInfo->avatar()) {
        skillInfo->Begin();  // logs the content error once
        return false;
    }
    if (cur_ == PlayerState::Skill && skillCur_) {
        // The running skill ends before the new one begins.
        skillCur_->EndSkill();
    }
    if (skillCur_ && skillCur_.get() != skillInfo) skillLast = skillCur_;
    skillInfo->SetAvatarUseSkillLookAt(AvatarComponent() && AvatarComponent()->lookAt() < 0.f ? -1 : 1);
    if (!skillInfo->Begin()) return false;
    skillCur_ = skillInfo;
    if (!ignoreCD) skillInfo->CD()->Begin();
    // skillCur_ must be set by now, since the new state's entry and the onChangeState handlers can
    // ask for it.
    ChangeState(PlayerState::Skill, true);
    return true;
}

// Tests the cool-down but does not start it; that is left to StartDodgeCD. TryBomb, in contrast,
// starts its own as soon as the bomb is accepted.
bool PlayerStateManager::TryDodge() {
    if (dodgeCooling_ || !isActiveAndEnabled()) return false;
    if (!AcceptsSkill(cur_)) return false;
    return ChangeState(PlayerState::Dodge, true);
}

void PlayerStateManager::StartDodgeCD() {
    if (!gameObject()->activeInHierarchy()) return;
    PublicComponentExt::StartRoutineSingleton(this, CoolDown(DodgeCD, &dodgeCooling_), dodgeCd_);
}

// Stricter than AcceptsSkill: Attack and AdjustTargetPos do not admit a bomb, while AttackWait and
// the reset states do.
bool PlayerStateManager::BombUsable() const {
    if (bombCooling_ || !isActiveAndEnabled()) return false;
    switch (cur_) {
        case PlayerState::Idle:
        case PlayerState::Walk:
        case PlayerState::Run:
        case PlayerState::MoveToTarget:
        case PlayerState::AttackWait:
        case PlayerState::AttackReset:
        case PlayerState::SkillReset:
            return true;
        default:
            return false;
    }
}

bool PlayerStateManager::TryBomb() {
    if (!BombUsable()) return false;
    ChangeState(PlayerState::Bomb, true);
    PublicComponentExt::StartRoutineSingleton(this, CoolDown(BombCD, &bombCooling_), bombCd_);
    return true;
}

engine::Routine PlayerStateManager::CoolDown(float seconds, bool* flag) {
    *flag = true;
    engine::WaitForSeconds wait{seconds};
    co_await wait;
    *flag = false;
}

void PlayerStateManager::SetDir(const glm::vec3& d) {
    dir_ = glm::vec3(d.x, 0.f, d.z);
    FaceTowards(dir_);
}

void PlayerStateManager::PerformAni(const std::string& aniName) {
    if (cur_ == PlayerState::None || IsDeadState(cur_)) return;
    performName_ = aniName;
    ChangeState(PlayerState::Perform, true);
}

// A request refused because of the current state is answered at once with onMoveToTargetCancel, so
// a caller that relies on the callbacks is not left waiting.
void PlayerStateManager::MoveTo(const glm::vec3& pos, float speedUp, engine::GameObject* faceTarget,
                                OnReachToTarget onReachToTarget, OnMoveToTargetCancel onMoveToTargetCancel,
                                std::any data) {
    if (cur_ == PlayerState::None || IsDeadState(cur_) || states_[static_cast<int>(cur_)]->passive() ||
        cur_ == PlayerState::Skill) {
        if (onMoveToTargetCancel) onMoveToTargetCancel(data);
        return;
    }
    if (cur_ == PlayerState::MoveToTarget) {
        // A new target replaces the old one, which counts as abandoned.
        auto old = std::move(move_);
        move_ = MoveRequest{};
        if (old.active && old.onCancel) old.onCancel(old.data);
    }
    move_.pos = pos;
    move_.speedUp = speedUp;
    speedUp_ = speedUp;
    move_.faceTarget = faceTarget;
    move_.onReach = std::move(onReachToTarget);
    move_.onCancel = std::move(onMoveToTargetCancel);
    move_.data = std::move(data);
    move_.active = true;
    // While already moving, replacing move_ is enough: the state is not left, so there is no exit,
    // entry or event and stateTime_ runs on.
    if (cur_ != PlayerState::MoveToTarget) ChangeState(PlayerState::MoveToTarget, true);
}

bool PlayerStateManager::SetPostion(const glm::vec3& pos, const glm::vec3& d) {
    transform()->SetPosition(pos);
    if (engine::Rigidbody* b = body()) b->SetPosition(pos);
    SetDir(d);
    if (AvatarBase* a = AvatarComponent()) a->SettleSpringBones();  // placed, not moved
    return true;
}

// Passing through None enters Idle afresh even from Idle or a passive state, and leaves last_ as
// None.
void PlayerStateManager::ResetStateToIdle() {
    ChangeState(PlayerState::None, true);
    ChangeState(PlayerState::Idle, true);
}

void PlayerStateManager::Hurt(const HurtInfo& info) {
    // Recorded before the checks, so the latest hit is kept even when no reaction follows.
    hurtInfo = info;
    AvatarBase* a = AvatarComponent();
    if (cur_ == PlayerState::None || IsDeadState(cur_) || (a && a->Dead())) return;
    if (auto* attr = AvatarAttribute(); attr && attr->BStoic()) return;
    if (a && !a->PlayHurtAnimation()) return;
    // The state is asked to change before the push starts, because KnockBackRoutine ends once it
    // finds cur_ outside the hurt's course.
    ChangeState(info.isUpHurt ? PlayerState::AirHurt : PlayerState::Hurt, true);
    // A creature that does not move of itself (a bomb) takes its push in its own OnDamage; the
    // knock-back would overwrite that push every step.
    if (!a || a->Movable()) KnockBack(info);
}

namespace {
bool InHurtCourse(PlayerState s) {
    switch (s) {
        case PlayerState::Hurt:
        case PlayerState::HurtReset:
        case PlayerState::AirHurt:
        case PlayerState::AirHurtDown:
        case PlayerState::AirHurtLand:
            return true;
        default:
            return false;
    }
}
}  // namespace

// Only the ground-plane part of moveDist pushes. With moveDist (3, 0, 4), hurtSpeed 0 and
// hurtSmoothTime 0.5, dist is 5 and the speed 10. A new hit replaces the push still running.
void PlayerStateManager::KnockBack(const HurtInfo& info) {
    const glm::vec3 flat(info.moveDist.x, 0.f, info.moveDist.z);
    const float dist = glm::length(flat);
    if (dist <= 1e-5f || !gameObject()->activeInHierarchy()) return;
    const float dt = engine::Time::fixedDeltaTime();
    // Without a speed the push takes its smoothing time (one step at least).
    const float speed = info.hurtSpeed > 0.f ? info.hurtSpeed : dist / std::max(info.hurtSmoothTime, dt);
    PublicComponentExt::StartRoutineSingleton(this, KnockBackRoutine(flat / dist, dist, speed), adjust_);
}

// dir must be taken by value, as the coroutine outlives the temporary passed to it. For dist 1,
// speed 6 and steps of 0.02 s, eight steps cover 0.12 each, the ninth slows to 2 for the remaining
// 0.04, and the next one stops the body.
engine::Routine PlayerStateManager::KnockBackRoutine(glm::vec3 dir, float dist, float speed) {
    float left = dist;
    for (;;) {
        engine::NextFixedStep step;
        co_await step;
        // A state outside the hurt's course (a skill that broke it, a death) owns the body now.
        engine::Rigidbody* b = body();
        if (!b || !InHurtCourse(cur_)) co_return;
        const float dt = engine::Time::fixedDeltaTime();
        // The stop waits for the step after the last push; zeroing the velocity in the same step
        // would erase that push.
        if (left <= 1e-5f || dt <= 0.f) {
            b->SetVelocity(glm::vec3(0.f, b->velocity().y, 0.f));
            co_return;
        }
        // The body's velocity, so walls stop the push; the last step takes just what is left.
        const float v = std::min(speed, left / dt);
        b->SetVelocity(glm::vec3(dir.x * v, b->velocity().y, dir.z * v));
        left -= v * dt;
    }
}

void PlayerStateManager::Die() {
    if (IsDeadState(cur_)) return;
    ChangeState(PlayerState::Die, true);
}

// Zero or less cancels a running charge pause and releases only its own hold; a hit pause in
// progress keeps the skill held.
void PlayerStateManager::PauseSkill(float seconds) {
    if (seconds <= 0.f) {
        PublicComponentExt::StopRoutineNullChecking(this, skillPause_);
        skillPause_ = {};
        SetHold(chargeHeld_, false);
        return;
    }
    if (!gameObject()->activeInHierarchy()) return;
    PublicComponentExt::StartRoutineSingleton(this, PauseRoutine(seconds, &chargeHeld_), skillPause_);
}

void PlayerStateManager::HitPause(float seconds) {
    if (seconds <= 0.f || !gameObject()->activeInHierarchy() || !CurSkillOrAttack()) return;
    // A new hit restarts the hold from its own length; holds never stack.
    PublicComponentExt::StartRoutineSingleton(this, PauseRoutine(seconds, &hitHeld_), hitPause_);
}

// The routines are stopped before their slots are released by hand, because a stopped routine
// never reaches its own release.
void PlayerStateManager::EndPauses() {
    PublicComponentExt::StopRoutineNullChecking(this, skillPause_);
    PublicComponentExt::StopRoutineNullChecking(this, hitPause_);
    skillPause_ = {};
    hitPause_ = {};
    SetHold(chargeHeld_, false);
    SetHold(hitHeld_, false);
}

// Each slot adds at most one to holds_, and only the changes from 0 to 1 and from 1 to 0 act. With
// a charge and a hit pause both on, holds_ is 2; the first release changes nothing, the second
// resumes skill and model.
void PlayerStateManager::SetHold(bool& slot, bool on) {
    if (slot == on) return;
    slot = on;
    if (on && holds_++ == 0) {
        // The first hold pauses the running skill, its model and its behaviours.
        heldSkill_ = CurSkillOrAttack();
        if (heldSkill_) {
            heldSkill_->SetPaused(true);
            heldSkill_->gameObject()->SendMessage("OnSkillPause");
        }
        if (Model* m = CurModel()) m->SetAnimationHeld(true);
    } else if (!on && --holds_ == 0) {
        if (Model* m = CurModel()) m->SetAnimationHeld(false);
        // The skill paused at the start is the one resumed, even if CurSkillOrAttack would name
        // another by now.
        engine::Ref<SkillInfo> skill = std::move(heldSkill_);
        if (skill) {
            skill->SetPaused(false);
            skill->gameObject()->SendMessage("OnSkillRestore");
        }
    }
}

engine::Routine PlayerStateManager::PauseRoutine(float seconds, bool* slot) {
    // A restarted pause finds its slot held already and keeps the one hold.
    SetHold(*slot, true);
    engine::WaitForSeconds wait{seconds};
    co_await wait;
    SetHold(*slot, false);
}

// The old shake must end first because ShakeRoutine takes home from the model's present position;
// read mid-swing, it would make the offset permanent.
void PlayerStateManager::ShakeNew(float fPeriod, float fAmptitue, float fRed, float fColorTimeSpan) {
    if (!gameObject()->activeInHierarchy()) return;
    EndShake();  // a new shake replaces the running one, its tint and offset included
    PublicComponentExt::StartRoutineSingleton(this, ShakeRoutine(fPeriod, fAmptitue, fRed, fColorTimeSpan),
                                              shake_.handle);
}

void PlayerStateManager::EndShake() {
    if (!shake_.active) return;
    shake_.active = false;
    if (shake_.model) {
        shake_.model->transform()->SetLocalPosition(shake_.home);
        shake_.model->RemoveColor(shake_.tint);
    }
}

// With period 0.4 and amplitude 0.1, t = 0.1 is a quarter turn and gives off 0.1; at t = 0.2 it is
// back at 0. A period of zero or less tints without moving.
engine::Routine PlayerStateManager::ShakeRoutine(float period, float amplitude, float red, float span) {
    Model* model = CurModel();
    if (!model) co_return;
    shake_.model = model;
    shake_.tint = engine::Color(red, 0.f, 0.f, 1.f);
    shake_.home = model->transform()->localPosition();
    shake_.active = true;
    model->PushColor(shake_.tint);
    const float start = engine::Time::time();
    for (;;) {
        engine::NextFrame frame;
        co_await frame;
        if (!shake_.model) co_return;
        const float t = engine::Time::time() - start;
        if (t >= span) break;
        const float off = period > 0.f ? amplitude * std::sin(6.2831853f * t / period) : 0.f;
        shake_.model->transform()->SetLocalPosition(shake_.home + glm::vec3(off, 0.f, 0.f));
    }
    EndShake();
}

void PlayerStateManager::StartRecoverStrength(float perSecond, int max) {
    if (!gameObject()->activeInHierarchy()) return;
    PublicComponentExt::StartRoutineSingleton(this, RecoverRoutine(perSecond, max), recover_);
}

// Runs until replaced or stopped. At strength 9.9, perSecond 10 and a 0.02 s step, 10.1 is cut to
// a max of 10; a strength already above max is pulled down too.
engine::Routine PlayerStateManager::RecoverRoutine(float perSecond, int max) {
    for (;;) {
        engine::NextFixedStep step;
        co_await step;
        strength = std::min(static_cast<float>(max), strength + perSecond * engine::Time::fixedDeltaTime());
    }
}

}  // namespace framework
