#include "monsters/AvatarLogicAction.h"

#include "engine/core/GameObject.h"
#include "framework/gameplay/avatar/Avatar.h"

namespace Tamble {

void AvatarLogicAction::OnAwake() {
    engine::bt::Action::OnAwake();
    Avatar* owner = gameObject() ? gameObject()->GetComponent<Avatar>() : nullptr;
    data = owner ? owner->logic() : nullptr;
}

}  // namespace Tamble
