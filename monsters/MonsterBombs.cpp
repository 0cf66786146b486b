/*
 * The fallback bomb maker only reports the call by name and returns, so `onCreate` never runs.
 */
#include "monsters/MonsterBombs.h"

#include "engine/script/PatchSlot.h"

namespace Tamble {

void NullMonsterBombs::Light(glm::vec3 at, framework::AvatarBase* creator, OnCreate onCreate) {
    TAMBLE_PATCH(void, "Tamble.NullMonsterBombs.Light", this, at, creator, onCreate);
    framework::NullCalled("IMonsterBombs::Light");
}

}  // namespace Tamble
