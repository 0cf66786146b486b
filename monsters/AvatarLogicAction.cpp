/*
 * Looks up the owner's Avatar once on awake and keeps a plain pointer to its record, so derived
 * tasks must allow for null.
 */
#include "monsters/AvatarLogicAction.h"

#include "engine/core/GameObject.h"
#include "engine/script/PatchSlot.h"
#include "framework/gameplay/avatar/Avatar.h"

namespace Tamble {

void AvatarLogicAction::OnAwake() {
    TAMBLE_PATCH(void, "Tamble.AvatarLogicAction.OnAwake", this);
    engine::bt::Action::OnAwake();
    Avatar* owner = gameObject() ? gameObject()->GetComponent<Avatar>() : nullptr;
    data = owner ? owner->logic() : nullptr;
}

}  // namespace Tamble
