#pragma once

#include <functional>
#include <glm/vec3.hpp>
#include <memory>

#include "engine/script/PatchSlot.h"

namespace framework {
class AvatarBase;
}

namespace Tamble {

class Hero;
class ItemData;

// What the hero avatar and its controller ask of the HUD, the pickups, the room and the bombs, which
// live beside or above the hero folder. Each of those installs its part when it exists; docs/hero.md
// lists who fills what. An unset hook answers as written beside it.
struct HeroHooks {
    // ---- the HUD ----
    // DungeonControlPanelUGUI::CanControl. Unset (no HUD yet): the player may steer.
    static inline std::function<bool()> canControl;
    // MoveStickUGUI::move_dir: (x, 0, y) in canvas units, zero while untouched. Unset: zero.
    static inline std::function<glm::vec3()> stickDir;
    // GameLocalConfig::walkRadius: below it (inclusive) the stick walks.
    static inline float walkRadius = 60.f;
    // The stamina bar (Strength). The bar exists when canUseStrength is set; CanUse shakes the bar
    // when it answers false.
    static inline std::function<bool(float cost)> canUseStrength;
    static inline std::function<void(float cost)> reduceStrength;
    // DungeonControlPanelUGUI::WeaponRemainCD and RefreshWeaponSkill. Unset: 0 and nothing.
    static inline std::function<float()> weaponRemainCD;
    static inline std::function<void()> refreshWeaponSkill;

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

    static bool CanControl() {
        TAMBLE_PATCH(bool, "Tamble.HeroHooks.CanControl");
        return !canControl || canControl();
    }
};

}  // namespace Tamble
