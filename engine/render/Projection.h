#pragma once

#include <glm/glm.hpp>

namespace engine {

struct CameraRay {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f};
    glm::vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

// Everything a projection needs, kept apart from the component so that it can be tested on its own.
// Viewport coordinates run from (0,0) bottom-left to (1,1) top-right of the camera's rect; their z is
// the distance in front of the camera along its forward axis. Screen coordinates are pixels of the
// whole target, origin bottom-left.
struct Projection {
    bool orthographic = false;
    float orthographicSize = 5.0f;  // half the view height in world units
    float fieldOfView = 60.0f;      // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    glm::vec4 rect{0.0f, 0.0f, 1.0f, 1.0f};  // x, y, width, height as fractions of the target
    glm::ivec2 targetSize{1280, 720};

    glm::vec3 position{0.0f};
    glm::vec3 forward{0.0f, 0.0f, 1.0f};
    glm::vec3 up{0.0f, 1.0f, 0.0f};

    glm::vec2 pixelSize() const;
    float aspect() const;
    glm::mat4 viewMatrix() const;
    glm::mat4 projectionMatrix() const;

    glm::vec3 WorldToViewportPoint(const glm::vec3& world) const;
    glm::vec3 ViewportToWorldPoint(const glm::vec3& viewport) const;
    glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
    glm::vec3 ScreenToWorldPoint(const glm::vec3& screen) const;
    glm::vec3 ScreenToViewportPoint(const glm::vec3& screen) const;
    glm::vec3 ViewportToScreenPoint(const glm::vec3& viewport) const;
    CameraRay ViewportPointToRay(const glm::vec3& viewport) const;
    CameraRay ScreenPointToRay(const glm::vec3& screen) const;

private:
    glm::vec3 right() const;
    glm::vec3 trueUp() const;
};

}  // namespace engine
