#pragma once

// Scene-wide physics: gravity, the layer collision matrix, ray casts and overlap tests, and the fixed step
// that moves bodies and delivers trigger and collision callbacks.

#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <initializer_list>
#include <limits>
#include <string_view>
#include <vector>

#include "engine/core/Bounds.h"

namespace engine {

class Collider;
class Rigidbody;
class GameObject;
class Transform;

// Layer masks by name: bit i stands for layer i.
struct LayerMask {
    static std::uint32_t GetMask(std::initializer_list<std::string_view> names);
    static int NameToLayer(std::string_view name);
};

enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

struct RaycastHit {
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float distance = 0.0f;
    Transform* transform() const;
};

// One contact of a collision; the normal points away from the other collider, toward this one.
struct ContactPoint {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float separation = 0.0f;
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

// What a collision callback receives, seen from the object being told.
struct Collision {
    Collider* collider = nullptr;    // the other collider
    Rigidbody* rigidbody = nullptr;  // its body, if any
    GameObject* gameObject = nullptr;
    std::vector<ContactPoint> contacts;

    int contactCount() const { return static_cast<int>(contacts.size()); }
    const ContactPoint& GetContact(int i) const { return contacts.at(static_cast<std::size_t>(i)); }
    Transform* transform() const;
};

class Physics {
public:
    static constexpr std::uint32_t AllLayers = 0xffffffffu;
    // Everything but layer 2 ("Ignore Raycast").
    static constexpr std::uint32_t DefaultRaycastLayers = ~(1u << 2);

    static glm::vec3 gravity();
    static void SetGravity(const glm::vec3& g);
    // Whether queries with QueryTriggerInteraction::UseGlobal see triggers (default true).
    static bool queriesHitTriggers();
    static void SetQueriesHitTriggers(bool value);

    // Layer collision matrix: symmetric, everything collides by default.
    static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layer1, int layer2);

    // The nearest collider of the mask hit by the ray within maxDistance. A ray starting inside a collider
    // does not hit that collider.
    static bool Raycast(const glm::vec3& origin, const glm::vec3& direction, RaycastHit& hit,
                        float maxDistance = std::numeric_limits<float>::infinity(),
                        std::uint32_t layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(const glm::vec3& origin, const glm::vec3& direction,
                        float maxDistance = std::numeric_limits<float>::infinity(),
                        std::uint32_t layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Every collider of the mask the ray crosses within maxDistance, nearest first (one hit each).
    static std::vector<RaycastHit> RaycastAll(
        const glm::vec3& origin, const glm::vec3& direction,
        float maxDistance = std::numeric_limits<float>::infinity(),
        std::uint32_t layerMask = DefaultRaycastLayers,
        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // A sphere swept along the direction: the first collider it would touch. Colliders the sphere already
    // overlaps where it starts are not hit; the hit point is where it touches, the distance how far the
    // centre travelled.
    static bool SphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction, RaycastHit& hit,
                           float maxDistance = std::numeric_limits<float>::infinity(),
                           std::uint32_t layerMask = DefaultRaycastLayers,
                           QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // The same for a capsule whose end spheres are centred on point1 and point2.
    static bool CapsuleCast(const glm::vec3& point1, const glm::vec3& point2, float radius,
                            const glm::vec3& direction, RaycastHit& hit,
                            float maxDistance = std::numeric_limits<float>::infinity(),
                            std::uint32_t layerMask = DefaultRaycastLayers,
                            QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Enabled colliders of the mask touching or inside the volume, in creation order of the colliders.
    static std::vector<Collider*> OverlapSphere(
        const glm::vec3& center, float radius, std::uint32_t layerMask = AllLayers,
        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static std::vector<Collider*> OverlapBox(
        const glm::vec3& center, const glm::vec3& halfExtents,
        const glm::quat& orientation = glm::quat(1, 0, 0, 0), std::uint32_t layerMask = AllLayers,
        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

    // One physics step of dt seconds: takes transforms and component settings, moves the bodies, writes the
    // moved bodies back to their transforms and delivers trigger and collision callbacks. The engine runs
    // it in every fixed step; tests may call it directly.
    static void Simulate(float dt);
    // Pushes transform and component changes into the physics world without stepping (queries do this).
    static void SyncTransforms();

    // Registers Rigidbody and the colliders by name for templates and level scenes; the game's start-up
    // calls it. Safe to call again.
    static void RegisterComponents();

    // Drops every body and restores gravity and the collision matrix (tests).
    static void ResetForTests();
};

}  // namespace engine
