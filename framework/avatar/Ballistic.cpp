/*
 * Throws an object along a parabola that is computed in closed form rather than simulated. Shoot
 * prepares the components and stores the launch values; FixedUpdate then advances elapsed_ and
 * moves the body, while Update only refines the shown position between steps. The flight ends in
 * Land, reached either when the time is up or from OnTriggerEnter, and flying_ gates all three
 * callbacks.
 */
#include "framework/avatar/Ballistic.h"

#include <algorithm>

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "framework/avatar/GameLayers.h"
#include "framework/avatar/Shadow.h"

namespace framework {

glm::vec3 Ballistic::LaunchVelocity(const glm::vec3& from, const glm::vec3& to, float t, float g) {
    if (t <= 0.f) return glm::vec3(0.f);
    const glm::vec3 gv(0.f, g, 0.f);
    // Solves to = from + v*t + g*t*t/2 for v. With equal heights, t = 1 and g = -50 the vertical
    // speed is 25, and PointAt then gives a height of 6.25 at 0.5 s and 0 at 1 s.
    return (to - from - 0.5f * gv * t * t) / t;
}

glm::vec3 Ballistic::PointAt(const glm::vec3& from, const glm::vec3& v0, float g, double elapsed) {
    const double e = elapsed;
    return glm::vec3(from.x + v0.x * e, from.y + v0.y * e + 0.5 * g * e * e, from.z + v0.z * e);
}

engine::GameObject* Ballistic::Shoot(engine::GameObject* go, const glm::vec3& startPos,
                                     const glm::vec3& targetPos, float timeToTarget,
                                     const ShootFXInfo& fxInfo) {
    if (!go) return nullptr;
    // A component left from an earlier throw is reused, so the counters and flags below must be
    // set back for each launch.
    auto* b = go->GetComponent<Ballistic>();
    if (!b) b = go->AddComponent<Ballistic>();
    b->info_ = fxInfo;
    b->start_ = startPos;
    b->target_ = targetPos;
    // A non-positive time lands the object on its target in the next step.
    b->flightTime_ = timeToTarget > 0.f ? timeToTarget : 0.0;
    b->v0_ = LaunchVelocity(startPos, targetPos, timeToTarget, fxInfo.gravity);
    b->elapsed_ = 0.0;
    b->launchTime_ = engine::Time::timeD();
    b->steps_ = 0;
    b->flying_ = true;
    b->landed_ = false;

    auto* sphere = go->GetComponent<engine::SphereCollider>();
    if (!sphere) sphere = go->AddComponent<engine::SphereCollider>();
    sphere->radius = fxInfo.fxRadius;
    // As a trigger the sphere reports overlaps to OnTriggerEnter without blocking anything.
    sphere->SetIsTrigger(true);
    auto* rig = go->GetComponent<engine::Rigidbody>();
    if (!rig) rig = go->AddComponent<engine::Rigidbody>();
    rig->isKinematic = true;
    rig->useGravity = false;
    b->rig_ = rig;
    go->transform()->SetPosition(timeToTarget > 0.f ? startPos : targetPos);
    rig->SetPosition(go->transform()->position());
    if (!go->GetComponent<Shadow>()) Shadow::AddShadow(go, fxInfo.fxRadius * 2.f);
    if (fxInfo.fxTemplate_fly && !fxInfo.fxTemplate_fly->empty()) {
        b->flyFx_ = engine::Instantiate(*fxInfo.fxTemplate_fly, go->transform());
        if (b->flyFx_)
            b->flyFx_->transform()->SetLocalPosition(fxInfo.fxBindCenter ? glm::vec3(0.f)
                                                                         : glm::vec3(0.f, -fxInfo.fxRadius, 0.f));
    }
    return go;
}

void Ballistic::Update() {
    // Between fixed steps the object is shown where the arc is at the frame's time; the steps alone
    // move its body and land it.
    if (!flying_) return;
    // Capped at the flight time, so a late frame does not show the object beyond its target.
    const double t = std::min(engine::Time::timeD() - launchTime_, flightTime_);
    // Only times ahead of the last fixed step are shown; otherwise the object would jump back
    // behind its body.
    if (t > elapsed_) transform()->SetPosition(PointAt(start_, v0_, info_.gravity, t));
}

void Ballistic::FixedUpdate() {
    if (!flying_) return;
    ++steps_;
    elapsed_ += engine::Time::fixedDeltaTime();
    // Within a microsecond counts as there, so sums of steps do not miss the landing step by rounding.
    if (elapsed_ + 1e-6 >= flightTime_) {
        if (rig_) rig_->MovePosition(target_);
        // The stored target is used instead of PointAt, so rounding in the curve cannot shift the
        // landing point.
        transform()->SetPosition(target_);
        Land(target_);
        return;
    }
    const glm::vec3 p = PointAt(start_, v0_, info_.gravity, elapsed_);
    if (rig_) rig_->MovePosition(p);
    transform()->SetPosition(p);
}

void Ballistic::OnTriggerEnter(engine::Collider* other) {
    if (!flying_ || !info_.canCollide || !other || other->isTrigger()) return;
    // What it overlapped at the launch (its thrower, the chest it leaves) arrives in the first step.
    if (steps_ <= 1) return;
    if (other->transform()->IsChildOf(transform())) return;  // its own parts
    const int floor = engine::Layers::NameToLayer(GameLayers::kFloor);
    // A negative index means the floor layer is not defined, and then no collider is exempted as
    // floor.
    if (floor >= 0 && other->gameObject()->layer == floor) return;
    const glm::vec3 at = transform()->position();
    // Update may have moved the transform ahead of the body, so the body is brought to the point
    // where the flight ends.
    if (rig_) rig_->MovePosition(at);
    Land(at);
}

void Ballistic::Land(const glm::vec3& at) {
    // Cleared first, so the flight callbacks do nothing from here on.
    flying_ = false;
    landed_ = true;
    landAt_ = at;
    if (flyFx_) engine::Destroy(flyFx_.get());
    if (info_.fxTemplate_land && !info_.fxTemplate_land->empty()) {
        // Created without a parent, so the landing effect does not move or vanish with the thrown
        // object.
        landFx_ = engine::Instantiate(*info_.fxTemplate_land, nullptr);
        if (landFx_) landFx_->transform()->SetPosition(at);
    }
    // Runs after the landing point and effect are set, so the callback can read landPoint(); the
    // Rigidbody has not been removed yet.
    if (info_.onland) info_.onland();
    if (info_.landDestoryRig && rig_) {
        engine::Destroy(rig_.get());
        rig_.reset();
    }
}

void WeaponInfo::Visit(engine::FieldVisitor& v) {
    v.Visit("HurtSoundName", HurtSoundName);
}

}  // namespace framework
