/*
 * Shared vocabulary of the creature code: its states, the record of a received hit, and the
 * interfaces through which it reaches game data and a sound plug-in. It holds plain data and
 * abstract classes, with no logic of its own.
 */
#pragma once

#include <cstdint>
#include <glm/vec3.hpp>
#include <string>

#include "engine/core/Ref.h"

namespace framework {

// Declared by name only: below, these types appear at most as pointers or Refs, so their headers
// are not needed here.
class AvatarBase;
class HitBox;
class HitBoxGroup;
class SkillInfo;
class PlayerStateManager;

enum class PlayerState : int32_t {
    None = 0,
    Idle = 1,
    Walk = 2,
    Run = 3,
    MoveToTarget = 4,
    AdjustTargetPos = 5,
    Skill = 6,
    SkillReset = 7,
    Attack = 8,
    AttackWait = 9,
    AttackReset = 10,
    Hurt = 11,
    HurtReset = 12,
    AirHurt = 13,
    AirHurtDown = 14,
    AirHurtLand = 15,
    StandUp = 16,
    EnterScene = 17,
    Die = 18,
    AfterDie = 19,
    Perform = 20,
    Dodge = 21,
    Bomb = 22,
};
// One more than the last state: the values run from 0 to 22 without a gap. A state added at the
// end must raise this too.
inline constexpr int kPlayerStateCount = 23;
const char* PlayerStateName(PlayerState s);

enum class MoveType : int32_t { Walk = 0, Fly = 1 };

enum class SkillDamageLev : int32_t { None = 0, PuGong = 1, BiSha = 2, ChaoBiSha = 3 };

// The last hit a creature received.
struct HurtInfo {
    engine::Ref<AvatarBase> srcAvatar;
    engine::Ref<HitBox> hitBox;
    float hurtAirDistort = 0.f;
    float hurtSpeed = 0.f;
    float hurtMaxHeight = 0.f;
    float hurtSmoothTime = 0.f;
    float hurtRecoverTimeTotal = 0.f;
    float hurtPauseTime = 0.f;
    int boxDir = 0;
    int hurtDir = 0;
    bool isUpHurt = false;
    float damagePercent = 0.f;
    int hurtLev = 0;
    float cameraShake = 0.f;
    std::string hurtFXName;
    std::string weaponHurtSoundName;
    std::string hurtSoundName;
    // The zero is spelled out because glm's default constructor may leave a vector unset.
    glm::vec3 moveDist{0.f};
};

struct SkillLevInfo {
    std::string skillName;
    SkillDamageLev skillDamageLev = SkillDamageLev::None;
};

// The creature's logic record as the framework sees it; the game's records implement it.
class IAvatarData {
public:
    // Virtual, so a record can be deleted through this interface.
    virtual ~IAvatarData() = default;
    virtual void OnDamage(AvatarBase* self, AvatarBase* attacker, HitBox* attackerHitBox) = 0;
    virtual void Update() = 0;
    virtual float skillChargeTime() const = 0;
    virtual bool playHurtAnimation() const = 0;
};

// Optional sound plug-in; nothing installs one.
class IFmodPlugin {
public:
    virtual ~IFmodPlugin() = default;
    virtual void PlayOneShot(const std::string& eventPath) = 0;
};

}  // namespace framework
