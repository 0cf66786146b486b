/*
 * Forwards the static physics calls to the one PhysicsWorld, which holds the settings, the
 * registered components and the Bullet state. Queries sync that world before testing, so they see
 * transforms changed since the last step without a call to SyncTransforms. The range checks on
 * layer numbers are made here, before they index the world's matrix.
 */
#include "engine/physics/Physics.h"

#include <algorithm>
#include <cstring>

#include "engine/core/Component.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/ResetRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

std::uint32_t LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    std::uint32_t mask = 0;
    for (std::string_view n : names)
        if (int l = Layers::NameToLayer(n); l >= 0 && l < 32) mask |= 1u << l;
    return mask;
}

int LayerMask::NameToLayer(std::string_view name) {
    return Layers::NameToLayer(name);
}

Transform* RaycastHit::transform() const {
    // A query that misses leaves the collider null, so its hit has no transform.
    return collider ? collider->transform() : nullptr;
}
Transform* Collision::transform() const {
    return gameObject ? gameObject->transform() : nullptr;
}

glm::vec3 Physics::gravity() {
    return PhysicsWorld::Get().gravity;
}
void Physics::SetGravity(const glm::vec3& g) {
    // The value is handed to the bodies at the next sync; those with customGravity or without
    // useGravity are unaffected.
    PhysicsWorld::Get().gravity = g;
}
bool Physics::queriesHitTriggers() {
    return PhysicsWorld::Get().queriesHitTriggers;
}
void Physics::SetQueriesHitTriggers(bool value) {
    PhysicsWorld::Get().queriesHitTriggers = value;
}

void Physics::IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
    if (layer1 < 0 || layer1 >= 32 || layer2 < 0 || layer2 >= 32) return;
    auto& w = PhysicsWorld::Get();
    // Must be read before the bits are written, or the comparison at the end could not detect a
    // change.
    const bool was = GetIgnoreLayerCollision(layer1, layer2);
    if (ignore) {
        // Both rows are written because the collision filter looks up only one of them, in
        // whichever order the pair arrives. Ignoring 3 and 5 sets bit 5 in row 3 and bit 3 in row
        // 5.
        w.ignoreMatrix[layer1] |= 1u << layer2;
        w.ignoreMatrix[layer2] |= 1u << layer1;
    } else {
        w.ignoreMatrix[layer1] &= ~(1u << layer2);
        w.ignoreMatrix[layer2] &= ~(1u << layer1);
    }
    // Pairs already made keep their old verdict until the world is told. An unchanged setting is
    // skipped, since refiltering rebuilds every object.
    if (was != ignore) w.MatrixChanged();
}

bool Physics::GetIgnoreLayerCollision(int layer1, int layer2) {
    // Layers out of range report as colliding. The check also keeps the array index and the shift
    // within bounds.
    if (layer1 < 0 || layer1 >= 32 || layer2 < 0 || layer2 >= 32) return false;
    return (PhysicsWorld::Get().ignoreMatrix[layer1] >> layer2) & 1u;
}

bool Physics::Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit, float maxDistance,
                      std::uint32_t layerMask, QueryTriggerInteraction triggers) {
    return PhysicsWorld::Get().Raycast(origin, direction, hit, maxDistance, layerMask, triggers);
}

bool Physics::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                      std::uint32_t layerMask, QueryTriggerInteraction triggers) {
    RaycastHit hit;
    // Does the full nearest-hit search and drops the details, so it costs as much as the overload
    // that returns them.
    return Raycast(origin, direction, hit, maxDistance, layerMask, triggers);
}

std::vector<RaycastHit> Physics::RaycastAll(const glm::vec3& origin, const glm::vec3& direction,
                                            float maxDistance, std::uint32_t layerMask,
                                            QueryTriggerInteraction triggers) {
    return PhysicsWorld::Get().RaycastAll(origin, direction, maxDistance, layerMask, triggers);
}

bool Physics::SphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction, RaycastHit& hit,
                         float maxDistance, std::uint32_t layerMask, QueryTriggerInteraction triggers) {
    // Two equal end points make Sweep use a sphere instead of a capsule. A radius that is not
    // positive and finite reports no hit.
    return PhysicsWorld::Get().Sweep(origin, origin, radius, direction, hit, maxDistance, layerMask,
                                     triggers);
}

bool Physics::CapsuleCast(const glm::vec3& point1, const glm::vec3& point2, float radius,
                          const glm::vec3& direction, RaycastHit& hit, float maxDistance,
                          std::uint32_t layerMask, QueryTriggerInteraction triggers) {
    return PhysicsWorld::Get().Sweep(point1, point2, radius, direction, hit, maxDistance, layerMask,
                                     triggers);
}

std::vector<Collider*> Physics::OverlapSphere(const glm::vec3& center, float radius, std::uint32_t layerMask,
                                              QueryTriggerInteraction triggers) {
    // Kind 1 is a sphere: only the x extent is read, as the radius, and the rotation has no
    // effect.
    return PhysicsWorld::Get().Overlap(1, center, glm::vec3(radius), glm::quat(1, 0, 0, 0), layerMask,
                                       triggers);
}

std::vector<Collider*> Physics::OverlapBox(const glm::vec3& center, const glm::vec3& halfExtents,
                                           const glm::quat& orientation, std::uint32_t layerMask,
                                           QueryTriggerInteraction triggers) {
    // Kind 0 is a box. Negative half extents are taken as positive, and very small ones are raised
    // to a minimum of 0.001.
    return PhysicsWorld::Get().Overlap(0, center, halfExtents, orientation, layerMask, triggers);
}

void Physics::RegisterComponents() {
    auto& r = ComponentRegistry::Instance();
    // Collider is abstract and cannot be created by name, so only its concrete shapes are listed.
    r.Register<Rigidbody>("Rigidbody");
    r.Register<BoxCollider>("BoxCollider");
    r.Register<SphereCollider>("SphereCollider");
    r.Register<CapsuleCollider>("CapsuleCollider");
}

void Physics::Simulate(float dt) {
    // A dt that is zero, negative or NaN does nothing: no sync, no callbacks.
    PhysicsWorld::Get().Step(dt);
}
void Physics::SyncTransforms() {
    PhysicsWorld::Get().Sync();
}
void Physics::ResetForTests() {
    // Surviving components are only marked as unregistered, so they stay out of the world until
    // they are enabled again. Serial numbers carry on from where they were.
    PhysicsWorld::Get().Reset();
}

TAMBLE_REGISTER_RESET("engine.physics", [] { PhysicsWorld::Get().Reset(); });

}  // namespace engine
