#include "monsters/CheckWallAvatar.h"

#include <cmath>
#include <string>

#include "engine/bt/BehaviorTree.h"
#include "engine/core/GameObject.h"

namespace Tamble {

void CheckWallAvatar::OnCheckCollision(const engine::Collision& collision) {
    TAMBLE_PATCH(void, "Tamble.CheckWallAvatar.OnCheckCollision", this, collision);
    if (!BNeedCalcReflect() || collision.contacts.empty()) return;
    // Only walls facing along x: a run across the room meets them head on.
    const glm::vec3 n = collision.contacts.front().normal;
    if (std::fabs(n.x) < std::fabs(n.z)) return;
    auto* tree = GetComponent<engine::bt::BehaviorTree>();
    if (!tree || !collision.gameObject) return;
    const std::string& name = collision.gameObject->name;
    // Names as the level scenes give them; the match is case-sensitive.
    for (const char* part : {"wall", "stone", "Capsule"})
        if (name.find(part) != std::string::npos) {
            tree->SetVariableValue(kPerformVariable, engine::bt::VariableValue(true));
            return;
        }
}

}  // namespace Tamble
