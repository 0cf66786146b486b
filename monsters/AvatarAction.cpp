/*
 * Finds the creature's avatar once when the task awakes, then answers both state tests from its
 * state machine's current state.
 */
#include "monsters/AvatarAction.h"

#include "engine/core/GameObject.h"
#include "engine/script/PatchSlot.h"
#include "framework/avatar/PlayerStateManager.h"

namespace Tamble {

using framework::PlayerState;

void AvatarAction::OnAwake() {
    TAMBLE_PATCH(void, "Tamble.AvatarAction.OnAwake", this);
    engine::bt::Action::OnAwake();
    avatar = gameObject() ? gameObject()->GetComponent<framework::AvatarBase>() : nullptr;
}

// Without an avatar or a state machine the answer is false, and InActiveState does the same. False
// from both therefore means neither group applies, not that the creature is idle.
bool AvatarAction::InPassiveState() const {
    TAMBLE_PATCH(bool, "Tamble.AvatarAction.InPassiveState", this);
    // Read anew on each call, so the test follows the machine's present state.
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
    TAMBLE_PATCH(bool, "Tamble.AvatarAction.InActiveState", this);
    framework::PlayerStateManager* psm = avatar ? avatar->PsmNoAdd() : nullptr;
    if (!psm) return false;
    const PlayerState s = psm->CurStateType();
    return s == PlayerState::Skill || s == PlayerState::SkillReset;
}

}  // namespace Tamble
