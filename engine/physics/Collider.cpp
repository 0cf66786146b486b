/*
 * Keeps each collider listed in the PhysicsWorld while it is enabled, and measures it in world
 * space from its Transform at the moment of the call. bounds() and ClosestPoint() do not read the
 * Bullet shapes, so they see a move before the next sync. SpecOf in PhysicsWorld.cpp sizes those
 * shapes with its own copy of the scaling rules, so a change to either must be made in both.
 */
#include "engine/physics/Collider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/ComponentCast.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

float PhysicMaterial::Combine(float a, float b, PhysicMaterialCombine ma, PhysicMaterialCombine mb) {
    // The modes compare by their numeric values, so renumbering the enum changes which one wins.
    // Friction 0.6 (Average) against 0.5 (Multiply) gives 0.3, not 0.55.
    switch (std::max(ma, mb)) {
        case PhysicMaterialCombine::Average:
            return (a + b) * 0.5f;
        case PhysicMaterialCombine::Minimum:
            return std::min(a, b);
        case PhysicMaterialCombine::Multiply:
            return a * b;
        case PhysicMaterialCombine::Maximum:
            return std::max(a, b);
    }
    return (a + b) * 0.5f;
}

Collider::~Collider() {
    // The world keeps raw pointers, so the collider must leave before its memory goes. Unregister
    // returns at once if disabling already removed it.
    PhysicsWorld::Get().Unregister(this);
}

void Collider::HandleEnable() {
    PhysicsWorld::Get().Register(this);
}
void Collider::HandleDisable() {
    PhysicsWorld::Get().Unregister(this);
}

Rigidbody* Collider::attachedRigidbody() const {
    // A disabled or dying body is passed over rather than ending the search, so the collider then
    // belongs to the next active body further up.
    for (const GameObject* go = gameObject(); go; go = go->parentObject())
        for (const auto& c : go->components())
            if (Rigidbody* b = ComponentCast<Rigidbody>(c.get());
                b && !b->IsDestroying() && b->isActiveAndEnabled())
                return b;
    return nullptr;
}

// "enabled" is read and written by the template code for every Behaviour.
void Collider::Visit(FieldVisitor& v) {
    v.Visit("isTrigger", isTrigger_);
}

namespace {

// World box of an oriented box given by its centre, rotation and half extents.
Bounds OrientedBounds(const glm::vec3& centre, const glm::quat& rot, const glm::vec3& half) {
    const glm::mat3 m = glm::mat3_cast(rot);
    glm::vec3 ext(0.0f);
    // Column i is the box's own axis i in world space; summing absolute values reaches the
    // furthest corner. Half extents (2, 1, 1) turned 90 degrees about z become (1, 2, 1).
    for (int i = 0; i < 3; ++i) ext += glm::abs(m[i]) * half[i];
    return {centre, ext};
}

}  // namespace

Bounds BoxCollider::bounds() const {
    const Transform* t = transform();
    const glm::vec3 s = t->lossyScale();
    return OrientedBounds(t->TransformPoint(center), t->rotation(), glm::abs(size * s) * 0.5f);
}

glm::vec3 BoxCollider::ClosestPoint(const glm::vec3& p) const {
    const Transform* t = transform();
    const glm::quat rot = t->rotation();
    const glm::vec3 c = t->TransformPoint(center);
    // A mirrored scale would make a half extent negative and turn the clamp range below inside
    // out, hence the abs: size 2 at scale -3 gives 3.
    const glm::vec3 half = glm::abs(size * t->lossyScale()) * 0.5f;
    const glm::vec3 local = glm::clamp(glm::inverse(rot) * (p - c), -half, half);
    return c + rot * local;
}

void BoxCollider::Visit(FieldVisitor& v) {
    Collider::Visit(v);
    v.Visit("center", center);
    v.Visit("size", size);
}

Bounds SphereCollider::bounds() const {
    const Transform* t = transform();
    const glm::vec3 s = glm::abs(t->lossyScale());
    // The largest axis scale is used so that the shape stays a sphere: radius 0.5 at scale (1, 2,
    // 3) gives 1.5.
    const float r = std::abs(radius) * std::max({s.x, s.y, s.z});
    return {t->TransformPoint(center), glm::vec3(r)};
}

glm::vec3 SphereCollider::ClosestPoint(const glm::vec3& p) const {
    const Bounds b = bounds();
    const glm::vec3 d = p - b.center;
    const float len = glm::length(d);
    // All three extents equal the world radius. A point at the centre has length 0 and takes the
    // first branch, so the division never sees zero.
    return len <= b.extents.x ? p : b.center + d * (b.extents.x / len);
}

void SphereCollider::Visit(FieldVisitor& v) {
    Collider::Visit(v);
    v.Visit("center", center);
    v.Visit("radius", radius);
}

Bounds CapsuleCollider::bounds() const {
    const Transform* t = transform();
    const glm::vec3 s = glm::abs(t->lossyScale());
    const int axis = direction >= 0 && direction <= 2 ? direction : 1;
    float rs = 0.0f;
    for (int i = 0; i < 3; ++i)
        if (i != axis) rs = std::max(rs, s[i]);
    const float r = std::abs(radius) * rs;
    glm::vec3 half(r);
    // A height below the diameter is raised to it, leaving a sphere.
    half[axis] = std::max(std::abs(height) * s[axis] * 0.5f, r);
    return OrientedBounds(t->TransformPoint(center), t->rotation(), half);
}

glm::vec3 CapsuleCollider::ClosestPoint(const glm::vec3& p) const {
    const Transform* t = transform();
    const glm::vec3 s = glm::abs(t->lossyScale());
    const int axis = direction >= 0 && direction <= 2 ? direction : 1;
    float rs = 0.0f;
    for (int i = 0; i < 3; ++i)
        if (i != axis) rs = std::max(rs, s[i]);
    const float r = std::abs(radius) * rs;
    // Half the inner segment, without the caps: height 2 and radius 0.5 at unit scale give 0.5.
    // Zero means a sphere.
    const float half = std::max(std::abs(height) * s[axis] * 0.5f - r, 0.0f);
    glm::vec3 dir(0.0f);
    dir[axis] = 1.0f;
    dir = t->rotation() * dir;
    const glm::vec3 c = t->TransformPoint(center);
    // Nearest point of the inner segment, then out to the surface.
    const glm::vec3 onAxis = c + dir * glm::clamp(glm::dot(p - c, dir), -half, half);
    const glm::vec3 d = p - onAxis;
    const float len = glm::length(d);
    return len <= r ? p : onAxis + d * (r / len);
}

void CapsuleCollider::Visit(FieldVisitor& v) {
    Collider::Visit(v);
    v.Visit("center", center);
    v.Visit("radius", radius);
    v.Visit("height", height);
    v.Visit("direction", direction);
}

}  // namespace engine
