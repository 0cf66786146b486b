#pragma once

#include <cstdint>

#include "framework/core/InterfaceSlot.h"

namespace engine {
class Transform;
}

namespace Tamble {

// The numbers over a hurt creature's head, which the UI above the monster folder draws.
class IDamageNumbers {
public:
    virtual ~IDamageNumbers() = default;
    // `value` over `at`: `isHero` for the hero's own hurt, `isDamage` false for a heal.
    virtual void ShowDamageNumber(engine::Transform* at, int32_t value, bool bCritical, bool isHero,
                                  bool isDamage) = 0;
};

// Without the UI no number is shown.
class NullDamageNumbers : public IDamageNumbers {
public:
    void ShowDamageNumber(engine::Transform* at, int32_t value, bool bCritical, bool isHero,
                          bool isDamage) override;
};

using DamageNumbers = framework::InterfaceSlot<IDamageNumbers, NullDamageNumbers>;

}  // namespace Tamble
