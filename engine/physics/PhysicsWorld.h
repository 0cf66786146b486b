#pragma once
// Internal to engine/physics: the Bullet world behind the components and the Physics queries.

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

class PhysicsWorld {
public:
    static PhysicsWorld& Get();
    ~PhysicsWorld();

    void Register(Collider* c);
    void Unregister(Collider* c);
    void Register(Rigidbody* b);
    void Unregister(Rigidbody* b);

    void Sync();
    void Step(float dt);
    void Reset();

    glm::vec3 gravity{0.0f, -9.81f, 0.0f};
    bool queriesHitTriggers = true;
    std::uint32_t ignoreMatrix[32] = {};  // bit j of row i: layers i and j do not collide
    void MatrixChanged() { matrixDirty_ = true; }

    bool Raycast(const glm::vec3& origin, const glm::vec3& dir, RaycastHit& hit, float maxDistance,
                 std::uint32_t mask, QueryTriggerInteraction qti);
    std::vector<RaycastHit> RaycastAll(const glm::vec3& origin, const glm::vec3& dir, float maxDistance,
                                       std::uint32_t mask, QueryTriggerInteraction qti);
    // A sphere (p1 == p2) or capsule swept along dir.
    bool Sweep(const glm::vec3& p1, const glm::vec3& p2, float radius, const glm::vec3& dir, RaycastHit& hit,
               float maxDistance, std::uint32_t mask, QueryTriggerInteraction qti);
    std::vector<Collider*> Overlap(int kind, const glm::vec3& center, const glm::vec3& extents,
                                   const glm::quat& rot, std::uint32_t mask, QueryTriggerInteraction qti);
    Bounds BodyBounds(const Rigidbody* b) const;
    // Distance from p to the nearest solid collider of the body; -1 when it has none.
    float BodyDistance(const Rigidbody* b, const glm::vec3& p) const;

    struct Impl;

private:
    PhysicsWorld();
    // Once every collider and body is gone, a fresh Bullet world: a level played again then steps exactly
    // as it did the first time (Bullet's pair order depends on its history).
    void FreshWorldIfEmpty();
    std::unique_ptr<Impl> impl_;
    bool matrixDirty_ = false;
    bool stepping_ = false;
};

}  // namespace engine
