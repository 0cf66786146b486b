/*
 * Answers overlap, distance and union queries by turning centre and extents into corners; extents
 * must not be negative, or min() and max() change places.
 */
#include "engine/core/Bounds.h"

#include <glm/common.hpp>
#include <glm/geometric.hpp>

namespace engine {

bool Bounds::Intersects(const Bounds& o) const {
    const glm::vec3 a0 = min(), a1 = max(), b0 = o.min(), b1 = o.max();
    return a0.x <= b1.x && a1.x >= b0.x && a0.y <= b1.y && a1.y >= b0.y && a0.z <= b1.z && a1.z >= b0.z;
}

bool Bounds::Contains(const glm::vec3& p) const {
    const glm::vec3 a = min(), b = max();
    return p.x >= a.x && p.x <= b.x && p.y >= a.y && p.y <= b.y && p.z >= a.z && p.z <= b.z;
}

glm::vec3 Bounds::ClosestPoint(const glm::vec3& p) const {
    return glm::clamp(p, min(), max());
}

float Bounds::SqrDistance(const glm::vec3& p) const {
    const glm::vec3 d = ClosestPoint(p) - p;
    return glm::dot(d, d);
}

void Bounds::Encapsulate(const Bounds& o) {
    // Both corners are taken before center is written, since min() and max() read it. On one axis,
    // 0..2 with 4..6 gives centre 3, extent 3.
    const glm::vec3 a = glm::min(min(), o.min()), b = glm::max(max(), o.max());
    center = (a + b) * 0.5f;
    extents = (b - a) * 0.5f;
}

}  // namespace engine
