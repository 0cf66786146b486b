/*
 * Fills the damage-number slot when no display is installed: it draws nothing and passes the name
 * of the called method to framework::NullCalled.
 */
#include "monsters/DamageNumbers.h"

#include "engine/script/PatchSlot.h"

namespace Tamble {

void NullDamageNumbers::ShowDamageNumber(engine::Transform* at, int32_t value, bool bCritical, bool isHero,
                                         bool isDamage) {
    TAMBLE_PATCH(void, "Tamble.NullDamageNumbers.ShowDamageNumber", this, at, value, bCritical, isHero,
                 isDamage);
    framework::NullCalled("IDamageNumbers::ShowDamageNumber");
}

}  // namespace Tamble
