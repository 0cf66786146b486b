#pragma once

// Where the hero screenshot puts things, shared by the runner and its check.
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/render/Projection.h"

namespace hero_shot {

inline constexpr float kPitchDegrees = 35.f;
inline const glm::vec3 kCameraAt{0.f, 5.f, -7.f};
inline constexpr float kFieldOfView = 45.f;
inline const glm::vec3 kHeroAt{-1.8f, 0.f, 0.f};
// The marker starts here and runs along +x.
inline const glm::vec3 kMarkerAt{0.6f, 0.f, -1.5f};
inline constexpr float kMarkerLength = 3.f;
inline constexpr float kMarkerWidth = 1.2f;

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

}  // namespace hero_shot
