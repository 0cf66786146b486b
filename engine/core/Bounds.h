#pragma once

#include <glm/vec3.hpp>

namespace engine {

// Axis-aligned box in world space (renderers, meshes and colliders all measure with it).
struct Bounds {
    glm::vec3 center{0.0f};
    glm::vec3 extents{0.0f};  // half the size

    glm::vec3 size() const { return extents * 2.0f; }
    glm::vec3 min() const { return center - extents; }
    glm::vec3 max() const { return center + extents; }
    // Touching faces count as intersecting.
    bool Intersects(const Bounds& o) const;
    bool Contains(const glm::vec3& p) const;
    glm::vec3 ClosestPoint(const glm::vec3& p) const;
    float SqrDistance(const glm::vec3& p) const;
    void Encapsulate(const Bounds& o);
};

}  // namespace engine
