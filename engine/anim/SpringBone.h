#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/MonoBehaviour.h"

namespace engine {

// Secondary motion of one bone: the bone's tip lags behind where its pose puts it and springs back, so
// tails, ears and cloth swing when the body moves. Each late step the bone starts from its rest rotation
// and turns towards the simulated tip.
class SpringBone : public MonoBehaviour {
public:
    glm::vec3 tipOffset{0.f, 0.5f, 0.f};  // the tip in the bone's own space
    float stiffness = 150.f;              // pull towards the pose, 1/s²
    float damping = 14.f;                 // 1/s

    // Puts the tip on its pose at rest; a teleport or a turn would fling it otherwise.
    void Settle();
    glm::vec3 tip() const { return tip_; }
    // The tip where the rest pose puts it now.
    glm::vec3 PoseTip() const;

    void Awake() override;
    void OnEnable() override { Settle(); }
    void LateUpdate() override;
    void Visit(FieldVisitor& visitor) override;

private:
    glm::quat rest_{1.f, 0.f, 0.f, 0.f};
    glm::vec3 tip_{0.f}, velocity_{0.f};
};

}  // namespace engine
