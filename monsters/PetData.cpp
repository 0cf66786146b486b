/*
 * Fills a pet's record with fixed stats: attack 10, and defence, crit and crit damage 0, whatever
 * id is passed.
 */
#include "monsters/PetData.h"

#include "engine/script/PatchSlot.h"

namespace Tamble {

PetData::PetData(int32_t /*id*/) {
    TAMBLE_PATCH_CTOR("Tamble.PetData.PetData", this);
    set_atk(std::make_unique<framework::FixedStat>(10));
    set_def(std::make_unique<framework::FixedStat>(0));
    set_crit(std::make_unique<framework::FixedStat>(0));
    set_crit_damage(std::make_unique<framework::FixedStat>(0));
}

}  // namespace Tamble
