#pragma once

#include <cstdint>
#include <memory>

#include "engine/script/PatchSlot.h"
#include "framework/gameplay/avatar/AvatarData.h"
#include "framework/stats/FixedStat.h"

namespace Tamble {

// The damage kinds a hit creature's record reads from its attacker's record.
enum DamageType : int32_t {
    DamageTypeNormal = 1,
    DamageTypeTrap = 3,
    DamageTypeTouch = 4,
    DamageTypeHotWax = 5,
    DamageTypeSnowBall = 6,
};

// The record behind a hazard, so that its hits go through the hit creature's damage rule like a
// monster's. Hazards differ only in their damage kind and attack. Not saved.
template <int32_t Kind, int32_t Attack>
class HazardData : public StoredStatsAvatarData {
public:
    HazardData() {
        TAMBLE_PATCH_CTOR("Tamble.HazardData.HazardData<Kind, Attack>", this);
        set_atk(std::make_unique<framework::FixedStat>(Attack));
        set_def(std::make_unique<framework::FixedStat>(0));
        set_crit(std::make_unique<framework::FixedStat>(0));
        set_crit_damage(std::make_unique<framework::FixedStat>(0));
    }
    int32_t damageType() const override {
        TAMBLE_PATCH(int32_t, "Tamble.HazardData.damageType", this);
        return Kind;
    }
};

// Floor traps and tentacles.
class TrapData : public HazardData<DamageTypeTrap, 1> {};
// Contact-damage areas.
class TouchHurtData : public HazardData<DamageTypeTouch, 1> {};
class HotWaxData : public HazardData<DamageTypeHotWax, 1> {};
// A rolling snowball does no damage to monsters; it only restarts their snowball buff.
class SnowBallData : public HazardData<DamageTypeSnowBall, 0> {};

}  // namespace Tamble
