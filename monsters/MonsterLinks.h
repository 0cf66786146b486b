#pragma once

#include <cstdint>
#include <functional>
#include <glm/vec3.hpp>
#include <string>

namespace engine {
class GameObject;
class Transform;
}  // namespace engine
namespace framework {
class AvatarBase;
}

namespace Tamble {

// What the monster records reach above or beside their own folder: the hero's skill registry and
// forced-critical flag, the damage numbers, the boss bar, achievement progress and the monster
// avatar's health fraction. Whoever owns each service installs its link at start-up; an empty link
// means the service is absent and is skipped.
struct MonsterLinks {
    // Sets `attackScale` to the design attack scale of the hero skill whose object bears `skillName`;
    // false when no hero skill slot is registered under that name.
    std::function<bool(const std::string& skillName, float& attackScale)> heroSkillAttackScale;
    // True when the attacker is the hero and its forced-critical flag is set. Nothing installs it: the
    // flag (Hero::isCrit) is never set, so an absent link answers what it would.
    std::function<bool(framework::AvatarBase* attacker)> forcedCritical;
    std::function<void(engine::Transform* at, int32_t value, bool bCritical, bool isHero, bool isDamage)>
        showDamageNumber;
    std::function<void(int32_t current, int32_t maximum)> refreshBossBar;
    std::function<void(int32_t achievementType, int32_t delta)> achievementProgress;
    // Given every monster record's avatar; only a monster avatar takes the fraction.
    std::function<void(framework::AvatarBase* avatar, float fraction)> healthFraction;

    // BombAvatar::Create: a lit bomb at the position with the creature as its creator; `onCreate`
    // (may be empty) receives the bomb's object.
    std::function<void(glm::vec3 at, framework::AvatarBase* creator,
                       std::function<void(engine::GameObject* bomb)> onCreate)>
        createBomb;

    static MonsterLinks& Get();
};

}  // namespace Tamble
