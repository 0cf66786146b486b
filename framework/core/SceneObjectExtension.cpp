/*
 * Moves a transform to a whole new position or along chosen axes only; the per-axis form reads the
 * current position, patches the copy and writes it back with one SetPosition call.
 */
#include "framework/core/SceneObjectExtension.h"

#include <stdexcept>

namespace framework {

void SceneObjectExtension::SetPosition(engine::Transform* transform, const glm::vec3& position) {
    if (!transform) throw std::invalid_argument("transform");
    transform->SetPosition(position);
}

void SceneObjectExtension::SetPosition(engine::Transform* transform, std::optional<float> x,
                                       std::optional<float> y, std::optional<float> z) {
    if (!transform) throw std::invalid_argument("transform");
    glm::vec3 p = transform->position();
    if (x) p.x = *x;
    if (y) p.y = *y;
    if (z) p.z = *z;
    transform->SetPosition(p);
}

}  // namespace framework
