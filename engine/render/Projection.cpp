/*
 * Converts points between world, viewport and screen space and builds the matching view and
 * projection matrices. The point conversions work directly from the camera axes instead of
 * inverting matrices, so both routes must keep the same conventions for axes, field of view and
 * aspect. Screen conversions go through viewport space, and rays are built from points on the near
 * plane.
 */
#include "engine/render/Projection.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace engine {

glm::vec2 Projection::pixelSize() const {
    // The floor of one pixel keeps aspect and ScreenToViewportPoint from dividing by zero when the
    // rect or target is empty.
    return {std::max(1.0f, rect.z * targetSize.x), std::max(1.0f, rect.w * targetSize.y)};
}

float Projection::aspect() const {
    glm::vec2 p = pixelSize();
    return p.x / p.y;
}

glm::vec3 Projection::right() const {
    glm::vec3 f = glm::normalize(forward);
    // Left-handed like the transforms: forward +z and up +y give right +x.
    glm::vec3 r = glm::cross(up, f);
    // Looking straight along up leaves no sideways direction, so +z stands in for up: with forward
    // -y this gives right +x.
    if (glm::dot(r, r) < 1e-12f) r = glm::cross(glm::vec3(0, 0, 1), f);
    return glm::normalize(r);
}

glm::vec3 Projection::trueUp() const {
    return glm::cross(glm::normalize(forward), right());
}

glm::mat4 Projection::viewMatrix() const {
    // Rows right, up, -forward: the camera looks down -z of view space as the GL projections expect.
    glm::vec3 f = glm::normalize(forward), r = right(), u = trueUp();
    glm::mat4 m(1.0f);
    m[0][0] = r.x;
    m[1][0] = r.y;
    m[2][0] = r.z;
    m[0][1] = u.x;
    m[1][1] = u.y;
    m[2][1] = u.z;
    m[0][2] = -f.x;
    m[1][2] = -f.y;
    m[2][2] = -f.z;
    m[3][0] = -glm::dot(r, position);
    m[3][1] = -glm::dot(u, position);
    // Positive because this row holds -f. A camera at z = -10 facing +z puts the world origin at
    // view z = -10, which is in front.
    m[3][2] = glm::dot(f, position);
    return m;
}

glm::mat4 Projection::projectionMatrix() const {
    if (orthographic) {
        float h = orthographicSize, w = h * aspect();
        return glm::ortho(-w, w, -h, h, nearClipPlane, farClipPlane);
    }
    return glm::perspective(glm::radians(fieldOfView), aspect(), nearClipPlane, farClipPlane);
}

glm::vec3 Projection::WorldToViewportPoint(const glm::vec3& world) const {
    glm::vec3 d = world - position;
    glm::vec3 f = glm::normalize(forward);
    float depth = glm::dot(d, f);
    float x = glm::dot(d, right()), y = glm::dot(d, trueUp());
    // At 60 degrees and depth 10 this is about 5.77, so a point that far above the axis gets y =
    // 1. Behind the camera halfH turns negative and mirrors x and y in perspective, so callers
    // need to check the sign of z.
    float halfH = orthographic ? orthographicSize : std::tan(glm::radians(fieldOfView) * 0.5f) * depth;
    float halfW = halfH * aspect();
    // A point exactly at the camera plane has no perspective image; keep it finite.
    if (halfH == 0.0f) return {0.5f, 0.5f, depth};
    return {0.5f + 0.5f * x / halfW, 0.5f + 0.5f * y / halfH, depth};
}

glm::vec3 Projection::ViewportToWorldPoint(const glm::vec3& v) const {
    float depth = v.z;
    float halfH = orthographic ? orthographicSize : std::tan(glm::radians(fieldOfView) * 0.5f) * depth;
    float halfW = halfH * aspect();
    return position + glm::normalize(forward) * depth + right() * ((v.x * 2.0f - 1.0f) * halfW) +
           trueUp() * ((v.y * 2.0f - 1.0f) * halfH);
}

glm::vec3 Projection::ViewportToScreenPoint(const glm::vec3& v) const {
    return {(rect.x + v.x * rect.z) * targetSize.x, (rect.y + v.y * rect.w) * targetSize.y, v.z};
}

glm::vec3 Projection::ScreenToViewportPoint(const glm::vec3& s) const {
    glm::vec2 p = pixelSize();
    // With rect x and width both 0.5 on a 1280 target, screen x 960 gives (960 - 640) / 640 = 0.5.
    return {(s.x - rect.x * targetSize.x) / p.x, (s.y - rect.y * targetSize.y) / p.y, s.z};
}

glm::vec3 Projection::WorldToScreenPoint(const glm::vec3& world) const {
    return ViewportToScreenPoint(WorldToViewportPoint(world));
}

glm::vec3 Projection::ScreenToWorldPoint(const glm::vec3& screen) const {
    return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

CameraRay Projection::ViewportPointToRay(const glm::vec3& v) const {
    CameraRay ray;
    if (orthographic) {
        ray.origin = ViewportToWorldPoint({v.x, v.y, nearClipPlane});
        ray.direction = glm::normalize(forward);
    } else {
        // The incoming z is ignored. At depth 0 every perspective point collapses onto the camera
        // position, so the direction needs a nearClipPlane above zero.
        ray.origin = ViewportToWorldPoint({v.x, v.y, nearClipPlane});
        ray.direction = glm::normalize(ray.origin - position);
    }
    return ray;
}

CameraRay Projection::ScreenPointToRay(const glm::vec3& screen) const {
    return ViewportPointToRay(ScreenToViewportPoint(screen));
}

}  // namespace engine
