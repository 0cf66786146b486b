/*
 * Moves a monster in straight lines during its skill and turns it at each accepted collision.
 * Entering the Skill state launches it at a foe, a collision mirrors its direction, and
 * FixedUpdate reopens it to contacts and watches for bullet time. The velocity itself lives in the
 * current model's addtionVeloccity, so without a model there is no flight. Launching and bouncing
 * both need BNeedCalcReflect() to be true.
 */
#include "monsters/PingPangAvatar.h"

#include <glm/geometric.hpp>

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/script/PatchSlot.h"
#include "framework/avatar/Model.h"
#include "framework/avatar/PlayerStateManager.h"

namespace Tamble {

using framework::PlayerState;

namespace {
glm::vec3 SafeNormalize(const glm::vec3& v) {
    const float len = glm::length(v);
    // A vector of almost no length gives zero instead of a division by zero, so a monster standing
    // exactly on its foe gets no velocity rather than NaN.
    return len > 1e-6f ? v / len : glm::vec3(0.f);
}
}  // namespace

void PingPangAvatar::Visit(engine::FieldVisitor& v) {
    TAMBLE_PATCH(void, "Tamble.PingPangAvatar.Visit", this, v);
    CheckCollision::Visit(v);
    v.Visit("speed", speed);
}

glm::vec3 PingPangAvatar::Velocity() const {
    TAMBLE_PATCH(glm::vec3, "Tamble.PingPangAvatar.Velocity", this);
    const framework::Model* m = CurModel();
    return m ? m->addtionVeloccity : glm::vec3(0.f);
}

void PingPangAvatar::SetVelocity(const glm::vec3& v) {
    TAMBLE_PATCH(void, "Tamble.PingPangAvatar.SetVelocity", this, v);
    if (framework::Model* m = CurModel()) m->addtionVeloccity = v;
}

void PingPangAvatar::Awake() {
    TAMBLE_PATCH(void, "Tamble.PingPangAvatar.Awake", this);
    CheckCollision::Awake();
    if (framework::PlayerStateManager* psm = PsmNoAdd())
        psm->onChangeState.Add(
            this, "OnStateChange",
            [this](framework::PlayerStateManager* p, PlayerState s) { OnStateChange(p, s); });
}

void PingPangAvatar::OnDestroy() {
    TAMBLE_PATCH(void, "Tamble.PingPangAvatar.OnDestroy", this);
    // The handler captures this, so it must be off the state manager before the object goes; owner
    // and name match those given in Awake.
    if (framework::PlayerStateManager* psm = PsmNoAdd()) psm->onChangeState.Remove(this, "OnStateChange");
    CheckCollision::OnDestroy();
}

void PingPangAvatar::SetBNeedCalcReflect(bool v) {
    TAMBLE_PATCH(void, "Tamble.PingPangAvatar.SetBNeedCalcReflect", this, v);
    // Setting the same value again must not disturb a flight; only a real change to false stops
    // it.
    if (v == bNeedCalcReflect) return;
    if (!v) SetVelocity(glm::vec3(0.f));
    bNeedCalcReflect = v;
    const framework::PlayerStateManager* psm = PsmNoAdd();
    // Records the present bullet time state, so that FixedUpdate reacts only to a later change.
    bulletTime = psm && psm->bulletTime();
}

void PingPangAvatar::OnStateChange(framework::PlayerStateManager* /*psm*/, PlayerState type) {
    TAMBLE_PATCH(void, "Tamble.PingPangAvatar.OnStateChange", this, type);
    // Skill and SkillReset let the flight go on; a change to another state ends it. A second Skill
    // during a flight at the default speed of 4 fails the length test below, so it does not aim
    // again.
    if (type != PlayerState::Skill && type != PlayerState::SkillReset) SetVelocity(glm::vec3(0.f));
    // A launch only from (nearly) still.
    if (type != PlayerState::Skill || !BNeedCalcReflect() || glm::length(Velocity()) >= 1.f) return;
    const bool friendly = gameObject()->CompareTag("TagFriend");
    engine::GameObject* foe = engine::GameObject::FindWithTag(friendly ? "TagEnemy" : "TagFriend");
    if (!foe) return;
    lastVecDir = SafeNormalize(Velocity());
    // With speed 4 and a foe 3 away in x and 4 in z, the direction is (0.6, 0, 0.8) and the
    // velocity (2.4, 0, 3.2).
    SetVelocity(SafeNormalize(foe->transform()->position() - transform()->position()) * speed);
}

glm::vec3 PingPangAvatar::Reflect(const glm::vec3& velocity, const glm::vec3& normal) {
    TAMBLE_PATCH(glm::vec3, "Tamble.PingPangAvatar.Reflect", velocity, normal);
    const glm::vec3 v = SafeNormalize(glm::vec3(velocity.x, 0.f, velocity.z));
    // The flattened normal is not normalised again: a sloped contact bends the bounce less.
    const glm::vec3 n(normal.x, 0.f, normal.z);
    // For v = (1, 0, 0), a wall normal of (-1, 0, 0) gives (-1, 0, 0). A sloped normal of (-0.8,
    // 0.6, 0) flattens to (-0.8, 0, 0) and gives 1 - 1.28 = -0.28 in x.
    return v - 2.f * glm::dot(v, n) * n;
}

void PingPangAvatar::OnCheckCollision(const engine::Collision& collision) {
    TAMBLE_PATCH(void, "Tamble.PingPangAvatar.OnCheckCollision", this, collision);
    if (!BNeedCalcReflect() || isCollision) return;
    // Locks out further contacts until FixedUpdate lifts it.
    isCollision = true;
    OnGenerateReflect(collision);
}

void PingPangAvatar::OnGenerateReflect(const engine::Collision& collision) {
    TAMBLE_PATCH(void, "Tamble.PingPangAvatar.OnGenerateReflect", this, collision);
    if (collision.contacts.empty()) return;
    // Kept now, because SetVelocity overwrites what Velocity() reads.
    const glm::vec3 before = Velocity();
    const glm::vec3 r = Reflect(before, collision.contacts.front().normal);
    lastVecDir = SafeNormalize(before);
    // A flattened normal can leave r shorter or longer than 1; normalising it keeps the speed the
    // same from bounce to bounce.
    SetVelocity(SafeNormalize(r) * speed);
    curVecDir = Velocity();
    const engine::ContactPoint& c = collision.contacts.front();
    listDrawInfo.push_back({c.point, c.normal, curVecDir, lastVecDir});
    if (listDrawInfo.size() > 3) listDrawInfo.pop_front();
}

void PingPangAvatar::FixedUpdate() {
    TAMBLE_PATCH(void, "Tamble.PingPangAvatar.FixedUpdate", this);
    CheckCollision::FixedUpdate();
    // Contacts are ignored for 4 fixed steps after a bounce, so one wall is not bounced off twice.
    if (isCollision && ++startFrame > 3) {
        // The counter restarts for the next bounce: 1, 2 and 3 keep the lock, 4 lifts it.
        startFrame = 0;
        isCollision = false;
    }
    const framework::PlayerStateManager* psm = PsmNoAdd();
    const bool held = psm && psm->bulletTime();
    // Only a change of bullet time acts, so the velocity is not rewritten in each step.
    if (!BNeedCalcReflect() || held == bulletTime) return;
    bulletTime = held;
    SetVelocity(held ? glm::vec3(0.f) : curVecDir);
}

}  // namespace Tamble
