#pragma once

#include <glm/vec3.hpp>
#include <memory>

#include "engine/core/Component.h"
#include "engine/physics/Physics.h"

namespace engine {

class Rigidbody;
class ContactTargets;

// How two materials' values combine at a contact: the higher-ranked mode of the two wins
// (Average < Minimum < Multiply < Maximum).
enum class PhysicMaterialCombine { Average = 0, Minimum = 1, Multiply = 2, Maximum = 3 };

// Friction and bounce of a collider's surface; shared between colliders.
struct PhysicMaterial {
    float dynamicFriction = 0.6f;
    float staticFriction = 0.6f;
    float bounciness = 0.0f;
    PhysicMaterialCombine frictionCombine = PhysicMaterialCombine::Average;
    PhysicMaterialCombine bounceCombine = PhysicMaterialCombine::Average;

    static float Combine(float a, float b, PhysicMaterialCombine ma, PhysicMaterialCombine mb);
};

// A solid or trigger volume of a GameObject. A non-trigger collider under a Rigidbody (on its object or a
// child without a body of its own) moves with that body; any other collider stays where its transform is.
// Triggers report other colliders when one of the two has a Rigidbody, like collisions; they never push.
class Collider : public Behaviour {
public:
    ~Collider() override;

    bool isTrigger() const { return isTrigger_; }
    void SetIsTrigger(bool value) { isTrigger_ = value; }

    // Null means the default material.
    const std::shared_ptr<PhysicMaterial>& material() const { return material_; }
    void SetMaterial(std::shared_ptr<PhysicMaterial> m) { material_ = std::move(m); }

    // The body this collider moves with: the nearest Rigidbody on this object or its parents.
    Rigidbody* attachedRigidbody() const;
    // World-space box around the collider as its transform places it now.
    virtual Bounds bounds() const = 0;
    // The point of the collider's solid nearest to p (p itself when inside).
    virtual glm::vec3 ClosestPoint(const glm::vec3& p) const = 0;
    // Order of registration with the physics world; decides callback and query order.
    std::uint64_t serial() const { return serial_; }

    void Visit(FieldVisitor& visitor) override;

protected:
    Collider() = default;
    void HandleEnable() override;
    void HandleDisable() override;

private:
    friend class PhysicsWorld;
    friend class ContactTargets;
    bool isTrigger_ = false;
    std::shared_ptr<PhysicMaterial> material_;
    std::uint64_t serial_ = 0;
    bool registered_ = false;
    // Where the delivery of contacts that last told this collider keeps its listeners.
    std::uint64_t targetsDelivery_ = 0;
    std::uint32_t targetsSlot_ = 0;
};

class BoxCollider : public Collider {
public:
    glm::vec3 center{0.0f};
    glm::vec3 size{1.0f};
    Bounds bounds() const override;
    glm::vec3 ClosestPoint(const glm::vec3& p) const override;
    void Visit(FieldVisitor& visitor) override;
};

class SphereCollider : public Collider {
public:
    glm::vec3 center{0.0f};
    float radius = 0.5f;
    Bounds bounds() const override;
    glm::vec3 ClosestPoint(const glm::vec3& p) const override;
    void Visit(FieldVisitor& visitor) override;
};

// Axis 0 = x, 1 = y, 2 = z. The height includes both caps.
class CapsuleCollider : public Collider {
public:
    glm::vec3 center{0.0f};
    float radius = 0.5f;
    float height = 2.0f;
    int direction = 1;
    Bounds bounds() const override;
    glm::vec3 ClosestPoint(const glm::vec3& p) const override;
    void Visit(FieldVisitor& visitor) override;
};

}  // namespace engine
