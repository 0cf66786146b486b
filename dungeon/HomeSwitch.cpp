/*
 * Carries out the final switch to the home state: the state machine version changes state, the
 * null version only notes the call through NullCalled.
 */
#include "dungeon/HomeSwitch.h"

#include "app/state/GameStateManager.h"
#include "app/state/HomeState.h"
#include "engine/script/PatchSlot.h"

namespace Tamble {

void NullHomeSwitch::ToHomeState() {
    TAMBLE_PATCH(void, "Tamble.NullHomeSwitch.ToHomeState", this);
    framework::NullCalled("IHomeSwitch::ToHomeState");
}

void StateMachineHomeSwitch::ToHomeState() {
    TAMBLE_PATCH(void, "Tamble.StateMachineHomeSwitch.ToHomeState", this);
    GameStateManager::Instance()->ChangeState(HomeState::Instance());
}

}  // namespace Tamble
