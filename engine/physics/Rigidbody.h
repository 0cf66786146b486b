#pragma once

#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <optional>

#include "engine/core/Component.h"

namespace engine {

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

// Axes a body may not move along or turn about (world axes).
enum RigidbodyConstraints : std::uint32_t {
    None = 0,
    FreezePositionX = 1u << 1,
    FreezePositionY = 1u << 2,
    FreezePositionZ = 1u << 3,
    FreezeRotationX = 1u << 4,
    FreezeRotationY = 1u << 5,
    FreezeRotationZ = 1u << 6,
    FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ,
    FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ,
    FreezeAll = FreezePosition | FreezeRotation,
};

// A simulated body. Dynamic bodies are moved by the physics step and write their pose back to the transform;
// kinematic ones follow their transform (or MovePosition/MoveRotation) and push dynamic bodies aside.
class Rigidbody : public Behaviour {
public:
    ~Rigidbody() override;

    float mass = 1.0f;
    float drag = 0.0f;
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool isKinematic = false;
    std::uint32_t constraints = RigidbodyConstraints::None;
    // When set, this body falls under its own gravity instead of the scene's (useGravity still switches it).
    std::optional<glm::vec3> customGravity;

    bool freezeRotation() const { return (constraints & FreezeRotation) == FreezeRotation; }
    void SetFreezeRotation(bool v) {
        constraints = v ? (constraints | FreezeRotation) : (constraints & ~std::uint32_t(FreezeRotation));
    }

    glm::vec3 velocity() const { return velocity_; }
    void SetVelocity(const glm::vec3& v) { velocity_ = v; }
    glm::vec3 angularVelocity() const { return angularVelocity_; }
    void SetAngularVelocity(const glm::vec3& w) { angularVelocity_ = w; }

    // Body pose; setting it teleports the body (and its transform).
    glm::vec3 position() const;
    void SetPosition(const glm::vec3& p);
    glm::quat rotation() const;
    void SetRotation(const glm::quat& q);
    // Kinematic bodies: move there during the next step, pushing what is in the way.
    void MovePosition(const glm::vec3& p);
    void MoveRotation(const glm::quat& q);

    // Forces gather until the next step; impulses and velocity changes act at once.
    void AddForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
    // Pushes the body away from explosionPosition with a strength that falls linearly from `force` at the
    // centre to 0 at `radius`, measured to the nearest point of the body's colliders; nothing beyond the
    // radius. A radius of 0 pushes at full strength at any distance. upwardsModifier lowers the centre used
    // for the direction, lifting the body more.
    void AddExplosionForce(float force, const glm::vec3& explosionPosition, float radius,
                           float upwardsModifier = 0.0f, ForceMode mode = ForceMode::Force);

    void Visit(FieldVisitor& visitor) override;

protected:
    void HandleEnable() override;
    void HandleDisable() override;

private:
    friend class PhysicsWorld;
    glm::vec3 velocity_{0.0f};
    glm::vec3 angularVelocity_{0.0f};
    glm::vec3 force_{0.0f};  // accumulated as acceleration * mass
    std::optional<glm::vec3> movePosition_;
    std::optional<glm::quat> moveRotation_;
    std::uint64_t serial_ = 0;
    bool registered_ = false;
};

}  // namespace engine
