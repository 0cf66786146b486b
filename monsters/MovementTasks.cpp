/*
 * Behaviour tree tasks that move, turn or place a creature. The walking tasks share one base:
 * OnStart puts the agent under the creature, the task picks a point and passes it to
 * SetDestination, and a coroutine then walks the planned corners through the state manager.
 * OnUpdate turns accepted_ and HasArrived into the task's status. Some tasks also run a timer
 * coroutine that aims again as the target moves; it has to be stopped on pause and at the end, or
 * it would start new walks. The last three tasks act on the avatar directly, without a path.
 */
#include "monsters/MovementTasks.h"

#include <cmath>
#include <glm/geometric.hpp>

#include "engine/bt/BehaviorTree.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/Rigidbody.h"
#include "engine/script/PatchSlot.h"
#include "framework/avatar/PlayerStateManager.h"

namespace Tamble {

using framework::PlayerState;

namespace {
// Drops the height, so destinations built from positions lie on the plane y = 0.
glm::vec3 Flat(glm::vec3 p) {
    p.y = 0.f;
    return p;
}
// Zero stays zero, as the engine's normalised vectors do.
glm::vec3 Normalized(const glm::vec3& v) {
    // Two objects on the same spot have no direction between them; the threshold avoids a division
    // by almost zero, and the caller's offset then vanishes.
    const float len = glm::length(v);
    return len > 1e-5f ? v / len : glm::vec3(0.f);
}
engine::GameObject* Obj(const SharedGameObject& s) {
    return s.Value().get();
}
}  // namespace

// Sets the transform and the rigid body together, so that the two agree at once and the body
// doesn't keep the old position.
void PlaceAvatar(framework::AvatarBase* avatar, const glm::vec3& p) {
    if (!avatar) return;
    avatar->transform()->SetPosition(p);
    if (engine::Rigidbody* body = avatar->rig()) body->SetPosition(p);
}

// ---- movement base ----

NavMeshMovement::~NavMeshMovement() {
    // The coroutine runs on the owner but uses this task's members, so it must not outlive the
    // task.
    if (runner_ && followPath) runner_->StopCoroutine(followPath);
}

// The walking tasks call this before adding their own parameters, so these settings can be given
// on each of them.
void NavMeshMovement::VisitParams(engine::bt::ParamVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.NavMeshMovement.VisitParams", this, v);
    v.Param("speed", speed);
    v.Param("speedScale", speedScale);
    v.Param("run", run);
    v.Param("arriveDistance", arriveDistance);
    v.Param("stopOnTaskEnd", stopOnTaskEnd);
}

void NavMeshMovement::OnAwake() {
    TAMBLE_PATCH(void, "Tamble.NavMeshMovement.OnAwake", this);
    AvatarAction::OnAwake();
    // Coroutines are started on the owner, as the task only supplies their bodies; without an
    // owner StartRoutine gives an empty handle.
    runner_ = owner();
    navMeshAgent = gameObject() ? gameObject()->GetComponent<engine::NavMeshAgent>() : nullptr;
    if (navMeshAgent) {
        // The agent serves as a planner here. If it also wrote the transform, it would compete
        // with the state manager that does the walking.
        navMeshAgent->updateRotation = false;
        navMeshAgent->updatePosition = false;
    }
}

void NavMeshMovement::OnStart() {
    TAMBLE_PATCH(void, "Tamble.NavMeshMovement.OnStart", this);
    if (!navMeshAgent) return;
    // With updatePosition off the agent doesn't follow the creature, so it is brought to the
    // creature's place before it is asked whether it stands on the mesh. Derived tasks call this
    // OnStart before they aim.
    navMeshAgent->Warp(SelfPosition());
    navMeshAgent->speed = speed.Value();
    if (navMeshAgent->isOnNavMesh()) navMeshAgent->SetIsStopped(false);
}

void NavMeshMovement::OnEnd() {
    TAMBLE_PATCH(void, "Tamble.NavMeshMovement.OnEnd", this);
    // With stopOnTaskEnd false the walk goes on after the task has ended, because its coroutine is
    // left running.
    if (stopOnTaskEnd.Value()) Stop();
}

// When the whole tree completes the walk is stopped whatever stopOnTaskEnd says.
void NavMeshMovement::OnBehaviorComplete() {
    TAMBLE_PATCH(void, "Tamble.NavMeshMovement.OnBehaviorComplete", this);
    Stop();
}

framework::PlayerStateManager* NavMeshMovement::Psm() const {
    TAMBLE_PATCH(framework::PlayerStateManager*, "Tamble.NavMeshMovement.Psm", this);
    return avatar ? avatar->PsmNoAdd() : nullptr;
}

// The avatar's transform comes first, then the task's own object, and the origin when there is
// neither.
glm::vec3 NavMeshMovement::SelfPosition() const {
    TAMBLE_PATCH(glm::vec3, "Tamble.NavMeshMovement.SelfPosition", this);
    if (avatar) return avatar->transform()->position();
    return transform() ? transform()->position() : glm::vec3(0.f);
}

int NavMeshMovement::AreaMask() const {
    TAMBLE_PATCH(int, "Tamble.NavMeshMovement.AreaMask", this);
    return navMeshAgent ? navMeshAgent->areaMask : engine::NavMesh::AllAreas;
}

// Tests whether the mesh lies within 1 unit of the point. The hit is dropped, so callers go on
// with the point they asked about and not with the nearest one on the mesh.
bool NavMeshMovement::NearMesh(const glm::vec3& p) const {
    TAMBLE_PATCH(bool, "Tamble.NavMeshMovement.NearMesh", this, p);
    engine::NavMeshHit hit;
    return engine::NavMesh::SamplePosition(p, hit, 1.f, AreaMask());
}

bool NavMeshMovement::SamplePosition(const glm::vec3& position) const {
    TAMBLE_PATCH(bool, "Tamble.NavMeshMovement.SamplePosition", this, position);
    engine::NavMeshHit hit;
    return engine::NavMesh::SamplePosition(position, hit, -1.f, AreaMask());
}

engine::RoutineHandle NavMeshMovement::StartRoutine(engine::Routine r) {
    TAMBLE_PATCH(engine::RoutineHandle, "Tamble.NavMeshMovement.StartRoutine", this, r);
    return runner_ ? runner_->StartCoroutine(std::move(r)) : engine::RoutineHandle{};
}

// Clears the caller's handle as well, so a second call finds nothing to stop.
void NavMeshMovement::StopRoutine(engine::RoutineHandle& h) {
    TAMBLE_PATCH(void, "Tamble.NavMeshMovement.StopRoutine", this, h);
    if (h && runner_) runner_->StopCoroutine(h);
    h = {};
}

// True means that a walk to the point, or to one close by, is under way. False means that the
// creature's state forbids it or that no complete path exists; tasks keep the answer in accepted_
// and fail on it.
bool NavMeshMovement::SetDestination(const glm::vec3& destination, engine::GameObject* face) {
    TAMBLE_PATCH(bool, "Tamble.NavMeshMovement.SetDestination", this, destination, face);
    // Checked before the distance test, so even a tiny re-aim is refused while the creature is in
    // one of these states.
    if (InPassiveState() || InActiveState()) return false;
    // Re-aims that land close by must not restart the walk.
    if (destination_cur && glm::distance(*destination_cur, destination) < moveThreshold) return true;
    // Reached when the goal has really changed. If moveThreshold were 0.5, a goal shifted by 0.3
    // would have returned above, keeping both the old walk and the old face target.
    faceTarget = face;
    if (navMeshAgent && navMeshAgent->isOnNavMesh()) navMeshAgent->SetIsStopped(false);
    if (avatar) {
        if (!navMeshAgent) return false;
        // The state manager has moved the creature since the last warp, and the path must begin
        // where it stands now.
        navMeshAgent->Warp(SelfPosition());
        // A partial path would end short of the goal, so it counts as a refusal.
        if (navMeshAgent->isOnNavMesh() && navMeshAgent->CalculatePath(destination, path) &&
            path.status == engine::NavMeshPathStatus::PathComplete) {
            destination_cur = destination;
            // The old walk must end before the new one begins, because both would advance the same
            // cornerIndex over the same path.
            StopRoutine(followPath);
            followPath = StartRoutine(FollowPath());
            return true;
        }
        return false;
    }
    // Without an avatar there is no state manager to walk the corners, so the agent is given the
    // destination itself.
    return navMeshAgent && navMeshAgent->SetDestination(destination);
}

// Walks the corners one by one. For a path with corners 0, 1 and 2 it orders moves to 1 and 2 and
// leaves cornerIndex at 3, which HasArrived reads as the path being used up.
engine::Routine NavMeshMovement::FollowPath() {
    TAMBLE_PATCH_CO("Tamble.NavMeshMovement.FollowPath", this);
    cornerIndex = 1;  // corner 0 is where the creature stands
    while (cornerIndex < static_cast<int>(path.corners.size())) {
        // Fetched again for each corner, since frames have passed and the state manager may be
        // gone.
        framework::PlayerStateManager* psm = Psm();
        if (!psm) co_return;
        psm->run = run.Value();
        psm->MoveTo(path.corners[cornerIndex], speedScale.Value(), faceTarget.get(), nullptr, nullptr, {});
        // Waits for the state to leave MoveToTarget, whatever the cause, and looks once per frame.
        while (Psm() && Psm()->CurStateType() == PlayerState::MoveToTarget) {
            engine::NextFrame next;
            co_await next;
        }
        ++cornerIndex;
    }
    // The frame of waiting ensures that the handle is cleared after SetDestination has stored it,
    // even for a path with no corner to walk.
    engine::NextFrame last;
    co_await last;
    followPath = {};
}

void NavMeshMovement::OnPause(bool paused) {
    TAMBLE_PATCH(void, "Tamble.NavMeshMovement.OnPause", this, paused);
    if (paused) {
        // Saved before Stop, which clears destination_cur.
        resumeTo_ = destination_cur;
        resumeFace_ = faceTarget;
        PauseRoutines();
        Stop();
        return;
    }
    ResumeRoutines();
    // Taken out of the member first, so one pause leads to at most one resumed walk. The path is
    // planned anew from wherever the creature now stands; if it had no destination, none is set.
    const std::optional<glm::vec3> to = resumeTo_;
    resumeTo_.reset();
    if (to) SetDestination(*to, resumeFace_.get());
    resumeFace_.reset();
}

// Asks the agent about its own path, not the corners that FollowPath walks.
bool NavMeshMovement::HasPath() const {
    TAMBLE_PATCH(bool, "Tamble.NavMeshMovement.HasPath", this);
    return navMeshAgent && navMeshAgent->hasPath() &&
           navMeshAgent->remainingDistance() > arriveDistance.Value();
}

glm::vec3 NavMeshMovement::Velocity() const {
    TAMBLE_PATCH(glm::vec3, "Tamble.NavMeshMovement.Velocity", this);
    return navMeshAgent ? navMeshAgent->velocity() : glm::vec3(0.f);
}

bool NavMeshMovement::HasArrived() const {
    TAMBLE_PATCH(bool, "Tamble.NavMeshMovement.HasArrived", this);
    // The distance includes height, and destinations mostly lie at y = 0. With an arriveDistance
    // of 0.5, a creature 0.4 away has arrived even if its coroutine is still walking.
    if (destination_cur && glm::distance(SelfPosition(), *destination_cur) <= arriveDistance.Value())
        return true;
    const framework::PlayerStateManager* psm = Psm();
    // The other way to arrive is to stand idle with no corner left. Both are needed: the state may
    // turn idle for a moment between two corners, and cornerIndex alone says nothing about what
    // the creature is doing.
    if (!psm || psm->CurStateType() != PlayerState::Idle) return false;
    return cornerIndex >= static_cast<int>(path.corners.size());
}

// Ends the walk and forgets its goal. It may be called when no walk is under way.
void NavMeshMovement::Stop() {
    TAMBLE_PATCH(void, "Tamble.NavMeshMovement.Stop", this);
    framework::PlayerStateManager* psm = Psm();
    const PlayerState s = psm ? psm->CurStateType() : PlayerState::None;
    // A dying or dead creature keeps its state and its agent untouched; the path data below is
    // cleared all the same.
    if (s != PlayerState::Die && s != PlayerState::AfterDie) {
        if (navMeshAgent && navMeshAgent->isOnNavMesh()) navMeshAgent->SetIsStopped(true);
        // Other states are left to finish, so stopping a walk doesn't cut off an action. psm can't
        // be null here, as the state would then be None.
        if (s == PlayerState::MoveToTarget) psm->ResetStateToIdle();
    }
    // A remembered goal would make the next SetDestination to the same place look like a small
    // re-aim and return without walking.
    destination_cur.reset();
    path.ClearCorners();
    StopRoutine(followPath);
}

// ---- MoveBack, Flee, MoveTo, RandomMove ----

void MoveBack::VisitParams(engine::bt::ParamVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.MoveBack.VisitParams", this, v);
    NavMeshMovement::VisitParams(v);
    v.Param("backDistance", backDistance);
    v.Param("target", target);
}

void MoveBack::OnStart() {
    TAMBLE_PATCH(void, "Tamble.MoveBack.OnStart", this);
    NavMeshMovement::OnStart();
    // Reset first, so a start without a target fails in OnUpdate and doesn't reuse the last run's
    // answer.
    accepted_ = false;
    engine::GameObject* t = Obj(target);
    if (!t) return;
    const glm::vec3 self = SelfPosition();
    // The retreat is measured from the creature itself. At x = 3 with the target at x = 1 and a
    // backDistance of 2, the goal is x = 5.
    const glm::vec3 away = Normalized(self - t->transform()->position());
    accepted_ = SetDestination(Flat(self + away * backDistance.Value()), nullptr);
}

TaskStatus MoveBack::OnUpdate() {
    TAMBLE_PATCH(TaskStatus, "Tamble.MoveBack.OnUpdate", this);
    if (!Obj(target) || !accepted_) return TaskStatus::Failure;
    return HasArrived() ? TaskStatus::Success : TaskStatus::Running;
}

void Flee::VisitParams(engine::bt::ParamVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.Flee.VisitParams", this, v);
    NavMeshMovement::VisitParams(v);
    v.Param("fleedDistance", fleedDistance);
    v.Param("target", target);
}

void Flee::OnStart() {
    TAMBLE_PATCH(void, "Tamble.Flee.OnStart", this);
    NavMeshMovement::OnStart();
    accepted_ = false;
    engine::GameObject* t = Obj(target);
    if (!t) return;
    const glm::vec3 from = t->transform()->position();
    const glm::vec3 away = Normalized(SelfPosition() - from);
    // Measured from the target, unlike MoveBack, and moveThreshold is added on top. With the
    // target at x = 1, the creature at x = 3, a fleedDistance of 5 and a threshold of 0.5, the
    // goal is x = 6.5.
    accepted_ = SetDestination(Flat(from + away * (fleedDistance.Value() + moveThreshold)), nullptr);
}

TaskStatus Flee::OnUpdate() {
    TAMBLE_PATCH(TaskStatus, "Tamble.Flee.OnUpdate", this);
    if (!Obj(target) || !accepted_) return TaskStatus::Failure;
    return HasArrived() ? TaskStatus::Success : TaskStatus::Running;
}

void MoveTo::VisitParams(engine::bt::ParamVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.MoveTo.VisitParams", this, v);
    NavMeshMovement::VisitParams(v);
    v.Param("target", target);
    v.Param("offset", offset);
}

// The target's position is read once, here; if the target moves later the goal stays the same. The
// target is also passed as the thing to face while walking.
void MoveTo::OnStart() {
    TAMBLE_PATCH(void, "Tamble.MoveTo.OnStart", this);
    NavMeshMovement::OnStart();
    accepted_ = false;
    if (engine::GameObject* t = Obj(target))
        accepted_ = SetDestination(Flat(t->transform()->position() + offset.Value()), t);
}

TaskStatus MoveTo::OnUpdate() {
    TAMBLE_PATCH(TaskStatus, "Tamble.MoveTo.OnUpdate", this);
    if (!Obj(target) || !accepted_ || InPassiveState()) return TaskStatus::Failure;
    return HasArrived() ? TaskStatus::Success : TaskStatus::Running;
}

void RandomMove::VisitParams(engine::bt::ParamVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.RandomMove.VisitParams", this, v);
    NavMeshMovement::VisitParams(v);
    v.Param("lookAt", lookAt);
    v.Param("radius", radius);
    v.Param("onTheEdge", onTheEdge);
}

void RandomMove::OnStart() {
    TAMBLE_PATCH(void, "Tamble.RandomMove.OnStart", this);
    NavMeshMovement::OnStart();
    const glm::vec3 self = SelfPosition();
    const float angle = engine::Random::Range(0.f, 6.2831853f);
    // The square root spreads the points evenly over the disc. With radius 4 a roll of 0.25 gives
    // a distance of 2, so a quarter of the rolls fall in the inner half, which has a quarter of
    // the area. Without it the points would crowd around the centre.
    const float dist =
        onTheEdge.Value() ? radius.Value() : radius.Value() * std::sqrt(engine::Random::Range(0.f, 1.f));
    glm::vec3 dest = Flat(self + glm::vec3(std::cos(angle) * dist, 0.f, std::sin(angle) * dist));
    // A point off the mesh isn't rolled again; the creature's own place becomes the goal instead.
    if (!NearMesh(dest)) dest = self;
    accepted_ = SetDestination(dest, Obj(lookAt));
}

TaskStatus RandomMove::OnUpdate() {
    TAMBLE_PATCH(TaskStatus, "Tamble.RandomMove.OnUpdate", this);
    if (!accepted_ || InPassiveState()) return TaskStatus::Failure;
    return HasArrived() ? TaskStatus::Success : TaskStatus::Running;
}

// ---- Seek ----

void Seek::VisitParams(engine::bt::ParamVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.Seek.VisitParams", this, v);
    NavMeshMovement::VisitParams(v);
    v.Param("target", target);
    v.Param("location", location);
    v.Param("offsetX", offsetX);
    v.Param("offsetZRandomRange", offsetZRandomRange);
}

// Picks a point beside the target, then its mirror on the other side, then the target itself. With
// the target at x 10, z 4, the creature at x 2, z 0, offsetX 3 and offsetZ 1, the tries are (7,
// 3), (13, 3) and (10, 4). The target must not be null.
glm::vec3 Seek::SeekPoint() const {
    TAMBLE_PATCH(glm::vec3, "Tamble.Seek.SeekPoint", this);
    const glm::vec3 t = Obj(target)->transform()->position();
    const glm::vec3 self = SelfPosition();
    // The default is the side the creature is already on, so it needn't walk around the target.
    bool right = t.x < self.x;
    switch (location) {
        case ToTheRight:
            right = true;
            break;
        case ToTheLeft:
            right = false;
            break;
        case ToRandom:
            // The roll was made in OnStart, so repeated aims keep to one side.
            right = randomVal > 0.f;
            break;
        default:
            break;
    }
    const float zSign = t.z < self.z ? 1.f : -1.f;
    const float z = t.z + zSign * offsetZ;
    const float side = right ? 1.f : -1.f;
    const glm::vec3 first(t.x + side * offsetX.Value(), 0.f, z);
    if (NearMesh(first)) return first;
    const glm::vec3 mirrored(t.x - side * offsetX.Value(), 0.f, z);
    if (NearMesh(mirrored)) return mirrored;
    return {t.x, 0.f, t.z};
}

void Seek::OnStart() {
    TAMBLE_PATCH(void, "Tamble.Seek.OnStart", this);
    NavMeshMovement::OnStart();
    accepted_ = false;
    // The z offset is drawn before the side value.
    const float r = offsetZRandomRange.Value();
    offsetZ = engine::Random::Range(-r, r);
    engine::GameObject* t = Obj(target);
    if (!t) return;
    // Drawn once per start and kept, as is offsetZ: the aims that follow move with the target and
    // not with new rolls.
    randomVal = engine::Random::Range(-1.f, 1.f);
    accepted_ = SetDestination(SeekPoint(), t);
    StopRoutine(reSeek_);
    reSeek_ = StartRoutine(ReSeek());
}

// Aims again after every wait of 1 to 1.5 seconds, for as long as the coroutine runs. Small shifts
// of the target are absorbed by SetDestination.
engine::Routine Seek::ReSeek() {
    TAMBLE_PATCH_CO("Tamble.Seek.ReSeek", this);
    for (;;) {
        engine::WaitForSeconds wait{engine::Random::Range(1.f, 1.5f)};
        co_await wait;
        // A refused aim makes the next OnUpdate fail. While the target is missing the old answer
        // stands.
        if (engine::GameObject* t = Obj(target)) accepted_ = SetDestination(SeekPoint(), t);
        engine::NextFrame next;
        co_await next;
    }
}

void Seek::PauseRoutines() {
    TAMBLE_PATCH(void, "Tamble.Seek.PauseRoutines", this);
    StopRoutine(reSeek_);
}

void Seek::ResumeRoutines() {
    TAMBLE_PATCH(void, "Tamble.Seek.ResumeRoutines", this);
    StopRoutine(reSeek_);
    // The rest of the interrupted wait is not kept; a new one begins.
    reSeek_ = StartRoutine(ReSeek());
}

TaskStatus Seek::OnUpdate() {
    TAMBLE_PATCH(TaskStatus, "Tamble.Seek.OnUpdate", this);
    if (!Obj(target) || !accepted_ || InPassiveState()) return TaskStatus::Failure;
    return HasArrived() ? TaskStatus::Success : TaskStatus::Running;
}

void Seek::OnEnd() {
    TAMBLE_PATCH(void, "Tamble.Seek.OnEnd", this);
    // Stopped before the base class ends the walk, and even when stopOnTaskEnd is false, or the
    // timer would go on aiming for a finished task.
    StopRoutine(reSeek_);
    NavMeshMovement::OnEnd();
}

// ---- offsets around the target ----

void MoveDiffToTarget::VisitParams(engine::bt::ParamVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.MoveDiffToTarget.VisitParams", this, v);
    NavMeshMovement::VisitParams(v);
    v.Param("target", target);
    v.Param("minOffset", minOffset);
    v.Param("maxOffset", maxOffset);
    v.Param("totalTime", totalTime);
}

// Tries the full offset and then shorter ones until a point lies near the mesh: an offset of 4 is
// tried as 4, 2, 1 and 0.5. The caller's offset is shortened along with it, so on return it
// matches the returned point.
glm::vec3 MoveDiffToTarget::HalvingSearch(const NavMeshMovement& m, const glm::vec3& around,
                                          glm::vec3& offset) {
    TAMBLE_PATCH(glm::vec3, "Tamble.MoveDiffToTarget.HalvingSearch", m, around, offset);
    glm::vec3 c(0.f);
    for (int i = 0; i < 4; ++i) {
        c = glm::vec3(around.x + offset.x, 0.f, around.z + offset.z);
        if (m.NearMesh(c)) return c;
        if (i < 3) offset *= 0.5f;  // the fourth candidate is used as it is
    }
    return c;
}

glm::vec3 MoveDiffToTarget::OffsetPoint() {
    TAMBLE_PATCH(glm::vec3, "Tamble.MoveDiffToTarget.OffsetPoint", this);
    const glm::vec3 t = Obj(target)->transform()->position();
    const glm::vec3 self = SelfPosition();
    // Rolled as an amount per axis; the signs are settled below.
    glm::vec3 off(engine::Random::Range(minOffset.x, maxOffset.x), 0.f, 0.f);
    off.z = engine::Random::Range(minOffset.z, maxOffset.z);
    // On the creature's side of the target.
    if (t.x > self.x) off.x = -off.x;
    // Equal z counts as the target not being lower, so the offset is turned negative. With the
    // target at z 4, the creature at z 0 and a roll of 1, the point is at z 3, between the two.
    if (!(t.z < self.z)) off.z = -off.z;
    return HalvingSearch(*this, t, off);
}

bool MoveDiffToTarget::Aim() {
    TAMBLE_PATCH(bool, "Tamble.MoveDiffToTarget.Aim", this);
    engine::GameObject* t = Obj(target);
    // The null test has to come first, because OffsetPoint uses the target without checking it.
    return t && SetDestination(OffsetPoint(), t);
}

void MoveDiffToTarget::OnStart() {
    TAMBLE_PATCH(void, "Tamble.MoveDiffToTarget.OnStart", this);
    NavMeshMovement::OnStart();
    curTime = 0.f;
    accepted_ = Aim();
    StopRoutine(reAim_);
    reAim_ = StartRoutine(ReAim(1.f, 1.5f));
}

// Adds whole waits to curTime, so the time limit is noticed in steps and not frame by frame. Waits
// of 1.2 and 1.4 with a totalTime of 2 pass the limit at 2.6 seconds.
engine::Routine MoveDiffToTarget::ReAim(float minWait, float maxWait) {
    TAMBLE_PATCH_CO("Tamble.MoveDiffToTarget.ReAim", this, minWait, maxWait);
    for (;;) {
        const float t = engine::Random::Range(minWait, maxWait);
        engine::WaitForSeconds wait{t};
        co_await wait;
        curTime += t;
        if (Obj(target)) accepted_ = Aim();
        engine::NextFrame next;
        co_await next;
    }
}

void MoveDiffToTarget::PauseRoutines() {
    TAMBLE_PATCH(void, "Tamble.MoveDiffToTarget.PauseRoutines", this);
    StopRoutine(reAim_);
}

void MoveDiffToTarget::ResumeRoutines() {
    TAMBLE_PATCH(void, "Tamble.MoveDiffToTarget.ResumeRoutines", this);
    StopRoutine(reAim_);
    // The part of a wait cut off by the pause is not added to curTime, so paused time doesn't
    // count towards totalTime.
    reAim_ = StartRoutine(ReAim(1.f, 1.5f));
}

TaskStatus MoveDiffToTarget::OnUpdate() {
    TAMBLE_PATCH(TaskStatus, "Tamble.MoveDiffToTarget.OnUpdate", this);
    if (!accepted_ || InPassiveState()) return TaskStatus::Failure;
    // Running out of time is a success, just like arriving; a refused aim was already turned into
    // a failure above.
    if (curTime > totalTime || HasArrived()) return TaskStatus::Success;
    return TaskStatus::Running;
}

void MoveDiffToTarget::OnEnd() {
    TAMBLE_PATCH(void, "Tamble.MoveDiffToTarget.OnEnd", this);
    StopRoutine(reAim_);
    NavMeshMovement::OnEnd();
}

void MoveOffsetToTarget::VisitParams(engine::bt::ParamVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.MoveOffsetToTarget.VisitParams", this, v);
    MoveDiffToTarget::VisitParams(v);
    v.Param("bTargetOnMyRight", bTargetOnMyRight);
    v.Param("bTargetOnMyBotton", bTargetOnMyBotton);
}

// Keeps one offset from the target across aims, so the goal moves along with the target and
// doesn't jump around it. A zero diff means that none has been chosen; one whose point is no
// longer near the mesh is replaced by a new roll.
glm::vec3 MoveOffsetToTarget::KeptOffsetPoint() {
    TAMBLE_PATCH(glm::vec3, "Tamble.MoveOffsetToTarget.KeptOffsetPoint", this);
    const glm::vec3 t = Obj(target)->transform()->position();
    if (diff != glm::vec3(0.f)) {
        const glm::vec3 kept(t.x + diff.x, 0.f, t.z + diff.z);
        if (NearMesh(kept)) return kept;
    }
    const glm::vec3 self = SelfPosition();
    diff = glm::vec3(engine::Random::Range(minOffset.x, maxOffset.x), 0.f, 0.f);
    diff.z = engine::Random::Range(minOffset.z, maxOffset.z);
    if (t.x > self.x) diff.x = -diff.x;
    if (!(t.z < self.z)) diff.z = -diff.z;
    // diff is shortened in place, so what is kept for the next aim is the offset that was really
    // used.
    return HalvingSearch(*this, t, diff);
}

bool MoveOffsetToTarget::Aim() {
    TAMBLE_PATCH(bool, "Tamble.MoveOffsetToTarget.Aim", this);
    engine::GameObject* t = Obj(target);
    return t && SetDestination(KeptOffsetPoint(), t);
}

void MoveOffsetToTarget::OnStart() {
    TAMBLE_PATCH(void, "Tamble.MoveOffsetToTarget.OnStart", this);
    // Calls the walking base and not MoveDiffToTarget, whose OnStart would aim and start the
    // slower timer before the sides are recorded.
    NavMeshMovement::OnStart();
    passTime = curTime = 0.f;
    accepted_ = false;
    if (engine::GameObject* t = Obj(target)) {
        const glm::vec3 self = SelfPosition(), tp = t->transform()->position();
        // The sides are recorded before the walk changes them. MoveToTargetBehind reads values of
        // the same names to know where the creature came from.
        bTargetOnMyRight.SetValue(self.x < tp.x);
        bTargetOnMyBotton.SetValue(self.z > tp.z);
        accepted_ = Aim();
    }
    StopRoutine(reAim_);
    reAim_ = StartRoutine(ReAim(0.3f, 0.5f));
}

void MoveOffsetToTarget::ResumeRoutines() {
    TAMBLE_PATCH(void, "Tamble.MoveOffsetToTarget.ResumeRoutines", this);
    StopRoutine(reAim_);
    reAim_ = StartRoutine(ReAim(0.3f, 0.5f));
}

TaskStatus MoveOffsetToTarget::OnUpdate() {
    TAMBLE_PATCH(TaskStatus, "Tamble.MoveOffsetToTarget.OnUpdate", this);
    if (!accepted_) {
        // Forgets the offset, so the next run rolls a new one. The passive state below fails
        // without this, so a run after it tries the old offset first.
        diff = glm::vec3(0.f);
        return TaskStatus::Failure;
    }
    if (InPassiveState()) return TaskStatus::Failure;
    if (curTime > totalTime || HasArrived()) {
        diff = glm::vec3(0.f);
        return TaskStatus::Success;
    }
    passTime += engine::Time::deltaTime();
    engine::GameObject* t = Obj(target);
    // Aims again without waiting for the timer when the creature is closer to the target's z than
    // minOffset.z, for example 0.4 apart with a minimum of 1. passTime keeps such aims more than
    // 0.1 seconds apart.
    if (avatar && t && std::fabs(SelfPosition().z - t->transform()->position().z) < minOffset.z &&
        passTime > 0.1f) {
        accepted_ = Aim();
        passTime = 0.f;
    }
    return TaskStatus::Running;
}

// ---- behind the target ----

void MoveToTargetBehind::VisitParams(engine::bt::ParamVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.MoveToTargetBehind.VisitParams", this, v);
    NavMeshMovement::VisitParams(v);
    v.Param("target", target);
    v.Param("minOffset", minOffset);
    v.Param("maxOffset", maxOffset);
    v.Param("totalTime", totalTime);
    v.Param("bTargetOnMyRight", bTargetOnMyRight);
    v.Param("bTargetOnMyBotton", bTargetOnMyBotton);
}

void MoveToTargetBehind::OnStart() {
    TAMBLE_PATCH(void, "Tamble.MoveToTargetBehind.OnStart", this);
    NavMeshMovement::OnStart();
    passTime = 0.f;
    accepted_ = false;
    engine::GameObject* t = Obj(target);
    if (!t) return;
    glm::vec3 off(engine::Random::Range(minOffset.x, maxOffset.x), 0.f, 0.f);
    off.z = engine::Random::Range(minOffset.z, maxOffset.z);
    // The sign is the reverse of MoveDiffToTarget's and leads past the target. A creature that had
    // the target on its right, now at x = 10, gets x = 13 from a roll of 3; one that had it on its
    // left gets x = 7.
    if (!bTargetOnMyRight.Value()) off.x = -off.x;
    if (!bTargetOnMyBotton.Value()) off.z = -off.z;
    accepted_ = SetDestination(MoveDiffToTarget::HalvingSearch(*this, t->transform()->position(), off), t);
}

TaskStatus MoveToTargetBehind::OnUpdate() {
    TAMBLE_PATCH(TaskStatus, "Tamble.MoveToTargetBehind.OnUpdate", this);
    if (!accepted_ || InPassiveState()) return TaskStatus::Failure;
    // Time is counted per frame here, and running out of it is a success.
    if (passTime > totalTime) return TaskStatus::Success;
    engine::GameObject* t = Obj(target);
    if (!avatar || !t) return TaskStatus::Failure;
    // Arriving is not enough: the target must now be on the other side from the one recorded.
    // Otherwise the task keeps running until the side changes or the time is up.
    if (HasArrived()) {
        const bool nowRight = SelfPosition().x < t->transform()->position().x;
        if (nowRight != bTargetOnMyRight.Value()) return TaskStatus::Success;
    }
    passTime += engine::Time::deltaTime();
    return TaskStatus::Running;
}

// ---- direct moves ----

void Teleport::VisitParams(engine::bt::ParamVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.Teleport.VisitParams", this, v);
    v.Param("backDistanceX", backDistanceX);
    v.Param("randomRangeZ", randomRangeZ);
    v.Param("skillInterruptable", skillInterruptable);
    v.Param("target", target);
    v.Param("fxTemplate", fxTemplate);
}

TaskStatus Teleport::OnUpdate() {
    TAMBLE_PATCH(TaskStatus, "Tamble.Teleport.OnUpdate", this);
    if (InPassiveState()) return TaskStatus::Failure;
    // An active state blocks the jump unless skillInterruptable allows it; the passive check above
    // has no such exception.
    if (InActiveState() && !skillInterruptable.Value()) return TaskStatus::Failure;
    engine::GameObject* t = Obj(target);
    auto* other = t ? t->GetComponent<framework::AvatarBase>() : nullptr;
    // The target has to be an avatar itself, because its facing decides which side is behind it.
    if (!avatar || !other) return TaskStatus::Failure;
    const glm::vec3 tp = t->transform()->position();
    const float rz = randomRangeZ.Value();
    const int mask = avatar->navMeshAgent() ? avatar->navMeshAgent()->areaMask : engine::NavMesh::AllAreas;
    const float back = backDistanceX.Value() + engine::Random::Range(0.f, 0.5f);
    // Behind the target as it faces: at x = 10 with lookAt 1 and a back distance of 2, the point
    // is x = 8.
    glm::vec3 dest(tp.x - other->lookAt() * back, 0.f, tp.z + engine::Random::Range(-rz, rz));
    // Five candidates are tested; the sixth drawn is used untested.
    for (int i = 0; i < 5; ++i) {
        engine::NavMeshHit hit;
        if (engine::NavMesh::SamplePosition(dest, hit, 1.f, mask)) break;
        // Later candidates give up the distance behind and vary z alone, at the target's own x.
        dest = glm::vec3(tp.x, 0.f, tp.z + engine::Random::Range(-rz, rz));
    }
    if (engine::GameObject* fx = fxTemplate.Value().get()) {
        engine::GameObject* copy = engine::Instantiate(fx, nullptr);
        if (copy) {
            copy->SetActive(true);
            // The effect starts at the place being left, but it becomes a child of the avatar
            // before the jump and so moves along with it.
            copy->transform()->SetPosition(avatar->transform()->position());
            copy->transform()->SetParent(avatar->transform(), true);
        }
    }
    // Ends a walk or skill in progress before the jump, so that it doesn't carry on from the new
    // place.
    if (auto* psm = avatar->PsmNoAdd()) psm->ResetStateToIdle();
    PlaceAvatar(avatar.get(), dest);
    return TaskStatus::Success;
}

void TurnTo::VisitParams(engine::bt::ParamVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.TurnTo.VisitParams", this, v);
    v.Param("target", target);
    v.Param("dir", dir);
}

void TurnTo::OnStart() {
    TAMBLE_PATCH(void, "Tamble.TurnTo.OnStart", this);
    auto* psm = avatar ? avatar->PsmNoAdd() : nullptr;
    if (!psm) return;
    // A target takes precedence over dir. Without one, a negative dir turns the creature around,
    // so lookAt 1 gives a direction of -1 on x, and zero or a positive dir leaves it as it is.
    if (engine::GameObject* t = Obj(target))
        psm->SetDir(t->transform()->position() - avatar->transform()->position());
    else if (dir < 0.f)
        psm->SetDir({-avatar->lookAt(), 0.f, 0.f});
}

void SetAvatarTransform::VisitParams(engine::bt::ParamVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.SetAvatarTransform.VisitParams", this, v);
    v.Param("position", position);
    v.Param("dir", dir);
}

TaskStatus SetAvatarTransform::OnUpdate() {
    TAMBLE_PATCH(TaskStatus, "Tamble.SetAvatarTransform.OnUpdate", this);
    if (!avatar) return TaskStatus::Failure;
    // Without a state manager the turn is skipped but the avatar is still placed.
    if (auto* psm = avatar->PsmNoAdd()) psm->SetDir(dir);
    // The position is used as given, with no test against the mesh.
    PlaceAvatar(avatar.get(), position);
    return TaskStatus::Success;
}

}  // namespace Tamble
