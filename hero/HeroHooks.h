#pragma once

#include "engine/script/PatchSlot.h"
#include "hero/HudLink.h"

namespace Tamble {

// What the hero's control reads of the settings window and the HUD above the hero folder. The pickups,
// the room and the bombs are the hero's peers and are called directly.
struct HeroHooks {
    // GameLocalConfig::walkRadius: below it (inclusive) the stick walks.
    static inline float walkRadius = 60.f;

    // Without a HUD (none yet) the player may steer.
    static bool CanControl() {
        TAMBLE_PATCH(bool, "Tamble.HeroHooks.CanControl");
        IDungeonHud* hud = HudLink::hud();
        return !hud || hud->CanControl();
    }
};

}  // namespace Tamble
