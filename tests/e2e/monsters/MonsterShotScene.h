#pragma once

// Where the monster screenshot puts things, shared by the runner and its check.
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/render/Projection.h"

namespace monster_shot {

inline constexpr float kPitchDegrees = 40.f;
inline const glm::vec3 kCameraAt{0.f, 7.f, -8.f};
inline constexpr float kFieldOfView = 45.f;
inline const glm::vec3 kSlimeAt{0.f, 0.f, 0.f};
inline constexpr int kDamage = 18;  // two digits, the slime (20) lives

inline glm::quat CameraRotation() {
    return glm::quat(glm::radians(glm::vec3(kPitchDegrees, 0.f, 0.f)));
}

inline engine::Projection Camera() {
    engine::Projection p;
    p.fieldOfView = kFieldOfView;
    p.targetSize = {1280, 720};
    const glm::quat q = CameraRotation();
    p.position = kCameraAt;
    p.forward = q * glm::vec3(0, 0, 1);
    p.up = q * glm::vec3(0, 1, 0);
    return p;
}

}  // namespace monster_shot
