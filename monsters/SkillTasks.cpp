/*
 * Behaviour-tree leaves that let a creature cast skills, move, play performances and effects, and
 * test what is around it. Parameters come in through VisitParams, OnStart prepares a run, and
 * OnUpdate answers Success, Failure or Running. The casting tasks build on UseSkill, whose skill
 * pointer doubles as the outcome of the cast: null means not found or refused, and OnUpdate turns
 * that into Failure. The follow tasks add a clock, curTime, that opens and closes a movement
 * window within the skill. Movement leaves by two routes, the model's addtionVeloccity or the
 * state machine's direction and isMoving flag.
 */
#include "monsters/SkillTasks.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/bt/BehaviorTree.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavMesh.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/script/PatchSlot.h"
#include "framework/avatar/AvatarResourceBase.h"
#include "framework/avatar/EffectTimers.h"
#include "framework/avatar/Model.h"
#include "framework/avatar/PlayerStateManager.h"
#include "framework/core/Util.h"
#include "hero/SkillRange.h"
#include "hero/SkillRepeat.h"
#include "monsters/AvatarResource.h"
#include "monsters/Monster.h"

namespace Tamble {

using framework::PlayerState;

namespace {
// Null stands for "no target set"; callers test for it and then skip the step, fall back to the
// creature itself or fail.
engine::GameObject* Obj(const SharedGameObject& s) {
    return s.Value().get();
}
glm::vec3 PosOf(const engine::Component* c) {
    return c->transform()->position();
}
}  // namespace

// Only an object tagged TagFriend looks for an enemy. Anything else, a null self included, looks
// for TagFriend, so an untagged creature counts as hostile.
engine::GameObject* FindOpponent(const engine::GameObject* self) {
    const bool friendSide = self && self->CompareTag("TagFriend");
    return engine::GameObject::FindWithTag(friendSide ? "TagEnemy" : "TagFriend");
}

// ---- skill casting ----

void UseSkill::VisitParams(engine::bt::ParamVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.UseSkill.VisitParams", this, v);
    v.Param("turnToTarget", turnToTarget);
    v.Param("pauseTotalTime", pauseTotalTime);
    v.Param("pauseBeginTime", pauseBeginTime);
    v.Param("skillName", skillName);
    v.Param("shareSkillName", shareSkillName);
}

framework::PlayerStateManager* UseSkill::Psm() const {
    TAMBLE_PATCH(framework::PlayerStateManager*, "Tamble.UseSkill.Psm", this);
    return avatar ? avatar->PsmNoAdd() : nullptr;
}

framework::Model* UseSkill::Model() const {
    TAMBLE_PATCH(framework::Model*, "Tamble.UseSkill.Model", this);
    return avatar ? avatar->CurModel() : nullptr;
}

// False without a state machine as well, so a creature that has none is in no state at all;
// bSkillEnd then reports the skill as over.
bool UseSkill::InState(PlayerState s) const {
    TAMBLE_PATCH(bool, "Tamble.UseSkill.InState", this, s);
    const auto* psm = Psm();
    return psm && psm->CurStateType() == s;
}

void UseSkill::OnStart() {
    TAMBLE_PATCH(void, "Tamble.UseSkill.OnStart", this);
    // A non-empty shared name replaces the task's own and is written into skillName, so it stays
    // there for later runs even if the shared variable is emptied.
    if (!shareSkillName.Value().empty()) skillName = shareSkillName.Value();
    if (auto* psm = Psm()) {
        // Skills are matched by the name of the object that carries them. Slots without a skill
        // are passed over, and the first match wins when names repeat.
        for (const auto& slot : psm->skillList) {
            if (slot.skillInfo && slot.skillInfo->gameObject()->name == skillName) {
                skill = slot.skillInfo;
                break;
            }
        }
    }
    // One positive value is enough to write both, so a pause of 0.5 with a begin time of 0 also
    // sets the begin time to 0. With neither positive, the skill keeps its own timing.
    if (skill && (pauseTotalTime > 0.f || pauseBeginTime > 0.f)) {
        skill->pauseBeginTime = pauseBeginTime;
        skill->pauseTotalTime = pauseTotalTime;
    }
    // The creature turns before the cast below, so that the skill starts out facing the target.
    // The offset is passed as it is, not normalised.
    if (engine::GameObject* t = Obj(turnToTarget); t && avatar)
        if (auto* psm = Psm()) psm->SetDir(PosOf(t->transform()) - PosOf(avatar.get()));
    tryUseSkill();
}

// Recovery after the skill still counts as casting here, so the task holds the tree through
// SkillReset too.
bool UseSkill::bSkillEnd() const {
    TAMBLE_PATCH(bool, "Tamble.UseSkill.bSkillEnd", this);
    return !InState(PlayerState::Skill) && !InState(PlayerState::SkillReset);
}

// Clearing the pointer is how a refused cast is reported: OnUpdate sees null and fails on its next
// tick.
void UseSkill::tryUseSkill() {
    TAMBLE_PATCH(void, "Tamble.UseSkill.tryUseSkill", this);
    auto* psm = Psm();
    if (!skill || !psm || !psm->TryUseSkill(skill.get(), false, true, "")) skill = nullptr;
}

// Differs from tryUseSkill in one case: a refusal while the creature is still in SkillReset keeps
// the skill, so OnUpdate does not report Failure for it.
void UseSkill::CastKeepingOnReset() {
    TAMBLE_PATCH(void, "Tamble.UseSkill.CastKeepingOnReset", this);
    auto* psm = Psm();
    if (skill && psm && psm->TryUseSkill(skill.get(), false, true, "")) return;
    if (!InState(PlayerState::SkillReset)) skill = nullptr;
}

TaskStatus UseSkill::OnUpdate() {
    TAMBLE_PATCH(TaskStatus, "Tamble.UseSkill.OnUpdate", this);
    if (!skill) return TaskStatus::Failure;
    return bSkillEnd() ? TaskStatus::Success : TaskStatus::Running;
}

void UseFollowSkill::VisitParams(engine::bt::ParamVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.UseFollowSkill.VisitParams", this, v);
    // The base call comes first in each derived VisitParams; without it the inherited parameters,
    // such as turnToTarget and skillName, would not be visited.
    UseSkill::VisitParams(v);
    v.Param("followStartTime", followStartTime);
    v.Param("followEndTime", followEndTime);
    v.Param("addVeloccity", addVeloccity);
}

void UseFollowSkill::OnStart() {
    TAMBLE_PATCH(void, "Tamble.UseFollowSkill.OnStart", this);
    curTime = 0.f;
    UseSkill::OnStart();
}

// Leaving the Skill state is enough; unlike in UseSkill, the recovery in SkillReset does not hold
// the task.
bool UseFollowSkill::bSkillEnd() const {
    TAMBLE_PATCH(bool, "Tamble.UseFollowSkill.bSkillEnd", this);
    return !InState(PlayerState::Skill);
}

TaskStatus UseFollowSkill::OnUpdate() {
    TAMBLE_PATCH(TaskStatus, "Tamble.UseFollowSkill.OnUpdate", this);
    // Runs before the end test, so the clock and the velocity are also brought up to date on the
    // tick that finishes the task.
    UpdateVeloccity();
    return UseSkill::OnUpdate();
}

// A skill can end before followEndTime is reached; without this the added velocity would stay on
// the model and the creature would keep sliding.
void UseFollowSkill::OnEnd() {
    TAMBLE_PATCH(void, "Tamble.UseFollowSkill.OnEnd", this);
    if (auto* m = Model()) m->addtionVeloccity = glm::vec3(0.f);
}

// Aims once, when the window opens, and spreads the distance over the window. A target 6 units
// away on x with a window from 0.5 to 2.0 gives 6 / 1.5 = 4 units per second before the
// addVeloccity factor. A target that moves afterwards is not followed. The window must have a
// length above zero, since that length is the divisor.
void UseFollowSkill::UpdateVeloccity() {
    TAMBLE_PATCH(void, "Tamble.UseFollowSkill.UpdateVeloccity", this);
    const float dt = engine::Time::deltaTime();
    if (Crossed(followStartTime, curTime, dt)) {
        // Stays zero without a target, so opening the window then writes no motion instead of
        // leaving an older velocity in place.
        glm::vec3 v(0.f);
        if (engine::GameObject* t = Obj(turnToTarget); t && avatar)
            v = PosOf(t->transform()) - PosOf(avatar.get());
        if (auto* m = Model()) m->addtionVeloccity = addVeloccity * (v / (followEndTime - followStartTime));
    }
    // Tested after the opening, so if one long frame crosses both times, the velocity ends at
    // zero.
    if (Crossed(followEndTime, curTime, dt))
        if (auto* m = Model()) m->addtionVeloccity = glm::vec3(0.f);
    curTime += dt;
}

void UseMovableSkill::VisitParams(engine::bt::ParamVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.UseMovableSkill.VisitParams", this, v);
    UseFollowSkill::VisitParams(v);
    v.Param("run", run);
    v.Param("dir", dir);
}

void UseMovableSkill::OnStart() {
    TAMBLE_PATCH(void, "Tamble.UseMovableSkill.OnStart", this);
    UseFollowSkill::OnStart();
    if (auto* psm = Psm()) psm->run = run;
}

// Stops the walking that UpdateVeloccity started. The state machine's flag and direction are
// separate from the model's added velocity, so the base call alone would not end it.
void UseMovableSkill::OnEnd() {
    TAMBLE_PATCH(void, "Tamble.UseMovableSkill.OnEnd", this);
    UseFollowSkill::OnEnd();
    if (auto* psm = Psm()) {
        psm->isMoving = false;
        psm->SetDir(glm::vec3(0.f));
    }
}

// Walks by the state machine instead of adding velocity, and aims afresh on each tick inside the
// window, both ends included, so it follows a moving target. Nothing is written once the window
// has passed or the target is lost: the last direction holds until OnEnd clears it.
void UseMovableSkill::UpdateVeloccity() {
    TAMBLE_PATCH(void, "Tamble.UseMovableSkill.UpdateVeloccity", this);
    const float dt = engine::Time::deltaTime();
    if (followStartTime <= curTime && curTime <= followEndTime) {
        engine::GameObject* t = Obj(turnToTarget);
        // A non-null state machine implies a non-null avatar, because Psm() goes through it; that
        // is why the avatar is used below without a test.
        if (auto* psm = Psm(); psm && t) {
            dir = PosOf(t->transform()) - PosOf(avatar.get());
            psm->isMoving = true;
            psm->SetDir(dir);
        }
    }
    curTime += dt;
}

// Takes its direction once as the window opens and stops as it closes, so the creature walks a
// fixed line even if the target steps aside.
void SkillMovableSetDir::UpdateVeloccity() {
    TAMBLE_PATCH(void, "Tamble.SkillMovableSetDir.UpdateVeloccity", this);
    const float dt = engine::Time::deltaTime();
    auto* psm = Psm();
    if (Crossed(followStartTime, curTime, dt)) {
        engine::GameObject* t = Obj(turnToTarget);
        if (psm && t) {
            dir = PosOf(t->transform()) - PosOf(avatar.get());
            // Flattens the direction in depth: an offset of (3, 0, 4.8) becomes (3, 0, 2), so the
            // walk leans towards the x axis.
            dir.z /= 2.4f;
            psm->isMoving = true;
            psm->SetDir(dir);
        }
    }
    if (Crossed(followEndTime, curTime, dt) && psm) {
        psm->isMoving = false;
        psm->SetDir(glm::vec3(0.f));
    }
    curTime += dt;
}

void SkillMoveToTarget::VisitParams(engine::bt::ParamVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.SkillMoveToTarget.VisitParams", this, v);
    UseFollowSkill::VisitParams(v);
    v.Param("diff", diff);
}

// Picks a landing point beside the target, turns the creature for its arrival, casts, and marks
// the place. The base start has already searched for the skill and tried the cast; if that failed,
// skill is null here and no second attempt is made.
void SkillMoveToTarget::OnStart() {
    TAMBLE_PATCH(void, "Tamble.SkillMoveToTarget.OnStart", this);
    UseFollowSkill::OnStart();
    curTime = 0.f;
    auto* psm = Psm();
    engine::GameObject* t = Obj(turnToTarget);
    if (!avatar || !psm || !Model() || !t) return;
    const glm::vec3 tp = PosOf(t->transform());
    // The two candidates lie on opposite sides of the target. With the target at x = 10 and diff.x
    // = 2 they are 12 and 8, and the second is tried only when the first is off the walkable area.
    const glm::vec3 p1 = tp + diff, p2 = tp - diff;
    // The lookup gives an area index, while the query takes a bit mask, hence the shift.
    const int mask = 1 << engine::NavMesh::GetAreaFromName("Walkable");
    glm::vec3 face(0.f);
    engine::NavMeshHit hit;
    // The sample serves only as a yes or no: the creature moves to the candidate itself, not to
    // the nearby point reported in hit.
    if (engine::NavMesh::SamplePosition(p1, hit, 0.5f, mask)) {
        relocationVec = p1 - PosOf(avatar.get());
        // Measured from the landing point, not from where the creature stands now, so it faces the
        // target once it has arrived.
        face = tp - p1;
    } else if (engine::NavMesh::SamplePosition(p2, hit, 0.5f, mask)) {
        relocationVec = p2 - PosOf(avatar.get());
        face = tp - p2;
    }  // else the relocation of the last run stays
    // If neither side is walkable, face is still zero and a zero direction is passed on.
    psm->SetDir(face);
    if (!skill || !psm->TryUseSkill(skill.get(), false, true, ""))
        if (!InState(PlayerState::SkillReset)) skill = nullptr;
    // The old marker goes before the skill is checked, so a failed cast does not leave the
    // previous one on the ground.
    if (skillRange) skillRange->Delete();
    skillRange = nullptr;
    if (!skill) return;
    engine::GameObject* box = framework::Util::Find(skill->gameObject(), "HitBox", true, false);
    auto* col = box ? box->GetComponent<engine::BoxCollider>() : nullptr;
    if (!col) return;
    SkillRange::SkillRangeData data;
    // The marker lies at ground height around the target, not at the landing point. Its start is
    // moved back in z by half the box's x size: a target at x 10, z 5 and a box 4 long give a
    // start of (10, 0, 3).
    data.startPos = glm::vec3(tp.x, 0.f, tp.z - col->size.x / 2.f);
    data.length = col->size.x;
    data.width = col->size.z;
    data.life = -1.f;  // stays until this task shows the next one
    skillRange = SkillRange::AddSkillRange(data);
}

// Uses the vector fixed in OnStart, so the creature covers just that distance during the window
// and addVeloccity plays no part. A relocation of 3 units over 0.5 seconds gives 6 units per
// second.
void SkillMoveToTarget::UpdateVeloccity() {
    TAMBLE_PATCH(void, "Tamble.SkillMoveToTarget.UpdateVeloccity", this);
    const float dt = engine::Time::deltaTime();
    framework::Model* m = Model();
    if (Crossed(followStartTime, curTime, dt) && m)
        m->addtionVeloccity = relocationVec / (followEndTime - followStartTime);
    if (Crossed(followEndTime, curTime, dt) && m) m->addtionVeloccity = glm::vec3(0.f);
    curTime += dt;
}

bool UseSkillWithoutReset::bSkillEnd() const {
    TAMBLE_PATCH(bool, "Tamble.UseSkillWithoutReset.bSkillEnd", this);
    return !InState(PlayerState::Skill);
}

void SetAvatarVeloccityDelayTime::VisitParams(engine::bt::ParamVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.SetAvatarVeloccityDelayTime.VisitParams", this, v);
    UseSkill::VisitParams(v);
    v.Param("delayTime", delayTime);
}

// Chase velocity at 1.3 times the run speed, with depth stretched afterwards. For an offset of (3,
// 0, 4) and runSpeedX = 2, the unit direction (0.6, 0, 0.8) becomes (1.56, 0, 2.08) and z ends at
// 5.2. If the target or state machine is missing, the previous velocity is kept.
void SetAvatarVeloccityDelayTime::Aim() {
    TAMBLE_PATCH(void, "Tamble.SetAvatarVeloccityDelayTime.Aim", this);
    auto* psm = Psm();
    if (!target || !avatar || !psm) return;
    glm::vec3 d = PosOf(target->transform()) - PosOf(avatar.get());
    const float len = glm::length(d);
    // Standing on the target gives a length near zero; dividing by it would yield invalid numbers,
    // so the velocity becomes zero instead.
    d = len > 1e-5f ? d / len : glm::vec3(0.f);
    veloccity = d * 1.3f * psm->runSpeedX;
    veloccity.z *= 2.5f;
}

void SetAvatarVeloccityDelayTime::OnStart() {
    TAMBLE_PATCH(void, "Tamble.SetAvatarVeloccityDelayTime.OnStart", this);
    UseSkill::OnStart();
    passTime = 0.f;
    // The opponent is looked up once per run; later aims follow this same object, even if another
    // would by then be found.
    target = avatar ? FindOpponent(avatar->gameObject()) : nullptr;
    Aim();
    if (auto* m = Model()) m->addtionVeloccity = veloccity;
}

TaskStatus SetAvatarVeloccityDelayTime::OnUpdate() {
    TAMBLE_PATCH(TaskStatus, "Tamble.SetAvatarVeloccityDelayTime.OnUpdate", this);
    // The test is strict and comes before the time is added. With delayTime = 1 and ticks of 0.4
    // the timer reads 1.2 after the third tick, so the fourth aims again. The timer restarts from
    // zero, dropping the overshoot.
    if (passTime > delayTime) {
        passTime = 0.f;
        Aim();
        if (auto* psm = Psm()) psm->SetDir(veloccity);
        if (auto* m = Model()) m->addtionVeloccity = veloccity;
    }
    passTime += engine::Time::deltaTime();
    return UseSkill::OnUpdate();
}

// ---- velocities, speeds and flags ----

void SetAvatarVeloccity::VisitParams(engine::bt::ParamVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.SetAvatarVeloccity.VisitParams", this, v);
    v.Param("maxDistance", maxDistance);
    v.Param("animationTime", animationTime);
    v.Param("random", random);
}

// Works out the velocity that covers the clamped offset in animationTime; OnUpdate applies it.
// With limits of 5 and 2, an offset of (8, 1, -3) becomes (5, 0, -2), and over 0.5 seconds (10, 0,
// -4). The limits must not be negative, as std::clamp needs ordered bounds, and animationTime must
// not be zero.
void SetAvatarVeloccity::OnStart() {
    TAMBLE_PATCH(void, "Tamble.SetAvatarVeloccity.OnStart", this);
    engine::GameObject* t = avatar ? FindOpponent(avatar->gameObject()) : nullptr;
    if (!t) return;
    found_ = true;
    glm::vec3 d = PosOf(t->transform()) - PosOf(avatar.get());
    d.y = 0.f;
    d.x = std::clamp(d.x, -maxDistance.x, maxDistance.x);
    d.z = std::clamp(d.z, -maxDistance.z, maxDistance.z);
    // The spread comes after the clamp, so the distance may pass the limit by up to a fifth: a
    // clamped 5 lands between 4 and 6.
    if (random) {
        d.x = engine::Random::Range(d.x * 0.8f, d.x * 1.2f);
        d.z = engine::Random::Range(d.z * 0.8f, d.z * 1.2f);
    }
    Veloccity = d / animationTime;
}

TaskStatus SetAvatarVeloccity::OnUpdate() {
    TAMBLE_PATCH(TaskStatus, "Tamble.SetAvatarVeloccity.OnUpdate", this);
    if (!found_ || !avatar) return TaskStatus::Failure;
    if (auto* m = avatar->CurModel()) m->addtionVeloccity = Veloccity;
    // Finishes in one tick and leaves the velocity on the model; ResetAvatarVeloccity is the task
    // that sets it back to zero.
    return TaskStatus::Success;
}

TaskStatus ResetAvatarVeloccity::OnUpdate() {
    TAMBLE_PATCH(TaskStatus, "Tamble.ResetAvatarVeloccity.OnUpdate", this);
    auto* psm = avatar ? avatar->PsmNoAdd() : nullptr;
    if (!psm) return TaskStatus::Failure;
    if (auto* m = avatar->CurModel()) m->addtionVeloccity = glm::vec3(0.f);
    return TaskStatus::Success;
}

void SetAvatarSpeed::VisitParams(engine::bt::ParamVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.SetAvatarSpeed.VisitParams", this, v);
    v.Param("walkSpeed", walkSpeed);
    v.Param("runSpeed", runSpeed);
}

TaskStatus SetAvatarSpeed::OnUpdate() {
    TAMBLE_PATCH(TaskStatus, "Tamble.SetAvatarSpeed.OnUpdate", this);
    auto* psm = avatar ? avatar->PsmNoAdd() : nullptr;
    if (!psm) return TaskStatus::Failure;
    // These overwrite the speeds in the state machine, and SetAvatarVeloccityDelayTime reads
    // runSpeedX from there, so its chase changes as well.
    psm->walkSpeedX = walkSpeed;
    psm->runSpeedX = runSpeed;
    return TaskStatus::Success;
}

void SetAvatarNeedCalcReflect::VisitParams(engine::bt::ParamVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.SetAvatarNeedCalcReflect.VisitParams", this, v);
    v.Param("bNeedCalcReflect", bNeedCalcReflect);
}

TaskStatus SetAvatarNeedCalcReflect::OnUpdate() {
    TAMBLE_PATCH(TaskStatus, "Tamble.SetAvatarNeedCalcReflect.OnUpdate", this);
    // Only avatars that also implement CheckCollision can take the flag. The cast gives null for
    // others, and for a missing avatar, and the task fails.
    auto* bouncer = dynamic_cast<CheckCollision*>(avatar.get());
    if (!bouncer) return TaskStatus::Failure;
    bouncer->SetBNeedCalcReflect(bNeedCalcReflect);
    return TaskStatus::Success;
}

// ---- performances, effects, waits ----

void PlayPerformState::VisitParams(engine::bt::ParamVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.PlayPerformState.VisitParams", this, v);
    v.Param("animationName", animationName);
    v.Param("shareAnimationName", shareAnimationName);
}

void PlayPerformState::OnStart() {
    TAMBLE_PATCH(void, "Tamble.PlayPerformState.OnStart", this);
    auto* psm = avatar ? avatar->PsmNoAdd() : nullptr;
    if (!psm) return;
    // The task's own name wins here and the shared one is the fallback, the reverse of the order
    // in UseSkill.
    psm->PerformAni(animationName.empty() ? shareAnimationName.Value() : animationName);
}

TaskStatus PlayPerformState::OnUpdate() {
    TAMBLE_PATCH(TaskStatus, "Tamble.PlayPerformState.OnUpdate", this);
    auto* psm = avatar ? avatar->PsmNoAdd() : nullptr;
    if (!psm) return TaskStatus::Failure;
    // Any state other than Perform counts as finished, so a performance that never began also
    // gives Success.
    return psm->CurStateType() == PlayerState::Perform ? TaskStatus::Running : TaskStatus::Success;
}

void WaitForStateEnd::VisitParams(engine::bt::ParamVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.WaitForStateEnd.VisitParams", this, v);
    v.Param("TargetAvatarGo", TargetAvatarGo);
    v.Param("stateList", stateList);
}

void WaitForStateEnd::OnStart() {
    TAMBLE_PATCH(void, "Tamble.WaitForStateEnd.OnStart", this);
    engine::GameObject* t = Obj(TargetAvatarGo);
    // The creature itself is watched only when no target is set. A target without an avatar leaves
    // this null, and OnUpdate fails instead of falling back.
    watched_ = t ? t->GetComponent<framework::AvatarBase>() : avatar.get();
}

// Holds the tree while the watched avatar is in a listed state; the list holds PlayerState values
// as integers. An empty list succeeds on the first tick.
TaskStatus WaitForStateEnd::OnUpdate() {
    TAMBLE_PATCH(TaskStatus, "Tamble.WaitForStateEnd.OnUpdate", this);
    auto* psm = watched_ ? watched_->PsmNoAdd() : nullptr;
    if (!psm) return TaskStatus::Failure;
    const int s = static_cast<int>(psm->CurStateType());
    return std::find(stateList.begin(), stateList.end(), s) != stateList.end() ? TaskStatus::Running
                                                                               : TaskStatus::Success;
}

void PlayFX::VisitParams(engine::bt::ParamVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.PlayFX.VisitParams", this, v);
    v.Param("target", target);
    v.Param("offSet", offSet);
}

void PlayFX::OnAwake() {
    TAMBLE_PATCH(void, "Tamble.PlayFX.OnAwake", this);
    AvatarAction::OnAwake();
    AvatarResource::LoadFX("FX_tanhao");  // played from the cache
}

void PlayFX::OnStart() {
    TAMBLE_PATCH(void, "Tamble.PlayFX.OnStart", this);
    engine::GameObject* t = Obj(target);
    // Without a target the effect plays at the creature's own transform.
    engine::Transform* at = t ? t->transform() : transform();
    framework::AvatarResourceBase::PlayFX("FX_tanhao", at, offSet.Value(), true, 0.f);
}

void ColorUpdate::VisitParams(engine::bt::ParamVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.ColorUpdate.VisitParams", this, v);
    v.Param("materialColor", materialColor);
    v.Param("target", target);
}

void ColorUpdate::OnStart() {
    TAMBLE_PATCH(void, "Tamble.ColorUpdate.OnStart", this);
    if (!avatar) return;
    const engine::Color c(materialColor.x, materialColor.y, materialColor.z, 1.f);
    for (auto* r : avatar->gameObject()->GetComponentsInChildren<engine::Renderer>(true))
        if (engine::Material* m = r->material()) m->SetColor("_AddColor", c);
}

void AddBehaviorComponent::VisitParams(engine::bt::ParamVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.AddBehaviorComponent.VisitParams", this, v);
    v.Param("shootDelay", shootDelay);
    v.Param("lifeTime", lifeTime);
    v.Param("skillName", skillName);
}

// Only the first run has an effect: a later one on the same object finds the repeater and returns,
// leaving its delay, lifetime and skill as they were.
void AddBehaviorComponent::OnStart() {
    TAMBLE_PATCH(void, "Tamble.AddBehaviorComponent.OnStart", this);
    engine::GameObject* go = gameObject();
    if (!go || go->GetComponent<SkillRepeat>()) return;  // once per object
    auto* repeat = go->AddComponent<UseRepeatSkill>();
    repeat->shootDelay = shootDelay;
    repeat->lifeTime = lifeTime;
    repeat->repeatSkillName = skillName;
    // The creature has no skill timeline of its own to begin it: the task starts the repeating.
    repeat->StartRepeat();
}

TaskStatus MonsterWakeup::OnUpdate() {
    TAMBLE_PATCH(TaskStatus, "Tamble.MonsterWakeup.OnUpdate", this);
    auto* m = dynamic_cast<Monster*>(avatar.get());
    if (!m) return TaskStatus::Failure;
    m->SetWakeup(true);
    return TaskStatus::Success;
}

void RandomRepeaterCount::VisitParams(engine::bt::ParamVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.RandomRepeaterCount.VisitParams", this, v);
    v.Param("RepeatCount", RepeatCount);
    v.Param("MinCount", MinCount);
    v.Param("Maxcount", Maxcount);
}

// A range of 2 to 5 yields 2, 3 or 4. Equal bounds would leave an empty range, so 3 and 3 are
// handled apart and give 3.
void RandomRepeaterCount::OnStart() {
    TAMBLE_PATCH(void, "Tamble.RandomRepeaterCount.OnStart", this);
    // Whole-number ranges exclude the upper end.
    RepeatCount.SetValue(MinCount == Maxcount ? MinCount : engine::Random::Range(MinCount, Maxcount));
}

void GetTargetOffset::VisitParams(engine::bt::ParamVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.GetTargetOffset.VisitParams", this, v);
    v.Param("TargetOnMyRight", TargetOnMyRight);
    v.Param("Target", Target);
}

// The side is sampled once per run. Equal x counts as right, and so does a missing target, which
// OnUpdate then reports as Failure.
void GetTargetOffset::OnStart() {
    TAMBLE_PATCH(void, "Tamble.GetTargetOffset.OnStart", this);
    TargetOnMyRight.SetValue(true);
    engine::GameObject* t = Obj(Target);
    if (avatar && t && PosOf(avatar.get()).x > PosOf(t->transform()).x) TargetOnMyRight.SetValue(false);
}

TaskStatus GetTargetOffset::OnUpdate() {
    TAMBLE_PATCH(TaskStatus, "Tamble.GetTargetOffset.OnUpdate", this);
    return Obj(Target) ? TaskStatus::Success : TaskStatus::Failure;
}

void FindGo::VisitParams(engine::bt::ParamVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.FindGo.VisitParams", this, v);
    v.Param("target", target);
    v.Param("returnGo", returnGo);
    v.Param("boneName", boneName);
}

// An empty name fails without touching returnGo, but an unsuccessful search writes null into it,
// so a result from an earlier run does not survive.
TaskStatus FindGo::OnUpdate() {
    TAMBLE_PATCH(TaskStatus, "Tamble.FindGo.OnUpdate", this);
    if (boneName.Value().empty()) return TaskStatus::Failure;
    engine::GameObject* root = Obj(target) ? Obj(target) : gameObject();
    engine::GameObject* found = root ? framework::Util::Find(root, boneName.Value(), true, false) : nullptr;
    returnGo.SetValue(found);
    return found ? TaskStatus::Success : TaskStatus::Failure;
}

void InstanceGo::VisitParams(engine::bt::ParamVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.InstanceGo.VisitParams", this, v);
    v.Param("parent", parent);
    // The key is a reserved word in C++, so the field has to bear a different name.
    v.Param("template", templateGo);
}

TaskStatus InstanceGo::OnUpdate() {
    TAMBLE_PATCH(TaskStatus, "Tamble.InstanceGo.OnUpdate", this);
    engine::GameObject* tpl = Obj(templateGo);
    if (!tpl) return TaskStatus::Failure;
    engine::GameObject* p = Obj(parent);
    // Without a parent the copy is left as instantiated; the placement, grounding and turning
    // below apply only when there is one.
    if (!p) {
        engine::Instantiate(tpl, nullptr);
        return TaskStatus::Success;
    }
    // The parent serves only to find the spot: the copy is put at its origin and then detached, so
    // it does not move along with the parent afterwards.
    engine::GameObject* copy = engine::Instantiate(tpl, p->transform());
    if (!copy) return TaskStatus::Failure;
    copy->transform()->SetLocalPosition(glm::vec3(0.f));
    copy->transform()->SetParent(nullptr, true);
    const glm::vec3 at = copy->transform()->position();
    // Drops the copy to the ground while keeping its place: a parent at (4, 1.5, 7) leaves it at
    // (4, 0, 7).
    copy->transform()->SetPosition({at.x, 0.f, at.z});
    // Set after detaching, so the fixed world rotation replaces whatever the copy took from the
    // parent.
    copy->transform()->SetRotation(glm::quat(glm::radians(glm::vec3(-90.f, 0.f, 180.f))));
    return TaskStatus::Success;
}

void SetData::VisitParams(engine::bt::ParamVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.SetData.VisitParams", this, v);
    v.Param("dateType", dateType);
    v.Param("setValue", setValue);
}

void GetData::VisitParams(engine::bt::ParamVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.GetData.VisitParams", this, v);
    v.Param("dateType", dateType);
    v.Param("returnValue", returnValue);
}

// ---- conditions ----

void AvatarCondition::OnAwake() {
    TAMBLE_PATCH(void, "Tamble.AvatarCondition.OnAwake", this);
    avatar = gameObject() ? gameObject()->GetComponent<framework::AvatarBase>() : nullptr;
}

void CheckPlayerState::VisitParams(engine::bt::ParamVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.CheckPlayerState.VisitParams", this, v);
    v.Param("target", target);
    v.Param("stateList", stateList);
}

void CheckPlayerState::OnStart() {
    TAMBLE_PATCH(void, "Tamble.CheckPlayerState.OnStart", this);
    engine::GameObject* t = Obj(target);
    watched_ = t ? t->GetComponent<framework::AvatarBase>() : avatar.get();
}

// Answers at once, where WaitForStateEnd would keep running: a listed state gives Success, any
// other Failure, and an empty list therefore fails.
TaskStatus CheckPlayerState::OnUpdate() {
    TAMBLE_PATCH(TaskStatus, "Tamble.CheckPlayerState.OnUpdate", this);
    auto* psm = watched_ ? watched_->PsmNoAdd() : nullptr;
    if (!psm) return TaskStatus::Failure;
    const int s = static_cast<int>(psm->CurStateType());
    return std::find(stateList.begin(), stateList.end(), s) != stateList.end() ? TaskStatus::Success
                                                                               : TaskStatus::Failure;
}

void MonsterCondition::OnAwake() {
    TAMBLE_PATCH(void, "Tamble.MonsterCondition.OnAwake", this);
    monster_ = gameObject() ? gameObject()->GetComponent<Monster>() : nullptr;
}

// Looks again when OnAwake found nothing, so a Monster component added after the tree woke is
// still picked up.
void MonsterCondition::OnStart() {
    TAMBLE_PATCH(void, "Tamble.MonsterCondition.OnStart", this);
    if (!monster_ && gameObject()) monster_ = gameObject()->GetComponent<Monster>();
}

TaskStatus CheckPlayerHp::OnUpdate() {
    TAMBLE_PATCH(TaskStatus, "Tamble.CheckPlayerHp.OnUpdate", this);
    return monster_ && monster_->hpPercentage() < 1.f ? TaskStatus::Success : TaskStatus::Failure;
}

void GetSummonNumber::VisitParams(engine::bt::ParamVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.GetSummonNumber.VisitParams", this, v);
    v.Param("SummonNumber", SummonNumber);
}

// Succeeds while there is room for more: with SummonNumber = 3, two summoned monsters pass and
// three fail.
TaskStatus GetSummonNumber::OnUpdate() {
    TAMBLE_PATCH(TaskStatus, "Tamble.GetSummonNumber.OnUpdate", this);
    return monster_ && monster_->summonMonsterNumber() < SummonNumber ? TaskStatus::Success
                                                                      : TaskStatus::Failure;
}

TaskStatus IsMonsterWakeup::OnUpdate() {
    TAMBLE_PATCH(TaskStatus, "Tamble.IsMonsterWakeup.OnUpdate", this);
    return monster_ && monster_->wakeup() ? TaskStatus::Success : TaskStatus::Failure;
}

void WithinDistanceXZ::VisitParams(engine::bt::ParamVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.WithinDistanceXZ.VisitParams", this, v);
    v.Param("targetObject", targetObject);
    v.Param("targetTag", targetTag);
    v.Param("objectLayerMask", objectLayerMask);
    v.Param("x", x);
    v.Param("z", z);
    v.Param("returnedObject", returnedObject);
}

// Gathers the candidates once per run, from the first source that applies: the given object, then
// the tag, then a physics query around the creature. OnUpdate measures their distances, so objects
// that turn up later are not seen until the next start.
void WithinDistanceXZ::OnStart() {
    TAMBLE_PATCH(void, "Tamble.WithinDistanceXZ.OnStart", this);
    candidates_.clear();
    if (engine::GameObject* t = Obj(targetObject)) {
        candidates_.emplace_back(t);
    } else if (!targetTag.Value().empty()) {
        for (engine::GameObject* go : engine::GameObject::FindGameObjectsWithTag(targetTag.Value())) {
            auto* a = go->GetComponent<framework::AvatarBase>();
            // Only the tag search filters out the dead, and only at this moment; a candidate that
            // dies during the run stays in the list.
            if (a && !a->Dead()) candidates_.emplace_back(go);
        }
    } else if (transform()) {
        const glm::vec3 c = transform()->position();
        for (engine::Collider* col :
             engine::Physics::OverlapBox(c, {x.Value(), 0.f, z.Value()}, glm::quat(1, 0, 0, 0),
                                         static_cast<std::uint32_t>(objectLayerMask)))
            candidates_.emplace_back(col->gameObject());
    }
}

// Tests each axis on its own, so the area is a rectangle with its edges included: with x = 3 and z
// = 1, offsets of 3 and 1 pass while 0 and 1.5 do not. The first match in list order is returned,
// not the nearest, and returnedObject is left alone on Failure.
TaskStatus WithinDistanceXZ::OnUpdate() {
    TAMBLE_PATCH(TaskStatus, "Tamble.WithinDistanceXZ.OnUpdate", this);
    if (!transform()) return TaskStatus::Failure;
    const glm::vec3 self = transform()->position();
    for (const auto& c : candidates_) {
        if (!c) continue;
        const glm::vec3 p = c->transform()->position();
        if (std::fabs(p.x - self.x) <= x.Value() && std::fabs(p.z - self.z) <= z.Value()) {
            returnedObject.SetValue(c);
            return TaskStatus::Success;
        }
    }
    return TaskStatus::Failure;
}

void WithinDistanceByRect::VisitParams(engine::bt::ParamVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.WithinDistanceByRect.VisitParams", this, v);
    v.Param("targetObject", targetObject);
    v.Param("Range", Range);
}

void WithinDistanceByRect::OnStart() {
    TAMBLE_PATCH(void, "Tamble.WithinDistanceByRect.OnStart", this);
    avatar_ = gameObject() ? gameObject()->GetComponent<framework::AvatarBase>() : nullptr;
}

TaskStatus WithinDistanceByRect::OnUpdate() {
    TAMBLE_PATCH(TaskStatus, "Tamble.WithinDistanceByRect.OnUpdate", this);
    engine::GameObject* t = Obj(targetObject);
    if (!t || !avatar_) return TaskStatus::Failure;
    const glm::vec3 self = PosOf(avatar_.get()), p = PosOf(t->transform());
    // A lookAt of exactly zero counts as facing left.
    const float facing = avatar_->lookAt() > 0.f ? 1.f : -1.f;
    const float w = Range.y, h = Range.z;
    const float cx = self.x + Range.x / 2.f * facing, cz = self.z;
    const float minX = cx - w / 2.f, minZ = cz - h / 2.f;
    // Lower edges inclusive, upper edges exclusive.
    const bool inside = p.x >= minX && p.x < minX + w && p.z >= minZ && p.z < minZ + h;
    return inside ? TaskStatus::Success : TaskStatus::Failure;
}

}  // namespace Tamble
