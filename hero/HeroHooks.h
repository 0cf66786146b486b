#pragma once

#include <functional>
#include <glm/vec3.hpp>
#include <memory>

#include "engine/script/PatchSlot.h"
#include "hero/HudLink.h"

namespace framework {
class AvatarBase;
}

namespace Tamble {

class Hero;
class ItemData;

// What the hero avatar and its controller ask of the pickups, the room and the bombs, which live beside
// the hero folder. Each of those installs its part when it exists; docs/hero.md lists who fills what. An
// unset hook answers as written beside it. The HUD, the stick and the stamina bar are reached through
// HudLink.
struct HeroHooks {
    // GameLocalConfig::walkRadius: below it (inclusive) the stick walks.
    static inline float walkRadius = 60.f;

    // ---- the pickups ----
    // A pickup is touched (ItemBase::itemTouched holds an item). Unset: none.
    static inline std::function<bool()> hasTouchedItem;
    // ItemBase::OnPickUp on the touched pickup, then Room::PickUpItem.
    static inline std::function<void()> pickUpTouchedItem;

    // ---- the room and the bombs ----
    // Where a replaced weapon goes; unset: Room::ReDropItem, thrown from the hero's position.
    static inline std::function<void(std::shared_ptr<ItemData> item, glm::vec3 from)> reDropItem;
    // BombAvatar::Create at the position with the creature (the hero, a skill's caster) as creator.
    static inline std::function<void(glm::vec3 position, framework::AvatarBase* creator)> createBomb;

    // Without a HUD (none yet) the player may steer.
    static bool CanControl() {
        TAMBLE_PATCH(bool, "Tamble.HeroHooks.CanControl");
        IDungeonHud* hud = HudLink::hud();
        return !hud || hud->CanControl();
    }
};

}  // namespace Tamble
