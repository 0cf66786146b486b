/*
 * Draws a material as a flat quad where the projector's forward ray meets the floor plane.
 * FloorHit finds that point for both bounds() and CollectDraws; when it fails, bounds() falls back
 * to the base class and nothing is drawn. The quad is built anew for each camera that collects it.
 */
#include "engine/render/Projector.h"

#include <algorithm>
#include <cmath>

#include "engine/core/FieldVisitor.h"
#include "engine/core/Transform.h"
#include "engine/render/RenderSystem.h"

namespace engine {

Projector::Projector() = default;

bool Projector::FloorHit(glm::vec3& center) const {
    glm::vec3 origin = transform()->position();
    glm::vec3 dir = transform()->forward();
    if (std::abs(dir.y) < 1e-4f) return false;
    // Solves origin.y + dir.y * t = floorHeight: from a height of 5 above floor 0 with dir.y =
    // -0.5, t is 10. The check above keeps the divisor away from zero.
    float t = (floorHeight - origin.y) / dir.y;
    if (t < nearClipPlane || t > farClipPlane) return false;
    center = origin + dir * t;
    return true;
}

Bounds Projector::bounds() const {
    glm::vec3 c;
    if (!FloorHit(c)) return Renderer::bounds();
    float r = std::max(orthographicSize, orthographicSize * aspectRatio);
    return BoundsFromMinMax(c - glm::vec3(r, 0.0f, r), c + glm::vec3(r, 0.0f, r));
}

void Projector::CollectDraws(const DrawContext& ctx, DrawList& out) {
    glm::vec3 c;
    if (!FloorHit(c)) return;
    // The projector's up and right, flattened onto the floor, orient the quad.
    glm::vec3 up = transform()->up();
    up.y = 0.0f;
    if (glm::length(up) < 1e-4f) up = glm::vec3(0, 0, 1);
    up = glm::normalize(up);
    glm::vec3 right = glm::cross(glm::vec3(0, 1, 0), up);
    float h = orthographicSize, w = orthographicSize * aspectRatio;
    glm::vec3 base = c + glm::vec3(0.0f, 0.01f, 0.0f);  // just above the floor
    quad_.Clear();
    quad_.vertices = {base - right * w - up * h, base + right * w - up * h, base + right * w + up * h,
                      base - right * w + up * h};
    quad_.normals.assign(4, {0, 1, 0});
    quad_.uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    quad_.triangles = {0, 2, 1, 0, 3, 2};
    // The vertices are already in world space, so the item keeps the identity model matrix it
    // starts with.
    DrawItem item = BeginDraw(&quad_);
    item.distance = glm::dot(c - ctx.cameraPosition, ctx.cameraForward);
    out.Add(item);
}

void Projector::Visit(FieldVisitor& v) {
    Renderer::Visit(v);
    v.Visit("orthographicSize", orthographicSize);
    v.Visit("aspectRatio", aspectRatio);
    v.Visit("nearClipPlane", nearClipPlane);
    v.Visit("farClipPlane", farClipPlane);
    v.Visit("floorHeight", floorHeight);
}

}  // namespace engine
