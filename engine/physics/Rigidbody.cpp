/*
 * Turns calls on a body into state for the physics step: a stored velocity, a gathered force and
 * pending kinematic targets. Pose reads and writes go straight to the transform, so no second copy
 * of the pose is kept here. Enabling a body registers it with the world, and disabling or
 * destroying it unregisters it.
 */
#include "engine/physics/Rigidbody.h"

#include <cmath>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/Transform.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

Rigidbody::~Rigidbody() {
    PhysicsWorld::Get().Unregister(this);
}

void Rigidbody::HandleEnable() {
    PhysicsWorld::Get().Register(this);
}
void Rigidbody::HandleDisable() {
    PhysicsWorld::Get().Unregister(this);
}

glm::vec3 Rigidbody::position() const {
    return transform()->position();
}
void Rigidbody::SetPosition(const glm::vec3& p) {
    transform()->SetPosition(p);
}
glm::quat Rigidbody::rotation() const {
    return transform()->rotation();
}
void Rigidbody::SetRotation(const glm::quat& q) {
    transform()->SetRotation(q);
}

void Rigidbody::MovePosition(const glm::vec3& p) {
    if (isKinematic)
        movePosition_ = p;
    else
        SetPosition(p);
}

void Rigidbody::MoveRotation(const glm::quat& q) {
    if (isKinematic)
        moveRotation_ = q;
    else
        SetRotation(q);
}

// Mass 2: an Impulse of 10 adds 5 to the velocity at once, an Acceleration of 3 gathers a force of
// 6. A mass of zero or less counts as 1, which keeps the division defined.
void Rigidbody::AddForce(const glm::vec3& f, ForceMode mode) {
    if (isKinematic) return;
    const float m = mass > 0.0f ? mass : 1.0f;
    switch (mode) {
        case ForceMode::Force:
            force_ += f;
            break;
        case ForceMode::Acceleration:
            force_ += f * m;
            break;
        case ForceMode::Impulse:
            velocity_ += f / m;
            break;
        case ForceMode::VelocityChange:
            velocity_ += f;
            break;
    }
}

void Rigidbody::AddExplosionForce(float force, const glm::vec3& at, float radius, float upwardsModifier,
                                  ForceMode mode) {
    if (isKinematic) return;
    const Bounds b = PhysicsWorld::Get().BodyBounds(this);
    float dist = PhysicsWorld::Get().BodyDistance(this, at);
    // Negative means there is no solid collider to measure to, so the bounds centre stands in.
    if (dist < 0.0f) dist = glm::length(b.center - at);
    if (radius > 0.0f && dist > radius) return;
    // Force 100, radius 10, distance 2.5: strength 75.
    const float strength = radius > 0.0f ? force * (1.0f - dist / radius) : force;
    glm::vec3 dir = b.center - (at - glm::vec3(0.0f, upwardsModifier, 0.0f));
    const float len = glm::length(dir);
    // A blast right at the centre has no direction, so it pushes straight up.
    dir = len > 1e-6f ? dir / len : glm::vec3(0.0f, 1.0f, 0.0f);
    AddForce(dir * strength, mode);
}

void Rigidbody::Visit(FieldVisitor& v) {
    v.Visit("mass", mass);
    v.Visit("drag", drag);
    v.Visit("angularDrag", angularDrag);
    v.Visit("useGravity", useGravity);
    v.Visit("isKinematic", isKinematic);
    v.Visit("constraints", constraints);
}

}  // namespace engine
