#pragma once

#include <memory>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/render/Projection.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Texture.h"

namespace engine {

class FieldVisitor;

// Looks along its transform's forward axis (+z) with the transform's up; game code moves it.
class Camera : public Behaviour {
public:
    Camera();
    ~Camera() override;

    bool orthographic = false;
    float orthographicSize = 5.0f;
    float fieldOfView = 60.0f;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    glm::vec4 rect{0.0f, 0.0f, 1.0f, 1.0f};
    float depth = 0.0f;  // cameras draw in increasing depth
    CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
    Color backgroundColor{0.19f, 0.3f, 0.47f, 1.0f};
    int cullingMask = -1;  // bit per layer
    std::shared_ptr<RenderTexture> targetTexture;

    // The first enabled camera tagged "MainCamera"; null when there is none.
    static Camera* main();
    // Enabled cameras, by depth then creation order.
    static std::vector<Camera*> allCameras();

    float aspect() const { return projection().aspect(); }
    int pixelWidth() const { return static_cast<int>(projection().pixelSize().x); }
    int pixelHeight() const { return static_cast<int>(projection().pixelSize().y); }
    glm::mat4 worldToCameraMatrix() const { return projection().viewMatrix(); }
    glm::mat4 projectionMatrix() const { return projection().projectionMatrix(); }

    glm::vec3 WorldToViewportPoint(const glm::vec3& p) const { return projection().WorldToViewportPoint(p); }
    glm::vec3 ViewportToWorldPoint(const glm::vec3& p) const { return projection().ViewportToWorldPoint(p); }
    glm::vec3 WorldToScreenPoint(const glm::vec3& p) const { return projection().WorldToScreenPoint(p); }
    glm::vec3 ScreenToWorldPoint(const glm::vec3& p) const { return projection().ScreenToWorldPoint(p); }
    glm::vec3 ScreenToViewportPoint(const glm::vec3& p) const {
        return projection().ScreenToViewportPoint(p);
    }
    glm::vec3 ViewportToScreenPoint(const glm::vec3& p) const {
        return projection().ViewportToScreenPoint(p);
    }
    CameraRay ViewportPointToRay(const glm::vec3& p) const { return projection().ViewportPointToRay(p); }
    CameraRay ScreenPointToRay(const glm::vec3& p) const { return projection().ScreenPointToRay(p); }

    // Draws this camera now (into targetTexture when set).
    void Render();

    // The camera's projection for its current pose and target size.
    Projection projection() const;

    void Visit(FieldVisitor& visitor) override;

private:
    static std::vector<Camera*>& Registry();
};

}  // namespace engine
