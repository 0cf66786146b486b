#include "monsters/AvatarAction.h"

#include "engine/core/GameObject.h"
#include "framework/avatar/PlayerStateManager.h"

namespace Tamble {

using framework::PlayerState;

void AvatarAction::OnAwake() {
    engine::bt::Action::OnAwake();
    avatar = gameObject() ? gameObject()->GetComponent<framework::AvatarBase>() : nullptr;
}

bool AvatarAction::InPassiveState() const {
    framework::PlayerStateManager* psm = avatar ? avatar->PsmNoAdd() : nullptr;
    if (!psm) return false;
    switch (psm->CurStateType()) {
        case PlayerState::Hurt:
        case PlayerState::HurtReset:
        case PlayerState::AirHurt:
        case PlayerState::AirHurtDown:
        case PlayerState::AirHurtLand:
        case PlayerState::StandUp:
        case PlayerState::Die:
        case PlayerState::AfterDie:
            return true;
        default:
            return false;
    }
}

bool AvatarAction::InActiveState() const {
    framework::PlayerStateManager* psm = avatar ? avatar->PsmNoAdd() : nullptr;
    if (!psm) return false;
    const PlayerState s = psm->CurStateType();
    return s == PlayerState::Skill || s == PlayerState::SkillReset;
}

}  // namespace Tamble
